#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class VbCheckBox;
class frmMain;

// The options window. Its controls are the options state that the ignore
// rules read; it lives hidden between openings.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    explicit frmOptions(frmMain &main);

    QGroupBox *Frame1 = nullptr;
    QRadioButton *opt120 = nullptr;
    QRadioButton *opt240 = nullptr;
    QRadioButton *opt360 = nullptr;
    QRadioButton *optBenDef = nullptr;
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
    QRadioButton *optCom1 = nullptr;
    QRadioButton *optCom2 = nullptr;
    QRadioButton *optCom3 = nullptr;
    QRadioButton *optCom4 = nullptr;
    QRadioButton *optCom5 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void Form_Load();
    frmMain &m_main;
};
