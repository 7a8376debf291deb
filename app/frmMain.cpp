/*
 * Builds the main window with its menu, status bar and MDI workspace, and holds the period,
 * new-period and options windows through guarded pointers. The constructor creates the widgets
 * first and runs Form_Load last, which sets the starting state and creates the options window.
 * Daten(), Neu() and Options() create their window on first access and hand out the same one until
 * its pointer is cleared; asking whether one is there goes through DatenExists() or
 * OptionsExists(), which create nothing. Menu clicks arrive in the mnu..._Click methods, and
 * QuickImport goes on into the same run as the text import.
 */
#include "app/frmMain.h"

#include "about/frmAbout.h"
#include "app/givenfiles.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "settings/frmOptions.h"
#include "vb/modal.h"
#include "vb/text.h"
#include "vb/twips.h"
#include "version.h" // configured from project(VERSION)

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLibrary>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// NumLock has no Qt API: X11 asks the keyboard extension (libX11 loaded at run
// time, so the program needs no X11 headers), Windows the key state.
// Returns -1 where the platform cannot tell.
int numLockState()
{
#ifdef Q_OS_WIN
    // The low bit is the toggle state; the high bit only says whether the key is held down now, so
    // it is masked off.
    return (GetKeyState(VK_NUMLOCK) & 1) ? 1 : 0;
#elif QT_CONFIG(xcb)
    // Null when Qt runs on another platform plugin than X11, Wayland for instance; the state is
    // then unknown.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return -1;
    using InternAtom = unsigned long (*)(void *, const char *, int);
    using GetIndicator = int (*)(void *, unsigned long, int *, int *, void *, int *);
    // Static, so the library is loaded and its functions are looked up once, not at every tick of
    // the clock.
    static QLibrary lib(QStringLiteral("X11"), 6);
    static auto internAtom = reinterpret_cast<InternAtom>(lib.resolve("XInternAtom"));
    static auto getIndicator = reinterpret_cast<GetIndicator>(lib.resolve("XkbGetNamedIndicator"));
    if (!internAtom || !getIndicator)
        return -1;
    // The 0 asks for the atom to be created if it does not exist yet. An atom stays valid as long
    // as the X server runs, so one request is enough.
    static const unsigned long atom = internAtom(x11->display(), "Num Lock", 0);
    int state = 0;
    // A zero return means the keyboard has no indicator of that name; state would then still be
    // the 0 set above and read as "off".
    if (!getIndicator(x11->display(), atom, nullptr, &state, nullptr, nullptr))
        return -1;
    return state ? 1 : 0;
#else
    return -1;
#endif
}

QAction *addItem(QMenu *menu, const QString &caption)
{
    return menu->addAction(caption);
}

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("quotafon total"));
    mdiArea = new QMdiArea(this);
    mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(mdiArea);
    // Ctrl+F4 closes the workspace's child window, as on every MDI desktop.
    auto *closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(closeChild, &QShortcut::activated, this, [this] {
        if (QMdiSubWindow *child = mdiArea->currentSubWindow())
            child->close();
    });

    comdlgImportTxt.DefaultExt = QStringLiteral("txt");
    comdlgImportTxt.DialogTitle = QStringLiteral("Textdatei zum Importieren wählen");
    comdlgImportTxt.Filter = QStringLiteral("Textdateien von PhoneMaster (*.TXT)|*.TXT");

    buildMenu();
    buildStatusBar();
    AcceptFileDrops(this, *this);
    // The design size is the workspace's, between the menu bar and the status bar.
    resize(Twips(10650), Twips(7290) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    Form_Load();
}

// The base class deletes child widgets only after this class's own members are gone, which is too
// late for windows that use them. Windows never created are null here, and deleting null does
// nothing.
frmMain::~frmMain()
{
    // Child windows refer back to the main window; let them go first.
    delete m_daten;
    delete m_neu;
    delete m_options;
}

