#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class frmOptions;

// Asks for the beginning of a number whose calls the import ignores and
// appends it, as typed, to the prefix list of the options window. Each
// opening makes it afresh; closing discards it.
class frmAddIgnore : public QDialog
{
    Q_OBJECT
public:
    explicit frmAddIgnore(frmOptions &options);

    QLabel *Label1 = nullptr;
    QLineEdit *txtAddIgnore = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    void cmdOK_Click();
    void cmdCancel_Click();

    static const QString ComplaintText;

    // Escape is the cancel button.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void complain();
    void clearComplaint();

    frmOptions &m_options;
    QTimer *m_complaintTimer = nullptr;
    bool m_closed = false;
};
