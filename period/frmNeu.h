#pragma once

#include <QDialog>

#include <functional>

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

    // Escape and the title bar's close button leave the dialog like Abbrechen.
    void reject() override;

    // OK runs a pending import through the main window's import run; tests may
    // put their own run in its place (an empty one restores the real run).
    using ImportRun = std::function<void(frmMain &)>;
    static void SetImportRunForTesting(ImportRun run);

private:
    void Form_Load();
    void unload(int result);
    frmMain &m_main;
};
