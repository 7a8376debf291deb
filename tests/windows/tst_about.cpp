/*
 * Tests the about dialog: its look, its ways of closing, its web link and the search for a
 * system-information program behind its button. One main window serves all tests, while each test
 * that needs the dialog makes its own. The registry, the program start, the PATH lookup, message
 * boxes and modal dialogs are reached through hooks, which a test sets before it acts and which
 * then record what was asked for. These hooks belong to the whole program, so cleanup takes them
 * out after every row.
 */
#include "qftest.h"

#include "about/frmAbout.h"
#include "about/registry.h"
#include "about/sysinfo.h"
#include "app/frmMain.h"
#include "app/pictures.h"
#include "vb/error.h"
#include "vb/modal.h"
#include "vb/msgbox.h"

#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Asked first: its value "PATH" holds the full path of the program.
const QString KeySysInfo = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
// Asked when the first gives nothing: its value "MSINFO" holds only a folder, to which
// MSINFO32.EXE is added.
const QString KeySysInfoLoc = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
// Shown both when no program is found and when the one found can't be started.
const QString Unavailable = QStringLiteral("Die Systeminformationen sind zur Zeit nicht verfügbar.");

// One call of the program starter, as the hook in startSysInfo notes it.
struct Started
{
    QString program;
    QStringList arguments;
    int style;
};

// One message box that would have been shown.
struct Message
{
    QString prompt;
    int style;
    QString title;
};

} // namespace

class tst_about : public QObject
{
    Q_OBJECT
public slots:
    // Called by name through setUrlHandler, so it has to be a slot. It is a public one because Qt
    // Test would run a private slot as a test.
    void openUrl(const QUrl &url) { m_urls << url; }

private slots:
    void initTestCase();
    void cleanup();

    void load();
    void controls_data();
    void controls();
    void stacking();
    void uncoverByDrag_data();
    void uncoverByDrag();
    void closing_data();
    void closing();
    void openedByMenu();
    void webPage_data();
    void webPage();

    void getKeyValue_data();
    void getKeyValue();
    void getKeyValue_emptyValueFails();
    void startSysInfo_data();
    void startSysInfo();
    void findSysInfoProgram();
    void findSysInfoProgram_absoluteFoldersOnly_data();
    void findSysInfoProgram_absoluteFoldersOnly();

private:
    std::unique_ptr<frmMain> m_main;
    // SetRegistryForTesting is given its address, so it is a member and outlives the single test.
    MemoryRegistry m_registry;
    QList<QUrl> m_urls;
};

// The dialogs take the main window as parent and by reference, so it is kept until the test object
// goes.
void tst_about::initTestCase()
{
    m_main = std::make_unique<frmMain>();
}

void tst_about::cleanup()
{
    // Unhooked before m_registry is emptied below.
    SetRegistryForTesting(nullptr);
    SetProgramStarterForTesting({});
    SetSysInfoFinderForTesting({});
    SetMsgBoxResponder({});
    SetModalResponder({});
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    m_urls.clear();
    // Drops the keys and also the notes of opened and closed keys, which the tests count from
    // zero.
    m_registry = MemoryRegistry();
}

// --- Look -----------------------------------------------------------------------

