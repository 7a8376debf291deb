#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class VbCheckBox;
class VbOptionButton;
class frmMain;

// The options window. Its controls are the options state that the ignore
// rules read; it lives hidden between openings. Its buttons only hide it;
// closing it from the title bar discards it, and the next access makes it
// afresh from the store.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(frmMain &main);

    QGroupBox *Frame1 = nullptr;
    VbOptionButton *opt120 = nullptr;
    VbOptionButton *opt240 = nullptr;
    VbOptionButton *opt360 = nullptr;
    VbOptionButton *optBenDef = nullptr;
    QLineEdit *txtQuotafon = nullptr;
    QGroupBox *Frame2 = nullptr;
    VbCheckBox *chkBegin = nullptr;
    QListWidget *lstIgnore = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDel = nullptr;
    VbCheckBox *chkDoppelt = nullptr;
    VbCheckBox *chkNoEinh = nullptr;
    VbCheckBox *chkOutside = nullptr;
    VbCheckBox *chkShorter = nullptr;
    QLineEdit *txtShorter = nullptr;
    QLabel *Label1 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLabel *Label2 = nullptr;
    VbOptionButton *optCom1 = nullptr;
    VbOptionButton *optCom2 = nullptr;
    VbOptionButton *optCom3 = nullptr;
    VbOptionButton *optCom4 = nullptr;
    VbOptionButton *optCom5 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    void opt120_Click();
    void opt240_Click();
    void opt360_Click();
    void optBenDef_MouseDown(Qt::MouseButton button);
    void txtQuotafon_Change();
    void chkBegin_Click();
    void chkShorter_Click();
    void cmdAdd_Click();
    void cmdDel_Click();
    void cmdOK_Click();
    void cmdCancel_Click();

    // Empties lstIgnore and appends the entries in their order, as the load does.
    void FillIgnoreList(const QStringList &entries);

    // The message shown while a billing period is open.
    static const QString ChangesLaterText;

    // Escape is the cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void takeCustomNumber();
    bool entriesLookAlike(int first, const QStringList &entries) const;
    void ignoreEntriesAdded(int first, int last);
    frmMain &m_main;
};