void frmMain::buildMenu()
{
    QMenuBar *bar = menuBar();

    mnuFile = bar->addMenu(QStringLiteral("&Abrechnungszeitraum"));
    mnuNeu = addItem(mnuFile, QStringLiteral("&Neu"));
    mnuSep1 = mnuFile->addSeparator();
    mnuTa = addItem(mnuFile, QStringLiteral("A&bschluss"));
    mnuTa->setVisible(false);
    mnuSeppl = mnuFile->addSeparator();
    mnuSeppl->setVisible(false);
    mnuSave = addItem(mnuFile, QStringLiteral("Daten &speichern"));
    mnuSave->setEnabled(false);
    mnuLoad = addItem(mnuFile, QStringLiteral("Daten &laden"));
    mnuLoad->setEnabled(false);
    mnuMischi = mnuFile->addSeparator();
    mnuExit = addItem(mnuFile, QStringLiteral("Programm be&enden"));

    mnuMins = bar->addMenu(QStringLiteral("&Gesprächsminuten"));
    mnuQuick = addItem(mnuMins, QStringLiteral("&QuickImport (PhoneMaster)"));
    mnuTrenner = mnuMins->addSeparator();
    mnuImport = mnuMins->addMenu(QStringLiteral("&Importieren..."));
    mnuImportTxt = addItem(mnuImport, QStringLiteral("aus &Textdatei (PhoneMaster)"));
    mnuImportCOM = addItem(mnuImport, QStringLiteral("direkt aus &PhoneMaster laden"));
    mnuImportCOM->setEnabled(false);
    mnuAdd = addItem(mnuMins, QStringLiteral("&manuell addieren"));
    mnuAdd->setVisible(false);
    mnuSep2 = mnuMins->addSeparator();
    mnuSep2->setVisible(false);
    mnuCorrect = addItem(mnuMins, QStringLiteral("Summe &korrigieren"));
    mnuCorrect->setVisible(false);
    mnuCorrect->setEnabled(false);

    mnuOptions = bar->addMenu(QStringLiteral("&Optionen"));
    mnuSettings = addItem(mnuOptions, QStringLiteral("&Programmeinstellungen..."));

    mnuHelp = bar->addMenu(QStringLiteral("&Hilfe"));
    mnuIndex = addItem(mnuHelp, QStringLiteral("&Inhalt"));
    mnuIndex->setVisible(false);
    mnuIndex->setEnabled(false);
    mnuAbout = addItem(mnuHelp, QStringLiteral("Info &über..."));

    connect(mnuNeu, &QAction::triggered, this, &frmMain::mnuNeu_Click);
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);
    connect(mnuQuick, &QAction::triggered, this, &frmMain::mnuQuick_Click);
    connect(mnuImportTxt, &QAction::triggered, this, &frmMain::mnuImportTxt_Click);
    connect(mnuSettings, &QAction::triggered, this, &frmMain::mnuSettings_Click);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::buildStatusBar()
{
    // A panel of a fixed width is at least as wide as the widest text it shows
    // in the font in use.
    auto panel = [this](const QString &text, int widthTwips, const QString &tip, bool stretch,
                        const QString &widest = {}) {
        auto *label = new QLabel(text, this);
        // The stretching panel does not use widthTwips: it keeps this minimum and takes the width
        // the others leave. For the rest, the fixed width below replaces this minimum.
        label->setMinimumWidth(Twips(stretch ? 6000 : widthTwips));
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        if (!stretch) {
            // The widest text is put in only to be measured, after the frame is set so that the
            // hint includes it. The clock gets the larger of Twips(600) and what "00:00" needs, so
            // the panel does not change width as the digits change.
            label->setText(widest);
            label->setFixedWidth(std::max(Twips(widthTwips), label->sizeHint().width()));
            label->setText(text);
        }
        label->setToolTip(tip);
        statusBar()->addWidget(label, stretch ? 1 : 0);
        return label;
    };
    sbrStatus = panel(QStringLiteral("Bereit"), 6840, QStringLiteral("Zeigt den Status interner Berechnungen an."), true);
    sbrTime = panel(QString(), 600, QStringLiteral("Zeigt die aktuelle Uhrzeit an."), false, QStringLiteral("00:00"));
    sbrDate = panel(QString(), 1440, QStringLiteral("Zeigt das aktuelle Datum an."), false,
                    QStringLiteral("00.00.0000"));
    sbrNumLock = panel(QString(), 1440, QStringLiteral("Zeigt den Status der NumLock-Taste an."), false,
                       QStringLiteral("NUM"));
    sbrTime->setAlignment(Qt::AlignCenter);
    sbrDate->setAlignment(Qt::AlignCenter);
    sbrNumLock->setAlignment(Qt::AlignCenter);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &frmMain::updateStatusPanels);
    m_clock->start();
    // Fills the panels now; the timer's first tick comes only after a second.
    updateStatusPanels();
}