void tst_about::load()
{
    QF_SKIP_UNDER_WINE("looks for the dialog's fonts among the system's");
    frmAbout dlg(*m_main, m_main.get());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Info über quotafon total"));
    QCOMPARE(dlg.lblVersion->text(), QStringLiteral("Version 1.0.4"));
    QCOMPARE(dlg.lblDatum->text(), QStringLiteral("(01.10.2004)"));
    QCOMPARE(dlg.palette().color(QPalette::Window), QColor(201, 187, 171));

    // A fixed dialog with a close button only, owned by the main window.
    QCOMPARE(dlg.parentWidget(), m_main.get());
    // Equal smallest and largest sizes are what keeps the user from resizing the dialog.
    QCOMPARE(dlg.minimumSize(), QSize(440, 292));
    QCOMPARE(dlg.maximumSize(), QSize(440, 292));
    QCOMPARE(dlg.pos(), QPoint(156, 129));
    QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dlg.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Both texts lie hidden until the logo is dragged over the banner; see uncoverByDrag.
    QVERIFY(dlg.lblF->isHidden());
    QVERIFY(dlg.lblG->isHidden());
    QCOMPARE(dlg.lblF->text(), QStringLiteral("Freie Software für freie Bürger ... ;-)"));
    QCOMPARE(dlg.lblF->font().pointSizeF(), 15.75);
    QCOMPARE(dlg.lblF->font().family(), QApplication::font().family()); // the desktop's family
    QCOMPARE(dlg.lblF->palette().color(QPalette::WindowText), QColor(255, 255, 192));
    QVERIFY(dlg.lblG->font().bold());
    QCOMPARE(dlg.font(), QApplication::font()); // the desktop's, as every window's
    QVERIFY(dlg.lblTitle->text().endsWith(QStringLiteral("  quotafon total")));
    QVERIFY(dlg.lblTitle->font().bold());

    QCOMPARE(dlg.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(dlg.cmdSysInfo->text(), QStringLiteral("&Systeminfo..."));
    QVERIFY(dlg.cmdOK->isDefault());

    // The link: shown without its scheme, bold, with the hand pointer.
    QVERIFY(frmAbout::WebPageAddress.startsWith(QStringLiteral("http://")));
    // Ties the text shown to the address opened, so one can't be changed without the other.
    QCOMPARE(QStringLiteral("http://") + dlg.lblWeb->text(), frmAbout::WebPageAddress);
    QVERIFY(dlg.lblWeb->font().bold());
    QCOMPARE(dlg.lblWeb->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(dlg.imgBanner->toolTip(), QStringLiteral("Download neuer Versionen: ") + dlg.lblWeb->text() + " ");
    QVERIFY(dlg.imgSmallLogo->toolTip().contains(dlg.lblWeb->text()));

    // The pictures, and the program's icon on every window.
    QCOMPARE(dlg.picIcon->pixmap().size(), QSize(32, 32));
    QCOMPARE(dlg.imgSmallLogo->pixmap().size(), QSize(80, 27));
    QCOMPARE(dlg.imgBanner->pixmap().size(), QSize(299, 100));
    QVERIFY(!ProgramIcon().pixmap(48, 48).isNull());
    // Asks for the sizes the icon really holds; pixmap alone would also return a scaled picture.
    const QList<QSize> sizes = ProgramIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QVERIFY(!QApplication::windowIcon().isNull());
    QVERIFY(!dlg.windowIcon().isNull());

    // OK holds the focus when the dialog opens.
    dlg.show();
    // focusWidget gives nothing while the window is inactive, so the test waits for it.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QCOMPARE(QApplication::focusWidget(), dlg.cmdOK);
}

void tst_about::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect"); // pixels: twips / 15
    QTest::addColumn<QColor>("back"); // invalid: transparent

    const QColor band(255, 255, 240);
    QTest::newRow("picIcon") << "picIcon" << QRect(16, 24, 32, 32) << band;
    QTest::newRow("cmdOK") << "cmdOK" << QRect(328, 200, 103, 33) << QColor();
    QTest::newRow("cmdSysInfo") << "cmdSysInfo" << QRect(328, 240, 103, 33) << QColor();
    // Covers nearly the same place as lblDescription, as lblG does with Label1; only one of each
    // pair is seen at a time.
    QTest::newRow("lblF") << "lblF" << QRect(16, 95, 409, 25) << QColor(0, 0, 128);
    QTest::newRow("lblG") << "lblG" << QRect(16, 132, 409, 41) << band;
    QTest::newRow("Line2") << "Line2" << QRect(0, 179, 448, 4) << QColor(0, 51, 153);
    QTest::newRow("imgSmallLogo") << "imgSmallLogo" << QRect(352, 16, 80, 27) << QColor();
    QTest::newRow("lblWeb") << "lblWeb" << QRect(72, 65, 273, 17) << QColor();
    QTest::newRow("lblDatum") << "lblDatum" << QRect(160, 32, 105, 17) << QColor();
    QTest::newRow("imgBanner") << "imgBanner" << QRect(9, 192, 299, 100) << QColor();
    QTest::newRow("Label5") << "Label5" << QRect(72, 48, 257, 17) << QColor();
    QTest::newRow("Label1") << "Label1" << QRect(16, 130, 401, 41) << QColor();
    QTest::newRow("lblDescription") << "lblDescription" << QRect(16, 93, 395, 30) << QColor();
    QTest::newRow("lblTitle") << "lblTitle" << QRect(70, 16, 259, 16) << QColor();
    QTest::newRow("lblVersion") << "lblVersion" << QRect(72, 32, 259, 15) << QColor();
    // Begins 8 pixels outside the dialog and ends at 441 across and 180 down, so the 440-pixel
    // width is covered without a gap at the edges.
    QTest::newRow("Shape1") << "Shape1" << QRect(-8, -8, 449, 188) << band;
}

void tst_about::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QColor, back);
    QF_SKIP_UNDER_WINE("places the texts for Arial's widths");
    frmAbout dlg(*m_main, m_main.get());
    // Found by object name, so renaming a control in the dialog breaks its row here.
    auto *w = dlg.findChild<QWidget *>(name);
    QVERIFY(w);
    // A wrapped text that needs another pixel line of the desktop's font
    // than its place has grows downwards.
    if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap() && l->heightForWidth(rect.width()) > rect.height())
        rect.setHeight(l->heightForWidth(rect.width()));
    QCOMPARE(w->geometry(), rect);
    // A transparent control must not fill its background, whatever its palette says.
    QCOMPARE(w->autoFillBackground(), back.isValid());
    if (back.isValid())
        QCOMPARE(w->palette().color(QPalette::Window), back);
}

