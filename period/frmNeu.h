#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class VbDatePicker;
class frmMain;

// The new-period dialog: start and end of a billing period, chosen by hand.
class frmNeu : public QDialog
{
    Q_OBJECT
public:
    explicit frmNeu(frmMain &main);

    QLabel *Label1 = nullptr;
    VbDatePicker *mvwVon = nullptr;
    QLabel *Label2 = nullptr;
    VbDatePicker *mvwBis = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    void mvwVon_Change();
    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void Form_Load();
    frmMain &m_main;
};