void frmMain::updateStatusPanels()
{
    sbrTime->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    sbrDate->setText(DateToText(QDate::currentDate()));
    const int num = numLockState();
    // Both 0 (off) and -1 (unknown) leave the panel empty.
    sbrNumLock->setText(num == 1 ? QStringLiteral("NUM") : QString());
}

QString frmMain::VersionText()
{
    return Int16ToText(QfVersion::Major) + QLatin1Char('.') + Int16ToText(QfVersion::Minor) + QLatin1Char('.')
           + Int16ToText(QfVersion::Revision);
}

void frmMain::Form_Load()
{
    // The allowance in minutes from which ShowTotals subtracts the sum: at 120, a sum of 45 leaves
    // 75. It is set before the settings are loaded, since a later assignment would overwrite a
    // loaded value.
    quotafon = 120;
    setWindowTitle(QStringLiteral("quotafon total  ") + VersionText());
    AppDatum = QStringLiteral("01.10.2004");
    comdlgImportTxt.Flags = 16390;
    // Creating the options window runs its Load, which loads the settings.
    Options();
    LoadSettings();
}

frmDaten *frmMain::Daten()
{
    if (!m_daten) {
        // m_daten stays null until the constructor returns, so a call to Daten() from inside that
        // constructor would start a second window.
        m_daten = new frmDaten(*this);
        // The workspace's Ctrl+F4 closes it wherever the focus is; the child's own
        // menu must not claim the same key, or neither would act.
        if (QMenu *menu = m_daten->subWindow()->systemMenu()) {
            for (QAction *a : menu->actions()) {
                // Only Ctrl+F4 is taken out; an action's other shortcuts stay, and actions without
                // that key are left alone.
                QList<QKeySequence> keys = a->shortcuts();
                if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                    a->setShortcuts(keys);
            }
        }
    }
    return m_daten;
}

bool frmMain::DatenExists() const
{
    return !m_daten.isNull();
}

void frmMain::CloseDaten()
{
    if (!m_daten)
        return;
    QMdiSubWindow *sub = m_daten->subWindow();
    // Cleared before the delete, so that code running during the teardown finds no period window
    // instead of a half-destroyed one. The subwindow is fetched first because it is reached
    // through this pointer.
    m_daten = nullptr;
    delete sub; // at once: the rows go and flOpen is cleared before anything else runs
}

void frmMain::DatenClosed(frmDaten *daten)
{
    // The comparison keeps a late report from an old window from dropping the pointer to its
    // successor.
    if (m_daten == daten)
        m_daten = nullptr;
}

// Useful without being shown: with no period open, mnuImportTxt_Click reads the provisional Von
// and Bis from its date pickers.
frmNeu *frmMain::Neu()
{
    if (!m_neu)
        m_neu = new frmNeu(*this);
    return m_neu;
}

void frmMain::ForgetNeu()
{
    // Only lets go of the pointer and deletes nothing; the next Neu() builds a fresh dialog even
    // if the old one still exists.
    m_neu = nullptr;
}

frmOptions *frmMain::Options()
{
    if (!m_options)
        m_options = new frmOptions(*this);
    return m_options;
}

bool frmMain::OptionsExists() const
{
    return !m_options.isNull();
}

void frmMain::ForgetOptions()
{
    m_options = nullptr;
}

void frmMain::mnuNeu_Click()
{
    ShowModal(Neu(), this);
}

void frmMain::mnuExit_Click()
{
    // Ends the program at once: no question, nothing saved.
    QCoreApplication::exit(0);
}

void frmMain::mnuQuick_Click()
{
    // Must be set before the call. The run resets it as soon as it has read it, so it holds for
    // one import: no question about the period is asked, and the dates come from the calls.
    // ImportFiles comes this way too, with its path waiting in place of the file dialog's answer.
    Quick = vbTrue;
    mnuImportTxt_Click();
}

void frmMain::mnuSettings_Click()
{
    // Options() loads the settings only when it creates the window, so one kept from an earlier
    // opening needs them loaded here.
    LoadSettings();
    ShowModal(Options(), this);
}

void frmMain::mnuAbout_Click()
{
    // On the stack, unlike the windows above: each opening makes a new one, which is gone once
    // ShowModal returns.
    frmAbout about(*this, this);
    ShowModal(&about, this);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Accepting closes just this window; the exit also ends the event loop when another top-level
    // window is still open.
    event->accept();
    QCoreApplication::exit(0);
}