// What lies in front at a point: the buttons and the icon on top, earlier
// controls in front of later ones, Shape1 behind all texts.
void tst_about::stacking()
{
    QF_SKIP_UNDER_WINE("finds the texts at their places for Arial's widths");
    frmAbout dlg(*m_main, m_main.get());
    dlg.show();
    // childAt returns the frontmost visible child and passes over hidden ones, which is why lblF
    // doesn't turn up before the drag.
    const auto at = [&](int x, int y) { return dlg.childAt(x, y); };
    QCOMPARE(at(5, 5), dlg.Shape1);
    QCOMPARE(at(30, 40), dlg.picIcon);
    QCOMPARE(at(200, 40), dlg.lblDatum); // over lblVersion
    QCOMPARE(at(200, 100), dlg.lblDescription);
    QCOMPARE(at(200, 140), dlg.Label1);
    QCOMPARE(at(100, 181), dlg.Line2);
    QCOMPARE(at(100, 250), dlg.imgBanner);
    QCOMPARE(at(350, 250), dlg.cmdSysInfo);
    QCOMPARE(at(350, 210), dlg.cmdOK);

    // Calls the handler directly. Now the two hidden texts answer at the very points where
    // lblDescription and Label1 did.
    dlg.imgBanner_DragOver(dlg.imgSmallLogo);
    QCOMPARE(at(200, 100), dlg.lblF);
    QCOMPARE(at(200, 140), dlg.lblG);
}

// A real drag cannot run headless: the banner gets the events that a drag of
// the given control brings, from entering to leaving or dropping.
void tst_about::uncoverByDrag_data()
{
    // The steps are separated by blanks, each as kind:source. The source is the name of a control,
    // or "file" for something from another program; leaving needs none.
    QTest::addColumn<QString>("events");
    QTest::addColumn<bool>("uncovered");
    QTest::newRow("logo enters and leaves") << "enter:imgSmallLogo leave" << true;
    QTest::newRow("logo moves over and is dropped") << "enter:imgSmallLogo move:imgSmallLogo drop:imgSmallLogo"
                                                    << true;
    // Only the logo uncovers the texts; being a control of the same dialog isn't enough.
    QTest::newRow("another control") << "enter:cmdOK move:cmdOK leave" << false;
    QTest::newRow("a file from outside") << "enter:file leave" << false;
    QTest::newRow("nothing dragged") << "" << false;
}

