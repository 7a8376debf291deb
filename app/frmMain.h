#pragma once

#include "vb/filedialog.h"
#include "vb/flag.h"

#include <QByteArray>
#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class frmDaten;
class frmNeu;
class frmOptions;
struct IgnoreOptions;

// The multiple-document main window: menu, status bar, the import's file
// dialog, and the application state that every window reads and writes.
class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // The program's version as the caption and the About dialog show it:
    // major, minor and revision as 16-bit integers, joined by points.
    static QString VersionText();

    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    // Application state.
    QString AppDatum;
    QDate Von;
    QDate Bis;
    qint16 flOpen = 0;
    qint16 flImport = 0;
    QByteArray Zeile; // the call line being processed, 8-bit text
    qint16 quotafon = 0;
    qint16 ZeitSumme = 0;
    qint16 Quick = 0;

    // Application-wide windows, each created on first access.
    frmDaten *Daten();          // created and shown maximised in the workspace
    bool DatenExists() const;
    void CloseDaten();          // closes it if it exists
    void DatenClosed(frmDaten *daten); // the period window's unload: the next Daten() makes a fresh one
    frmNeu *Neu();              // created hidden; its Load runs
    void ForgetNeu();           // the dialog destroys itself after OK or leaving
    frmOptions *Options();      // created hidden; its Load runs LoadSettings
    bool OptionsExists() const;
    void ForgetOptions();       // closed from its title bar, the window discards itself

    // Shared operations, defined beside the windows they work on: Ignorieren in
    // settings/ignoreoptions.cpp, mnuImportTxt_Click in app/importrun.cpp,
    // ImportFiles in app/givenfiles.cpp, LoadSettings and SaveSettings in
    // settings/optionsstate.cpp.
    qint16 Ignorieren(const QByteArray &VarZeile);
    // The options Ignorieren judges a line against now, the period Von..Bis included.
    IgnoreOptions IgnorierenOptions();
    void LoadSettings();
    // False when Abbrechen stopped it before the store changed.
    bool SaveSettings();
    void mnuImportTxt_Click();

    // Call lists named on the command line or dropped on a window: one
    // QuickImport each, in order, as if chosen in the file dialog. A path that
    // cannot be read, or a file whose import would fail, is reported by name
    // (and line) and imports nothing: the open period stays as it was.
    void ImportFiles(const QStringList &paths);

    CommonDialog comdlgImportTxt;
    QMdiArea *mdiArea = nullptr;

    // Menu.
    QMenu *mnuFile = nullptr;
    QAction *mnuNeu = nullptr;
    QAction *mnuSep1 = nullptr;
    QAction *mnuTa = nullptr;
    QAction *mnuSeppl = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuLoad = nullptr;
    QAction *mnuMischi = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuMins = nullptr;
    QAction *mnuQuick = nullptr;
    QAction *mnuTrenner = nullptr;
    QMenu *mnuImport = nullptr;
    QAction *mnuImportTxt = nullptr;
    QAction *mnuImportCOM = nullptr;
    QAction *mnuAdd = nullptr;
    QAction *mnuSep2 = nullptr;
    QAction *mnuCorrect = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuSettings = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuIndex = nullptr;
    QAction *mnuAbout = nullptr;

    // Status bar panels.
    QLabel *sbrStatus = nullptr;
    QLabel *sbrTime = nullptr;
    QLabel *sbrDate = nullptr;
    QLabel *sbrNumLock = nullptr;

    void mnuNeu_Click();
    void mnuExit_Click();
    void mnuQuick_Click();
    void mnuSettings_Click();
    void mnuAbout_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void buildMenu();
    void buildStatusBar();
    void updateStatusPanels();

    // The file that the next file dialog of an import answers with.
    bool TakePendingImport(QString &path);
    bool m_hasPendingImport = false;
    QString m_pendingImportPath;
    QStringList m_importQueue;
    bool m_importingFiles = false;

    QPointer<frmDaten> m_daten;
    QPointer<frmNeu> m_neu;
    QPointer<frmOptions> m_options;
    QTimer *m_clock = nullptr;
};