void tst_about::uncoverByDrag()
{
    QFETCH(QString, events);
    QFETCH(bool, uncovered);
    frmAbout dlg(*m_main, m_main.get());
    dlg.show();
    const QPoint pos(50, 50);
    // Without the skipping, the empty text of the last row would give one empty step, which would
    // be taken for a drop.
    for (const QString &step : events.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString kind = step.section(QLatin1Char(':'), 0, 0);
        const QString source = step.section(QLatin1Char(':'), 1);
        // The events don't own their data, so it must live until the step is over.
        std::unique_ptr<QMimeData> data;
        if (source == QLatin1String("file")) {
            data = std::make_unique<QMimeData>();
            data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/liste.txt"))});
        } else if (!source.isEmpty()) {
            // DragData hands over a new object that belongs to the caller.
            data.reset(frmAbout::DragData(dlg.findChild<QWidget *>(source)));
        }
        if (kind == QLatin1String("enter")) {
            QDragEnterEvent e(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dlg.imgBanner, &e);
        } else if (kind == QLatin1String("move")) {
            QDragMoveEvent e(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dlg.imgBanner, &e);
        } else if (kind == QLatin1String("leave")) {
            QDragLeaveEvent e;
            QApplication::sendEvent(dlg.imgBanner, &e);
        } else {
            // At a drop the button has already been released.
            QDropEvent e(pos, Qt::MoveAction, data.get(), Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(dlg.imgBanner, &e);
            QVERIFY(!e.isAccepted()); // a drop does nothing
        }
    }
    // Leaving or dropping doesn't hide the texts again. isVisible can only be true here because
    // the dialog itself is shown.
    QCOMPARE(dlg.lblG->isVisible(), uncovered);
    QCOMPARE(dlg.lblF->isVisible(), uncovered);
    QVERIFY(dlg.isVisible());
}

void tst_about::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Enter") << "enter";
    // The keypad's Enter has a key code of its own, different from Return.
    QTest::newRow("Enter on the keypad") << "keypad";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("click on OK") << "click";
    QTest::newRow("title bar's close button") << "close";
}

void tst_about::closing()
{
    QFETCH(QString, how);
    frmAbout dlg(*m_main, m_main.get());
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    // Keys go to the widget that has the focus, as a user's would.
    QWidget *focus = QApplication::focusWidget();
    if (how == QLatin1String("enter"))
        QTest::keyClick(focus, Qt::Key_Return);
    else if (how == QLatin1String("keypad"))
        QTest::keyClick(focus, Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(focus, Qt::Key_Escape);
    else if (how == QLatin1String("click"))
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    else
        QVERIFY(dlg.close());
    QVERIFY(!dlg.isVisible());
    // QDialog by itself would report Rejected for Escape and for the title bar's button.
    QCOMPARE(dlg.result(), int(QDialog::Accepted)); // every way closes as OK does
}

void tst_about::openedByMenu()
{
    frmAbout *seen = nullptr;
    bool modal = false;
    QWidget *owner = nullptr;
    QString version;
    // Runs while the dialog is up and has to close it, here by Escape. What is needed later is
    // copied out.
    SetModalResponder([&](QWidget *w) {
        seen = qobject_cast<frmAbout *>(w);
        modal = w->isModal();
        owner = w->parentWidget();
        if (seen) {
            version = seen->lblVersion->text();
            QTest::keyClick(seen, Qt::Key_Escape);
        }
    });
    m_main->mnuAbout_Click();
    // Only tested for null: the dialog may be gone by now, so the pointer must not be followed.
    QVERIFY(seen);
    QVERIFY(modal);
    QCOMPARE(owner, m_main.get());
    QCOMPARE(version, QStringLiteral("Version 1.0.4"));
}

void tst_about::webPage_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("handler"); // false: no browser can be started
    QTest::newRow("link") << "lblWeb" << true;
    QTest::newRow("banner") << "imgBanner" << true;
    QTest::newRow("link, no browser") << "lblWeb" << false;
}

void tst_about::webPage()
{
    QFETCH(QString, control);
    QFETCH(bool, handler);
    if (handler) {
        // Takes over http addresses, so the click is noted in m_urls and no browser starts.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    } else {
        // On a real desktop the click would open the user's browser.
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("only the headless platform is sure to have no browser");
        // Has to be set before the click, and the test fails if the warning doesn't come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not support .*openUrl")));
    }
    frmAbout dlg(*m_main, m_main.get());
    dlg.show();
    QTest::mouseClick(dlg.findChild<QWidget *>(control), Qt::LeftButton);
    // Exactly one address, the same for the link and the banner.
    if (handler)
        QCOMPARE(m_urls, QList<QUrl>{QUrl(frmAbout::WebPageAddress)});
    // A missing browser must neither close the dialog nor let an error out.
    QVERIFY(dlg.isVisible());
}

// --- Registry -------------------------------------------------------------------

void tst_about::getKeyValue_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<int>("type");
    // A null array and an empty one differ: the empty value is a case of its own in
    // getKeyValue_emptyValueFails.
    QTest::addColumn<QByteArray>("data"); // null: no such value
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("keyVal"); // KeyVal was "vorher"

    const QByteArray path("C:\\Programme\\MSINFO32.EXE");
    // The closing NUL is cut off if it is there, and the next row shows that it may be missing.
    QTest::newRow("text with closing NUL") << true << 1 << (path + '\0') << true << QString::fromLatin1(path);
    QTest::newRow("text without closing NUL") << true << 1 << path << true << QString::fromLatin1(path);
    // Byte E4 is ä. The length of 10 is given so that the NUL at the end belongs to the data.
    QTest::newRow("text in the ANSI code page") << true << 1 << QByteArray("C:\\Ger\xe4te\0", 10) << true
                                                << QStringLiteral("C:\\Geräte");
    // 1024 bytes just fit, with no room for a closing NUL. One more and the call fails and empties
    // KeyVal.
    QTest::newRow("text filling the buffer") << true << 1 << QByteArray(1024, 'x') << true
                                             << QString(1024, QLatin1Char('x'));
    QTest::newRow("text longer than the buffer") << true << 1 << QByteArray(1025, 'x') << false << QString();
    // The lowest byte comes first: 02 01 00 00 is 0x0102 = 258.
    QTest::newRow("number 02 01 00 00") << true << 4 << QByteArray("\x02\x01\x00\x00", 4) << true << "258";
    // The four bytes are read as a signed number, so all bits set is -1 and the top bit alone
    // -2147483648.
    QTest::newRow("number FF FF FF FF") << true << 4 << QByteArray("\xff\xff\xff\xff", 4) << true << "-1";
    QTest::newRow("number 00 00 00 80") << true << 4 << QByteArray("\x00\x00\x00\x80", 4) << true << "-2147483648";
    QTest::newRow("number 00 00 00 00") << true << 4 << QByteArray("\x00\x00\x00\x00", 4) << true << "0";
    // A type that is neither text nor number counts as success, but KeyVal keeps what it held.
    QTest::newRow("other type keeps KeyVal") << true << 2 << (path + '\0') << true << "vorher";
    QTest::newRow("value missing") << true << 1 << QByteArray() << false << QString();
    QTest::newRow("key missing") << false << 1 << QByteArray() << false << QString();
}

void tst_about::getKeyValue()
{
    QFETCH(bool, keyExists);
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, result);
    QFETCH(QString, keyVal);
    // A key without values, so the row "value missing" gets past the opening and fails at the
    // query.
    if (keyExists)
        m_registry.AddKey(RegHKeyLocalMachine, KeySysInfo);
    if (!data.isNull())
        m_registry.SetValue(RegHKeyLocalMachine, KeySysInfo, QStringLiteral("PATH"), quint32(type), data);
    SetRegistryForTesting(&m_registry);

    // Not empty to begin with, so a KeyVal left alone, emptied or set can be told apart.
    QString val = QStringLiteral("vorher");
    QCOMPARE(frmAbout::GetKeyValue(RegHKeyLocalMachine, KeySysInfo, QStringLiteral("PATH"), val), result);
    QCOMPARE(val, keyVal);
    // Read rights only, and the key is closed again on every path.
    QCOMPARE(m_registry.Opens.size(), 1);
    QCOMPARE(m_registry.Opens[0].path, KeySysInfo);
    QCOMPARE(m_registry.Opens[0].samDesired, RegKeyRead);
    // One close is expected even in the row where the key is missing and can't be opened.
    QCOMPARE(m_registry.Closes.size(), 1);
    QCOMPARE(m_registry.OpenKeyCount(), 0);
}

// An empty value throws instead of returning false, which startSysInfo relies on for its row with
// an empty first value. The key must be closed all the same.
void tst_about::getKeyValue_emptyValueFails()
{
    m_registry.SetValue(RegHKeyLocalMachine, KeySysInfo, QStringLiteral("PATH"), RegSz, QByteArray(""));
    SetRegistryForTesting(&m_registry);
    QString val;
    QVERIFY_THROWS_EXCEPTION(VbError, frmAbout::GetKeyValue(RegHKeyLocalMachine, KeySysInfo, QStringLiteral("PATH"), val));
    QCOMPARE(m_registry.OpenKeyCount(), 0);
}

void tst_about::startSysInfo_data()
{
    QTest::addColumn<QByteArray>("first");   // "PATH" of the first key; null: key missing
    QTest::addColumn<QString>("second");     // "MSINFO" of the second: "", "without" or "with" the file
    QTest::addColumn<QString>("onPath");     // what the PATH lookup finds
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QString>("started");    // "<folder>" stands for the second key's folder
    QTest::addColumn<int>("opens");          // registry keys asked for

    const QByteArray msinfo("C:\\Programme\\Gemeinsame Dateien\\Microsoft Shared\\MSInfo\\msinfo32.exe");
    const QString msinfoText = QString::fromLatin1(msinfo);
    // The first path is started as it stands: one key is asked for, and the program offered on the
    // PATH is ignored.
    QTest::newRow("first holds a path") << (msinfo + '\0') << "without" << "/usr/bin/hardinfo" << false
                                        << msinfoText << 1;
    QTest::newRow("first holds a path, start fails") << (msinfo + '\0') << "" << "" << true << msinfoText << 1;
    // The empty value ends the search with the message: the second key isn't asked, although its
    // folder has the file.
    QTest::newRow("first holds an empty value") << QByteArray("") << "with" << "/usr/bin/hardinfo" << false
                                                << QString() << 1;
    QTest::newRow("second holds the folder") << QByteArray() << "with" << "" << false
                                             << "<folder>\\MSINFO32.EXE" << 2;
    // A folder without the file ends the search too; hardinfo on the PATH isn't used in its place.
    QTest::newRow("second's folder lacks MSINFO32.EXE") << QByteArray() << "without" << "/usr/bin/hardinfo" << false
                                                        << QString() << 2;
    QTest::newRow("both missing, nothing on the PATH") << QByteArray() << "" << "" << false << QString() << 2;
    // The PATH counts only when both keys are missing.
    QTest::newRow("both missing, a program on the PATH") << QByteArray() << "" << "/usr/bin/hardinfo" << false
                                                         << "/usr/bin/hardinfo" << 2;
}

void tst_about::startSysInfo()
{
    QFETCH(QByteArray, first);
    QFETCH(QString, second);
    QFETCH(QString, onPath);
    QFETCH(bool, startFails);
    QFETCH(QString, started);
    QFETCH(int, opens);

    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/MSInfo");
    if (!first.isNull())
        m_registry.SetValue(RegHKeyLocalMachine, KeySysInfo, QStringLiteral("PATH"), RegSz, first);
    if (!second.isEmpty()) {
        QDir().mkpath(folder);
        m_registry.SetValue(RegHKeyLocalMachine, KeySysInfoLoc, QStringLiteral("MSINFO"), RegSz,
                            folder.toLatin1() + '\0');
        if (second == QLatin1String("with")) {
            // The dialog joins folder and file with a backslash. On Linux that is an ordinary
            // character, so the file lies beside the folder under a name that contains it, and the
            // same text still finds it.
            QFile exe(folder + QStringLiteral("\\MSINFO32.EXE"));
            QVERIFY(exe.open(QIODevice::WriteOnly));
        }
    }
    SetRegistryForTesting(&m_registry);
    SetSysInfoFinderForTesting([&] { return onPath; });
    QList<Started> starts;
    SetProgramStarterForTesting([&](const QString &program, const QStringList &arguments, int style) {
        // Noted before the throw, so a start that fails is still counted as one attempt.
        starts.append({program, arguments, style});
        if (startFails)
            throw VbError("program could not be started");
    });
    QList<Message> messages;
    SetMsgBoxResponder([&](const QString &prompt, int style, const QString &title) {
        messages.append({prompt, style, title});
        return int(vbOK);
    });

    frmAbout dlg(*m_main, m_main.get());
    dlg.show();
    QTest::mouseClick(dlg.cmdSysInfo, Qt::LeftButton);

    // The temporary folder is known only now, so the table couldn't name it.
    started.replace(QStringLiteral("<folder>"), folder);
    if (started.isEmpty()) {
        QCOMPARE(starts.size(), 0);
    } else {
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts[0].program, started);
        QCOMPARE(starts[0].arguments, QStringList());
        QCOMPARE(starts[0].style, 1);
    }
    // Nothing to start and a failed start look the same to the user: one message and no second
    // attempt.
    const bool message = started.isEmpty() || startFails;
    QCOMPARE(messages.size(), message ? 1 : 0);
    if (message) {
        QCOMPARE(messages[0].prompt, Unavailable);
        QCOMPARE(messages[0].style, 64);
        QCOMPARE(messages[0].title, QStringLiteral("quotafon total"));
    }
    QCOMPARE(m_registry.Opens.size(), opens);
    QCOMPARE(m_registry.OpenKeyCount(), 0);
    // A failure must not take the dialog down with it.
    QVERIFY(dlg.isVisible());
}

void tst_about::findSysInfoProgram()
{
    QF_SKIP_ON_WINDOWS("looks for the Linux desktops' system-information programs on the PATH");
    QTemporaryDir a, b;
    // Plants a small script with the right to execute, as an installed program has.
    const auto put = [](const QTemporaryDir &dir, const QString &name) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    };
    // Nothing planted yet: an empty text means not found.
    QCOMPARE(FindSysInfoProgram({a.path(), b.path()}), QString());
    put(b, QStringLiteral("kinfocenter"));
    // The first folder has no match, so the search goes on to the second.
    QCOMPARE(FindSysInfoProgram({a.path(), b.path()}), b.filePath(QStringLiteral("kinfocenter")));
    put(a, QStringLiteral("hardinfo"));
    QCOMPARE(FindSysInfoProgram({a.path(), b.path()}), a.filePath(QStringLiteral("hardinfo")));
    // Not a system-information program.
    QTemporaryDir c;
    put(c, QStringLiteral("gnome-system-monitor"));
    QCOMPARE(FindSysInfoProgram({c.path()}), QString());
}

void tst_about::findSysInfoProgram_absoluteFoldersOnly_data()
{
    // '@' stands for an absolute folder that holds no such program, '%' for the
    // name of the working folder.
    QTest::addColumn<QString>("path");
    QTest::newRow("dot") << ".";
    // An empty entry in a PATH traditionally means the working folder, so it has to be skipped
    // like the dot.
    QTest::newRow("empty entry first") << ":@";
    QTest::newRow("empty entry last") << "@:";
    QTest::newRow("relative folder") << "sub";
    QTest::newRow("dot slash folder") << "./sub";
    // Leads out of the working folder and back into it: a relative path that names a real folder
    // holding the program.
    QTest::newRow("up and back") << "@:../%";
}

void tst_about::findSysInfoProgram_absoluteFoldersOnly()
{
    // A program of the looked-for name planted in the working folder and below it.
    QFETCH(QString, path);
    QTemporaryDir work, empty;
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("sub")));
    // One for the entries that mean the working folder itself and one for those that name "sub",
    // so each row would find something if relative entries were followed.
    for (const QString &name : {QStringLiteral("hardinfo2"), QStringLiteral("sub/hardinfo2")}) {
        QFile f(work.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    }
    // The working folder and the PATH belong to the whole program. Both are put back before the
    // results are compared, because a failing QCOMPARE leaves the function at once.
    const QString oldDir = QDir::currentPath();
    const QByteArray oldPath = qgetenv("PATH");
    QVERIFY(QDir::setCurrent(work.path()));
    path.replace(QLatin1Char('%'), QFileInfo(work.path()).fileName());
    path.replace(QLatin1Char('@'), empty.path());
    qputenv("PATH", path.toLocal8Bit());
    const QString found = FindSysInfoProgram();
    // The same entries given directly as a list: the rule has to hold there too, not only when the
    // PATH is read. split keeps the empty entries.
    const QString foundInList = FindSysInfoProgram(path.split(QLatin1Char(':')));
    qputenv("PATH", oldPath);
    QDir::setCurrent(oldDir);
    QCOMPARE(found, QString());
    QCOMPARE(foundInList, QString());
}

QF_TEST_MAIN(tst_about)
#include "tst_about.moc"
