#include "qftest.h"
#include "storefaults.h"

#include "app/frmMain.h"
#include "settings/frmAddIgnore.h"
#include "settings/frmOptions.h"
#include "settings/settingsstore.h"
#include "vb/checkbox.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/optionbutton.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGroupBox>
#include <QLabel>
#include <QFontDatabase>
#include <QScopeGuard>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// The options dialog and the add-prefix dialog.
class tst_options : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void look();
    void tabOrder();
    void typingCustomNumber_data();
    void typingCustomNumber();
    void pressOnCustomOption();
    void keyboardSelectionRunsNoPressStep();
    void accessibleToggleRunsTheStep_data();
    void accessibleToggleRunsTheStep();
    void cancelKeepsChangesUnsaved();
    void okSaves_data();
    void okSaves();
    void okWhenStoreCannotBeWritten();
    void okReportsAFailedSave_data();
    void okReportsAFailedSave();
    void removeEntry();
    void listShowsEachEntryAsItsOwn_data();
    void listShowsEachEntryAsItsOwn();
    void loadRefillsTheList_data();
    void loadRefillsTheList();
    void switchesEnableTheirControls();
    void menuReloadsAndShowsModally();
    void titleBarCloseDiscardsWindow();
    void realModalLoopsEnd();

    void addPrefixLook();
    void addButtonOpensDialogOwnedByOptions();
    void addPrefix_data();
    void addPrefix();
    void complaintNotTouchedAfterClose();
    void addPrefixKeys();

private:
    // A failed check in this helper leaves only the helper, so the calling test goes on to its
    // next line although it is already marked as failed.
    void showOptions(frmOptions *o);
    // One entry for each message box, as "title|style|prompt", in the order shown; tests compare
    // the whole list, so an unexpected box fails them too.
    QStringList m_messages;
    int m_tones = 0;
};

namespace {

QStringList listEntries(const frmOptions &o)
{
    QStringList entries;
    for (int i = 0; i < o.lstIgnore->count(); ++i)
        entries << o.lstIgnore->item(i)->text();
    return entries;
}

// The fallback "absent" tells a key that was never written from one that holds a value, which is
// how tests prove that nothing was saved.
QString storedTarif()
{
    return ReadSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("absent"));
}

// An expected position in twips, measured from the top left corner of the parent, which is checked
// as well.
struct Place {
    QWidget *w;
    QWidget *parent;
    int left, top, width, height;
    // The caption this control follows on its line: where the font in use
    // needs more room for that caption's text, the control stands just right of it.
    QWidget *after = nullptr;
};

// Checks parent and geometry of each control. The comparison is exact to the pixel, so a change of
// rounding in TwipsRect shows up here.
void comparePlaces(const QList<Place> &places)
{
    for (const Place &p : places) {
        // The class name and, for buttons, the caption identify the failing control in the test
        // log, since all places are checked by the same two lines.
        const QByteArray what = p.w->metaObject()->className() + QByteArray(" ")
                              + (qobject_cast<QAbstractButton *>(p.w) ? qobject_cast<QAbstractButton *>(p.w)->text().toUtf8()
                                                                      : QByteArray());
        QVERIFY2(p.w->parentWidget() == p.parent, what.constData());
        QRect expected = TwipsRect(p.left, p.top, p.width, p.height);
        // The control never moves left of its designed place; it moves right only if the caption
        // before it ends later. With a caption control at x 16 whose size hint is 100 wide, and
        // Twips(60) being 4 pixels, the earliest left edge is 120.
        if (p.after)
            expected.moveLeft(std::max(expected.left(), p.after->x() + p.after->sizeHint().width() + Twips(60)));
        QVERIFY2(p.w->geometry() == expected, what.constData());
    }
}

} // namespace

// Runs before every test and every data row, so no row sees settings, messages or tones of the one
// before it.
void tst_options::init()
{
    QfTest::ClearSettingsStore();
    m_messages.clear();
    m_tones = 0;
    // Answers every box with OK without showing it; a real box would block the test. A test that
    // needs to look at the state during the box replaces this responder with its own.
    SetMsgBoxResponder([this](const QString &prompt, int style, const QString &title) {
        m_messages << QStringLiteral("%1|%2|%3").arg(title).arg(style).arg(prompt);
        return int(vbOK);
    });
    SetWarningToneHandler([this] { ++m_tones; });
}

// Runs after a failed test too. Responders set by a test refer to its local variables, which are
// gone by now, so they must be removed before anything can call them again.
void tst_options::cleanup()
{
    SetMsgBoxResponder(nullptr);
    SetModalResponder(nullptr);
    SetWarningToneHandler(nullptr);
}

void tst_options::showOptions(frmOptions *o)
{
    o->show();
    o->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(o));
}

void tst_options::look()
{
    QF_SKIP_UNDER_WINE("sizes the option buttons in Arial's widths");
    // The places were made for Arial's measures at 8.25 points; a desktop
    // font that needs more room moves and widens them (tst_captions).
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QSKIP("No family with Arial's measures on this machine.");
    const QFont desktop = QApplication::font();
    QFont arial(QStringLiteral("Liberation Sans"));
    arial.setPointSizeF(8.25);
    QApplication::setFont(arial);
    // The guard puts the font back even if a failed check leaves the test early. It is declared
    // before main, so the windows are destroyed first and never see the font change back.
    const auto restore = qScopeGuard([&desktop] { QApplication::setFont(desktop); });
    frmMain main;
    frmOptions *o = main.Options();
    QCOMPARE(o->windowTitle(), QStringLiteral("Programmeinstellungen"));
    QCOMPARE(o->parentWidget(), &main);
    QCOMPARE(o->minimumSize(), QSize(Twips(7920), Twips(5235)));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(o->maximumSize(), o->minimumSize());
    QVERIFY(o->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(o->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    // Left and top count from the named parent, not from the window. At 15 twips to the pixel,
    // Frame1 is expected at 8, 8 with a size of 289 by 121 pixels. Label1 has to follow
    // txtShorter: the pixels the box has moved from 2400 twips are multiplied by 15 to become
    // twips again, so a box moved by 4 pixels puts the label at 3180 instead of 3120.
    comparePlaces({
        {o->Frame1, o, 120, 120, 4335, 1815},
        {o->opt120, o->Frame1, 240, 360, 1455, 255},
        {o->opt240, o->Frame1, 240, 600, 1455, 255},
        {o->opt360, o->Frame1, 240, 840, 1455, 255},
        {o->optBenDef, o->Frame1, 240, 1320, 1455, 255},
        {o->txtQuotafon, o->Frame1, 1100, 1299, 615, 285, o->optBenDef},
        {o->Frame2, o, 120, 2040, 4335, 3015},
        {o->chkBegin, o->Frame2, 120, 360, 2655, 375},
        {o->lstIgnore, o->Frame2, 1560, 460, 2150, 840},
        {o->cmdAdd, o->Frame2, 3720, 480, 495, 255},
        {o->cmdDel, o->Frame2, 3720, 720, 495, 255},
        {o->chkDoppelt, o->Frame2, 120, 1440, 3015, 255},
        {o->chkNoEinh, o->Frame2, 120, 1800, 2895, 255},
        {o->chkOutside, o->Frame2, 120, 2160, 4095, 255},
        {o->chkShorter, o->Frame2, 120, 2520, 2655, 255},
        {o->txtShorter, o->Frame2, 2400, 2500, 615, 285, o->chkShorter},
        {o->Label1, o->Frame2, 3120 + (o->txtShorter->x() - Twips(2400)) * 15, 2530, 975, 255},
        {o->Frame3, o, 4680, 2040, 3015, 3015},
        {o->Label2, o->Frame3, 200, 360, 2775, 255},
        {o->optCom1, o->Frame3, 645, 870, 1455, 255},
        {o->optCom2, o->Frame3, 645, 1230, 1455, 255},
        {o->optCom3, o->Frame3, 645, 1590, 1455, 255},
        {o->optCom4, o->Frame3, 645, 1950, 1455, 255},
        {o->optCom5, o->Frame3, 645, 2310, 1455, 255},
        {o->cmdOK, o, 6360, 210, 1335, 375},
        {o->cmdCancel, o, 6360, 720, 1335, 375},
    });

    // The ampersands are part of the behaviour: the letter after each one is the access key, and
    // keyboardSelectionRunsNoPressStep() relies on Alt+F for the custom option and Alt+1 for the
    // first preset.
    const QStringList captions{
        o->Frame1->title(), o->opt120->text(), o->opt240->text(), o->opt360->text(), o->optBenDef->text(),
        o->Frame2->title(), o->chkBegin->text(), o->cmdAdd->text(), o->cmdDel->text(), o->chkDoppelt->text(),
        o->chkNoEinh->text(), o->chkOutside->text(), o->chkShorter->text(), o->Label1->text(), o->Frame3->title(),
        o->Label2->text(), o->optCom1->text(), o->optCom2->text(), o->optCom3->text(), o->optCom4->text(),
        o->optCom5->text(), o->cmdOK->text(), o->cmdCancel->text()};
    QCOMPARE(captions, (QStringList{"Tarifauswahl", "quotafon &120", "quotafon &240", "quotafon &360", "quota&fon",
                                    "Beim Import zu ignorierende Gesprächseinträge", "&Beginnend mit", "+", "-",
                                    "&Doppelte Einträge", "&Gespräche mit 0 Einheiten",
                                    "G&espräche außerhalb des Abrechnungszeitraumes", "&Telefonnummern kürzer als",
                                    "Ziffern", "PhoneMaster", "PhoneMaster ist angeschlossen an:", "&COM 1",
                                    "C&OM 2", "CO&M 3", "COM &4", "COM &5", "OK", "&Abbrechen"}));

    // The switch, its box and the word behind the box form one setting, so all three have to carry
    // the same tip.
    const QString tipS = QStringLiteral("Gibt an, dass Gespräche mit Nummern kürzer als X Ziffern ignoriert werden "
                                        "(z.B. wegen Fehlern in PhoneMaster).");
    QCOMPARE(o->chkShorter->toolTip(), tipS);
    QCOMPARE(o->txtShorter->toolTip(), tipS);
    QCOMPARE(o->Label1->toolTip(), tipS);
    QCOMPARE(o->lstIgnore->toolTip(), QStringLiteral("Fügen Sie hier die ersten Ziffern aller Nummern hinzu, die "
                                                     "beim Import ignoriert werden sollen."));
    QCOMPARE(o->chkDoppelt->toolTip(),
             QStringLiteral("Gibt an, dass schon importierte Gespräche bei einem nochmaligen Import aus einer Datei "
                            "eines überlappenden Zeitraumes ignoriert werden."));
    QCOMPARE(o->chkNoEinh->toolTip(),
             QStringLiteral("Gibt an, dass Gespräche mit 0 Einheiten (Gebührenimpulsen) ignoriert werden."));
    QCOMPARE(o->chkOutside->toolTip(), QStringLiteral("Gibt an, dass alle Gespräche ignoriert werden, die nicht "
                                                      "innerhalb des festgelegten Abrechnungszeitraumes liegen."));
    QVERIFY(o->opt120->toolTip().isEmpty());

    // States: the port and the duplicates setting cannot be changed.
    QVERIFY(o->opt120->isChecked());
    QVERIFY(o->optCom1->isChecked());
    QVERIFY(!o->chkDoppelt->isEnabled());
    QVERIFY(!o->Frame3->isEnabled());
    // Disabling a frame disables its children in Qt; a label and the first and last option stand
    // for the rest.
    for (QWidget *w : {static_cast<QWidget *>(o->Label2), static_cast<QWidget *>(o->optCom1),
                       static_cast<QWidget *>(o->optCom5)})
        QVERIFY(!w->isEnabled());
    QVERIFY(o->Frame1->isEnabled() && o->Frame2->isEnabled());
    // The alignment value also carries a vertical flag, so the horizontal part is masked out
    // before the comparison.
    QCOMPARE(o->txtShorter->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(o->cmdOK->isDefault());
    QVERIFY(!o->cmdCancel->isDefault());
    QCOMPARE(o->lstIgnore->accessibleName().isEmpty(), false);

    // Two groups: a port leaves the tariff alone.
    o->optCom3->SetValue(true);
    QVERIFY(o->opt120->isChecked());
    QVERIFY(!o->optCom1->isChecked());
    // The other direction: changing the tariff leaves the chosen port in place.
    o->opt240->click();
    QVERIFY(o->optCom3->isChecked());
    QVERIFY(!o->opt120->isChecked());
}

// Compares Qt's focus chain with the designed order, then tries the step that skips a frame with
// real Tab keys.
void tst_options::tabOrder()
{
    frmMain main;
    frmOptions *o = main.Options();
    // The full designed order, including frames and labels. Those take no focus and are filtered
    // out below, so the list can be kept as one sequence.
    const QList<QWidget *> listed{o->Frame1, o->opt120, o->opt240, o->opt360, o->optBenDef, o->txtQuotafon,
                                  o->Frame2, o->cmdOK, o->chkBegin, o->lstIgnore, o->cmdAdd, o->cmdDel,
                                  o->chkDoppelt, o->cmdCancel, o->chkNoEinh, o->chkOutside, o->chkShorter,
                                  o->txtShorter, o->Label1, o->Frame3, o->Label2, o->optCom3, o->optCom2,
                                  o->optCom1, o->optCom4, o->optCom5};
    QList<QWidget *> expected;
    for (QWidget *w : listed)
        if (w->focusPolicy() != Qt::NoFocus)
            expected << w;
    QList<QWidget *> chain;
    QWidget *w = o->opt120;
    // The focus chain is a ring, so the walk ends when it is back at opt120. It also passes inner
    // widgets such as scroll bars, which is why only listed controls are kept. Starting at opt120
    // works because Frame1, listed before it, takes no focus.
    do {
        if (listed.contains(w) && w->focusPolicy() != Qt::NoFocus)
            chain << w;
        w = w->nextInFocusChain();
    } while (w != o->opt120);
    QCOMPARE(chain, expected);
    // Both lists are filtered by focus policy, so a control that lost its policy would drop out of
    // both unnoticed; the fixed count catches that. Of the 26 listed controls, three frames and
    // two labels fall away. Disabled controls still count, as being disabled does not change the
    // policy.
    QCOMPARE(expected.size(), 21);

    // With the keyboard: the frame takes no focus, so the box is followed by OK.
    showOptions(o);
    o->txtQuotafon->setFocus();
    QTest::keyClick(o->txtQuotafon, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o->cmdOK);
    QTest::keyClick(o->cmdOK, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), o->chkBegin);
}

void tst_options::typingCustomNumber_data()
{
    // Keys: "\b" backspace, "\x7f" select all and delete, anything else typed.
    QTest::addColumn<QStringList>("keys");
    // The allowance and the box are given separately because they may differ: an emptied box keeps
    // the last number as the allowance.
    QTest::addColumn<QList<int>>("allowance"); // after each step
    QTest::addColumn<QStringList>("box");      // after each step
    QTest::addColumn<int>("tones");
    QTest::newRow("25") << QStringList{"2", "5"} << QList<int>{2, 25} << QStringList{"2", "25"} << 0;
    // Text that is no number sounds one tone and puts 120 into the box, so the allowance and the
    // box agree again.
    QTest::newRow("x") << QStringList{"x"} << QList<int>{120} << QStringList{"120"} << 1;
    // The replaced text stays in the box with the cursor behind it, so a following 5 makes 1205
    // rather than 5.
    QTest::newRow("x, then 5") << QStringList{"x", "5"} << QList<int>{120, 1205} << QStringList{"120", "1205"} << 1;
    // Four digits are the limit: the fifth key sounds a tone and leaves both the box and the
    // allowance at 4000.
    QTest::newRow("fifth digit") << QStringList{"4000", "0"} << QList<int>{4000, 4000} << QStringList{"4000", "4000"}
                                 << 1;
    QTest::newRow("blank") << QStringList{" "} << QList<int>{120} << QStringList{"120"} << 1;
    // Removing the 5 leaves 2; removing the 2 leaves an empty box, which changes nothing, so the
    // allowance stays 2 and no tone sounds.
    QTest::newRow("deleting digit by digit") << QStringList{"25", "\b", "\b"} << QList<int>{25, 2, 2}
                                             << QStringList{"25", "2", ""} << 0;
    QTest::newRow("deleting the whole text") << QStringList{"25", "\x7f"} << QList<int>{25, 25}
                                             << QStringList{"25", ""} << 0;
}

void tst_options::typingCustomNumber()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, allowance);
    QFETCH(QStringList, box);
    QFETCH(int, tones);
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->txtQuotafon->setFocus();
    // Checks after each step and not just at the end, so a wrong value in between cannot be hidden
    // by a later key. The first key alone must already select the custom option, even when that
    // key is refused.
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] == QLatin1String("\b")) {
            QTest::keyClick(o->txtQuotafon, Qt::Key_Backspace);
        } else if (keys[i] == QLatin1String("\x7f")) {
            o->txtQuotafon->selectAll();
            QTest::keyClick(o->txtQuotafon, Qt::Key_Delete);
        } else {
            QTest::keyClicks(o->txtQuotafon, keys[i]);
        }
        QCOMPARE(int(main.quotafon), allowance[i]);
        QCOMPARE(o->txtQuotafon->text(), box[i]);
        QVERIFY(o->optBenDef->isChecked());
        QVERIFY(!o->opt120->isChecked());
    }
    QCOMPARE(m_tones, tones);

    // OK stores the allowance, not the box.
    o->cmdOK->click();
    // In the two deleting rows the box is empty by now, yet 2 and 25 are stored.
    QCOMPARE(storedTarif(), QString::number(allowance.last()));
}

// The custom option takes its number from the box when a mouse button goes down on it, separately
// from being selected. The test splits press and release to see the state between them.
void tst_options::pressOnCustomOption()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);

    // A left click with the box empty selects the option and keeps the allowance.
    QTest::mouseClick(o->opt240, Qt::LeftButton);
    QCOMPARE(int(main.quotafon), 240);
    QTest::mouseClick(o->optBenDef, Qt::LeftButton);
    QVERIFY(o->optBenDef->isChecked());
    QCOMPARE(int(main.quotafon), 240);
    o->cmdOK->click();
    QCOMPARE(storedTarif(), QStringLiteral("240"));
    // The stored number 240 is one of the presets, so loading selects opt240 although the custom
    // option was the selected one when OK was clicked.
    main.LoadSettings();
    QVERIFY(o->opt240->isChecked());

    // A right-button press takes the number without selecting the option.
    showOptions(o);
    QTest::keyClicks(o->txtQuotafon, QStringLiteral("500"));
    // Choosing a preset changes the allowance but leaves 500 in the box, where the next press on
    // the custom option can pick it up.
    QTest::mouseClick(o->opt120, Qt::LeftButton);
    QCOMPARE(int(main.quotafon), 120);
    QCOMPARE(o->txtQuotafon->text(), QStringLiteral("500"));
    QTest::mousePress(o->optBenDef, Qt::RightButton);
    QCOMPARE(int(main.quotafon), 500);
    QTest::mouseRelease(o->optBenDef, Qt::RightButton);
    // The release adds nothing: the preset 120 is still the selected option while the allowance is
    // 500. A click with the right button does not select an option.
    QVERIFY(o->opt120->isChecked());
    QVERIFY(!o->optBenDef->isChecked());
    QCOMPARE(int(main.quotafon), 500);

    // The press comes before the selection, and a click on an option that is
    // selected already runs its step again.
    QTest::mouseClick(o->opt120, Qt::LeftButton);
    QCOMPARE(int(main.quotafon), 120);
    QTest::mousePress(o->optBenDef, Qt::LeftButton);
    QCOMPARE(int(main.quotafon), 500);
    QVERIFY(!o->optBenDef->isChecked());
    QTest::mouseRelease(o->optBenDef, Qt::LeftButton);
    QVERIFY(o->optBenDef->isChecked());
    QCOMPARE(m_tones, 0);
}

// Keys select an option without a mouse press, so the custom option must not take the 500 waiting
// in the box. That number is typed first so that a wrongly run step would show.
void tst_options::keyboardSelectionRunsNoPressStep()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    QTest::keyClicks(o->txtQuotafon, QStringLiteral("500"));
    o->opt360->setFocus();
    QTest::keyClick(o->opt360, Qt::Key_Space);
    QCOMPARE(int(main.quotafon), 360);
    QVERIFY(o->opt360->isChecked());

    // Arrow key.
    QTest::keyClick(o->opt360, Qt::Key_Down);
    QVERIFY(o->optBenDef->isChecked());
    QCOMPARE(int(main.quotafon), 360);
    // Back up with the arrow key: a preset's step runs.
    QTest::keyClick(o->optBenDef, Qt::Key_Up);
    QVERIFY(o->opt360->isChecked());
    QCOMPARE(int(main.quotafon), 360);
    QTest::keyClick(o->opt360, Qt::Key_Up);
    QVERIFY(o->opt240->isChecked());
    QCOMPARE(int(main.quotafon), 240);

    // Access key.
    QTest::keyClick(o, Qt::Key_F, Qt::AltModifier);
    // A Qt button answers its access key with an animated press whose click follows a moment
    // later, so the result is waited for and not read at once.
    QTRY_VERIFY(o->optBenDef->isChecked());
    QCOMPARE(int(main.quotafon), 240);
    QTest::keyClick(o, Qt::Key_1, Qt::AltModifier);
    QTRY_VERIFY(o->opt120->isChecked());
    QCOMPARE(int(main.quotafon), 120);
}

void tst_options::accessibleToggleRunsTheStep_data()
{
    // The toggle action of an assistive technology, after the clicks in "before".
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("quotafon");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("disabled");
    QTest::newRow("quotafon 240") << QStringList() << "opt240" << 240 << "General/Tarif" << "240" << QStringList();
    QTest::newRow("quotafon 360") << QStringList() << "opt360" << 360 << "General/Tarif" << "360" << QStringList();
    // An option that is selected already cannot be toggled off within its group, so this row first
    // moves the selection to opt360.
    QTest::newRow("quotafon 120 after 360") << QStringList{"opt360"} << "opt120" << 120 << "General/Tarif" << "120"
                                            << QStringList();
    // As the keyboard: selecting the custom option takes no number.
    QTest::newRow("custom option after 500 and 120") << QStringList{"500", "opt120"} << "optBenDef" << 120
                                                     << "General/Tarif" << "120" << QStringList();
    // The switch starts out checked, so toggling turns it off: "0" is stored and the list with its
    // two buttons must be disabled. The allowance stays at its default of 120.
    QTest::newRow("Beginnend mit") << QStringList() << "chkBegin" << 120 << "Ignore/BeginIgnore" << "0"
                                   << QStringList{"lstIgnore", "cmdAdd", "cmdDel"};
    QTest::newRow("Telefonnummern kürzer als") << QStringList() << "chkShorter" << 120 << "Ignore/Shorter" << "0"
                                               << QStringList{"txtShorter"};
    QTest::newRow("Gespräche mit 0 Einheiten") << QStringList() << "chkNoEinh" << 120 << "Ignore/NoEinh" << "0"
                                               << QStringList();
}

// The toggle action reaches the button without any mouse or key event. Whatever a click changes
// must therefore depend on the button's state and not on input events.
void tst_options::accessibleToggleRunsTheStep()
{
    QFETCH(QStringList, before);
    QFETCH(QString, control);
    QFETCH(int, quotafon);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QStringList, disabled);
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    const QHash<QString, QWidget *> controls{
        {"opt120", o->opt120},   {"opt240", o->opt240},         {"opt360", o->opt360},       {"optBenDef", o->optBenDef},
        {"chkBegin", o->chkBegin}, {"chkShorter", o->chkShorter}, {"chkNoEinh", o->chkNoEinh}, {"lstIgnore", o->lstIgnore},
        {"cmdAdd", o->cmdAdd},   {"cmdDel", o->cmdDel},         {"txtShorter", o->txtShorter}};
    for (const QString &step : before) {
        // Option buttons and check boxes react only on their indicator and caption, not on empty
        // space to the right. A point 8 pixels from the left edge hits them however short the
        // caption is.
        if (controls.contains(step))
            QTest::mouseClick(controls[step], Qt::LeftButton, {}, QPoint(8, controls[step]->height() / 2));
        else
            QTest::keyClicks(o->txtQuotafon, step);
    }

    auto *button = qobject_cast<QAbstractButton *>(controls[control]);
    const bool wasChecked = button->isChecked();
    // Qt keeps the interface in its own cache, so it is not deleted here.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
    QVERIFY(a && a->actionInterface());
    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(button->isChecked(), !wasChecked);

    QCOMPARE(int(main.quotafon), quotafon);
    for (const QString &name : disabled)
        QVERIFY2(!controls[name]->isEnabled(), qPrintable(name));
    o->cmdOK->click();
    // "General/Tarif" splits into the section "General" and the key "Tarif".
    const QStringList sectionKey = key.split(QLatin1Char('/'));
    QCOMPARE(ReadSetting(AppName, sectionKey[0], sectionKey[1], QStringLiteral("absent")), stored);
    QCOMPARE(m_tones, 0);
}

// Changes take effect in the window and in main.quotafon at once; only OK writes them. Cancel
// hides the window and undoes nothing, so the changed values stay in use until the settings are
// loaded again.
void tst_options::cancelKeepsChangesUnsaved()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->opt360->click();
    o->chkNoEinh->click();
    o->cmdCancel->click();
    QVERIFY(!o->isVisible());
    // The same object is kept, unlike after a close from the title bar, which
    // titleBarCloseDiscardsWindow() covers.
    QCOMPARE(main.Options(), o);
    QCOMPARE(int(main.quotafon), 360);
    QCOMPARE(o->chkNoEinh->Value(), 0);
    QCOMPARE(storedTarif(), QStringLiteral("absent"));

    // Escape is Cancel.
    showOptions(o);
    o->opt240->click();
    QTest::keyClick(o, Qt::Key_Escape);
    QVERIFY(!o->isVisible());
    QCOMPARE(main.Options(), o);
    QCOMPARE(int(main.quotafon), 240);

    // The next opening loads the stored tariff.
    main.LoadSettings();
    // Neither Cancel nor Escape wrote anything, so loading falls back to the defaults: 120 for the
    // tariff and a checked chkNoEinh.
    QCOMPARE(int(main.quotafon), 120);
    QVERIFY(o->opt120->isChecked());
    QCOMPARE(o->chkNoEinh->Value(), 1);
    QVERIFY(m_messages.isEmpty());
}

void tst_options::okSaves_data()
{
    QTest::addColumn<int>("flOpen");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("no period open") << 0 << QStringList();
    QTest::newRow("period open") << -1
                                 << QStringList{QStringLiteral("Hinweis|64|Ihre Änderungen werden erst beim nächsten "
                                                               "Importvorgang übernommen (ggf. Abrechnungszeitraum "
                                                               "schließen und neu importieren).")};
}

// OK shows the hint first if a period is open, then writes, then hides the window and keeps it for
// the next opening.
void tst_options::okSaves()
{
    QFETCH(int, flOpen);
    QFETCH(QStringList, messages);
    frmMain main;
    main.flOpen = qint16(flOpen);
    frmOptions *o = main.Options();
    showOptions(o);
    o->opt360->click();
    // The store is still untouched while the message is shown.
    SetMsgBoxResponder([this](const QString &prompt, int style, const QString &title) {
        m_messages << QStringLiteral("%1|%2|%3").arg(title).arg(style).arg(prompt);
        // Logs what the store holds while the box is up, so a single box adds two entries: its
        // text and the stored tariff.
        m_messages << storedTarif();
        return int(vbOK);
    });
    o->cmdOK->click();
    // The second entry is expected only if there was a box; without an open period the log stays
    // empty.
    if (!messages.isEmpty())
        messages << QStringLiteral("absent");
    QCOMPARE(m_messages, messages);
    QCOMPARE(storedTarif(), QStringLiteral("360"));
    QVERIFY(!o->isVisible());
    QCOMPARE(main.Options(), o);
}

void tst_options::okWhenStoreCannotBeWritten()
{
    QF_SKIP_ON_WINDOWS("makes a folder where the INI store's file goes");
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->opt360->click();
    const QString iniPath = QfTest::settingsFolder() + QStringLiteral("/QuotaFon/QuotaFon.ini");
    QDir().mkpath(iniPath); // a folder where the file should be
    o->cmdOK->click();
    // Cleared away before the checks, so that a failed one cannot leave the folder behind for
    // later tests.
    QDir(iniPath).removeRecursively();
    // The reason and the file's path follow the message.
    QCOMPARE(m_messages, QStringList{QStringLiteral(
                             "Programmeinstellungen|16|Die Einstellungen konnten nicht gespeichert werden.\n\n"
                             "An der Stelle der Einstellungsdatei steht ein Ordner.\n\n")
                                     + iniPath});
    // After a failed save the window stays open with the changes in it, so the user can try again
    // or cancel.
    QVERIFY(o->isVisible());
    QCOMPARE(int(main.quotafon), 360);
}

void tst_options::okReportsAFailedSave_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full disk") << "full";
    QTest::newRow("another instance holds the lock") << "locked";
}

// Saves 240 successfully, then makes a save of 360 fail and checks three things: one message with
// the reason, a file that is unchanged byte for byte, and an OK that works once the fault has
// gone.
void tst_options::okReportsAFailedSave()
{
    QF_SKIP_ON_WINDOWS("fills the disk under the INI store and holds its lock file");
    QFETCH(QString, fault);
    const QString iniPath = QfTest::settingsFolder() + QStringLiteral("/QuotaFon/QuotaFon.ini");
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->opt240->click();
    o->cmdOK->click();
    QFile ini(iniPath);
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray before = ini.readAll();
    ini.close();

    showOptions(o);
    o->opt360->click();
    // Makes the new file much larger than the old one: 200 entries of 11 digits need at least 2200
    // bytes, far beyond the 64 spare bytes the size limit leaves.
    o->lstIgnore->addItems(QStringList(200, QStringLiteral("01901234567")));
    {
        // Both are released at the end of this block, before the file is read again and OK is
        // tried once more.
        std::unique_ptr<QfTest::FileSizeLimit> limit;
        std::unique_ptr<QfTest::ForeignLock> lock;
        if (fault == QLatin1String("full")) {
            limit = std::make_unique<QfTest::FileSizeLimit>(before.size() + 64);
            QVERIFY(limit->active());
        } else {
            lock = std::make_unique<QfTest::ForeignLock>(iniPath + QStringLiteral(".lock"), true);
            QVERIFY(lock->made());
        }
        o->cmdOK->click();
    }
    QCOMPARE(m_messages.size(), 1);
    // For the lock only the end of the sentence is compared. The path named there is that of the
    // lock file and not that of the settings file.
    const QString reason = fault == QLatin1String("full")
                             ? QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.\n\n") + iniPath
                             : QStringLiteral("speichert gerade die Einstellungen.\n\n") + iniPath
                                   + QStringLiteral(".lock");
    QVERIFY2(m_messages[0].startsWith(QStringLiteral(
                 "Programmeinstellungen|16|Die Einstellungen konnten nicht gespeichert werden.\n\n")),
             qPrintable(m_messages[0]));
    QVERIFY2(m_messages[0].endsWith(reason), qPrintable(m_messages[0]));
    QVERIFY(o->isVisible());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // A failed save must leave the earlier settings whole, neither cut short nor partly replaced.
    QCOMPARE(ini.readAll(), before);
    ini.close();
    QCOMPARE(storedTarif(), QStringLiteral("240"));

    // Once the fault is gone, OK saves.
    o->cmdOK->click();
    QVERIFY(!o->isVisible());
    QCOMPARE(storedTarif(), QStringLiteral("360"));
}

// The "-" button removes the selected entry and does nothing without a selection, which is why a
// second click in a row removes nothing more.
void tst_options::removeEntry()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->lstIgnore->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    o->cmdDel->click();
    QCOMPARE(listEntries(*o), (QStringList{"a", "b", "c"}));

    // A list receives its mouse events in the viewport, and visualItemRect() gives coordinates in
    // that viewport, so the click has to go there and not to the list itself.
    QTest::mouseClick(o->lstIgnore->viewport(), Qt::LeftButton, {},
                      o->lstIgnore->visualItemRect(o->lstIgnore->item(1)).center());
    QVERIFY(o->lstIgnore->item(1)->isSelected());
    QTest::mouseClick(o->cmdDel, Qt::LeftButton);
    QCOMPARE(listEntries(*o), (QStringList{"a", "c"}));
    // Nothing is selected after a removal.
    o->cmdDel->click();
    QCOMPARE(listEntries(*o), (QStringList{"a", "c"}));

    o->lstIgnore->setCurrentRow(1);
    o->cmdDel->click();
    QCOMPARE(listEntries(*o), QStringList{"a"});
}

namespace {

// Where the list shows each entry, and how far it scrolls.
struct ListGeometry
{
    // Relative to the viewport, so the values shift with scrolling; compare only measurements
    // taken at the same scroll position.
    QList<QRect> rects;
    int horizontal = 0;
    int vertical = 0;
    bool operator==(const ListGeometry &) const = default;
};

ListGeometry geometryOf(QListWidget *list)
{
    // Qt may put off the layout until later. Forcing it here makes the rectangles and the scroll
    // ranges match the current entries.
    list->doItemsLayout();
    ListGeometry g;
    for (int row = 0; row < list->count(); ++row)
        g.rects << list->visualItemRect(list->item(row));
    g.horizontal = list->horizontalScrollBar()->maximum();
    g.vertical = list->verticalScrollBar()->maximum();
    return g;
}

// Distinct entries of equal length, counting up from "0190000"; 3000 of them end at "0192999".
QStringList prefixes(int count)
{
    QStringList list;
    for (int k = 0; k < count; ++k)
        list << QStringLiteral("0%1").arg(190000 + k);
    return list;
}

} // namespace

// However long the list, each entry is shown at the height and the width of
// its own text, and the list scrolls sideways as far as its widest entry
// needs: as a list whose every entry is measured on its own.
void tst_options::listShowsEachEntryAsItsOwn_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("added");
    const QString wide(60, QLatin1Char('1'));
    // The first row has entries of different lengths; the later ones add what a single shared size
    // would get wrong, such as an entry much wider than the box, one with two lines or one without
    // text.
    QTest::newRow("prefixes") << QStringList{"0190", "0180", "0137", "01805", "0900123"} << QStringList();
    QTest::newRow("many prefixes") << prefixes(3000) << QStringList();
    QTest::newRow("one wider than the box") << QStringList{"0190", wide, "0180"} << QStringList();
    QTest::newRow("many, one wider than the box")
        << prefixes(500) + QStringList{wide} + prefixes(500) << QStringList();
    QTest::newRow("a line break") << QStringList{"0190", "01\n90", "0180"} << QStringList();
    QTest::newRow("an empty entry") << QStringList{"0190", "", "0180"} << QStringList();
    QTest::newRow("other characters") << QStringList{"0190", QStringLiteral("Ärger \u260E"), "0180"}
                                      << QStringList();
    QTest::newRow("blanks") << QStringList{" 0171 ", "0172"} << QStringList();
    // These entries come in after the list was loaded, so the sizes must be right after a later
    // addition as well.
    QTest::newRow("added: a prefix") << prefixes(100) << QStringList{"0171"};
    QTest::newRow("added: a number wider than the box") << prefixes(100) << QStringList{QString(40, '9'), "0171"};
}

// Measures the list as the window set it up, then once more with uniform sizes turned off, and
// expects no difference. The second measurement is Qt's own for each entry, so no pixel values
// depend on the font.
void tst_options::listShowsEachEntryAsItsOwn()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, added);
    // Entries are stored in the section "Ignore" under "0", "1", "2" and so on, in list order.
    ChangeSettings(AppName, [&](SettingsChange &change) {
        for (int k = 0; k < stored.size(); ++k)
            change.Write(QStringLiteral("Ignore"), QString::number(k), stored[k]);
    });
    frmMain main;
    frmOptions *o = main.Options();
    main.LoadSettings();
    showOptions(o);
    for (const QString &entry : added)
        o->lstIgnore->addItem(entry);
    // Also shows that the empty entry, the line break and the outer blanks come back from the
    // store unchanged.
    QCOMPARE(listEntries(*o), stored + added);
    const ListGeometry shown = geometryOf(o->lstIgnore);

    o->lstIgnore->setUniformItemSizes(false);
    const ListGeometry eachOnItsOwn = geometryOf(o->lstIgnore);
    QCOMPARE(shown.horizontal, eachOnItsOwn.horizontal);
    QCOMPARE(shown.vertical, eachOnItsOwn.vertical);
    // Compared row by row so that the log names the first row that differs.
    for (int row = 0; row < shown.rects.size(); ++row)
        QVERIFY2(shown.rects[row] == eachOnItsOwn.rects[row], qPrintable(QString::number(row)));
}

// Each load empties the list and fills it anew from the store, whether the
// store changed or not: the stored entries, none selected, none current. The
// hidden list keeps the place it was scrolled to, as far as the new entries reach.
void tst_options::loadRefillsTheList_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("storedNext");
    QTest::addColumn<QStringList>("added");
    const QStringList many = prefixes(300);
    const QString wide(60, QLatin1Char('1'));
    QTest::newRow("store unchanged") << many << many << QStringList();
    QTest::newRow("store unchanged, an entry added") << many << many << QStringList{"0171"};
    // Among "0190000" to "0190299" only the first entry contains the searched text, so exactly one
    // entry changes and the length of the list stays the same. The copy is needed because
    // replaceInStrings() changes the list it is called on.
    QTest::newRow("an entry changed") << many << QStringList(many).replaceInStrings("0190000", "0171") << QStringList();
    QTest::newRow("unchanged, one wider than the box") << many + QStringList{wide} << many + QStringList{wide}
                                                       << QStringList();
}

void tst_options::loadRefillsTheList()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, storedNext);
    QFETCH(QStringList, added);
    // Writes the keys from "0" upwards and removes none. Entries for the second load must
    // therefore be at least as many as for the first, or old ones would remain in the store.
    const auto store = [](const QStringList &entries) {
        ChangeSettings(AppName, [&](SettingsChange &change) {
            for (int k = 0; k < entries.size(); ++k)
                change.Write(QStringLiteral("Ignore"), QString::number(k), entries[k]);
        });
    };
    store(stored);
    frmMain main;
    // Making the window loads the stored entries, so the list is filled here without a call to
    // LoadSettings().
    frmOptions *o = main.Options();
    showOptions(o);
    QListWidget *list = o->lstIgnore;
    for (const QString &entry : added)
        list->addItem(entry);
    // Gives the list a selected and current row, so that the load has something to clear.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(list->currentRow(), 2);
    list->scrollToBottom();
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const int vertical = list->verticalScrollBar()->value();
    const int horizontal = list->horizontalScrollBar()->value();
    // Without a scrolled list the later comparison of positions would prove nothing.
    QVERIFY(vertical > 0);
    o->hide();

    store(storedNext);
    main.LoadSettings();
    QCOMPARE(listEntries(*o), storedNext);
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(list->selectedItems().isEmpty());
    showOptions(o);
    // Called for the layout it forces; the result is not needed. The scroll ranges are up to date
    // only afterwards.
    geometryOf(list);
    // In the row with an added entry the reloaded list is one entry shorter, so the old position
    // may lie beyond the new end and is then cut to the new maximum.
    QCOMPARE(list->verticalScrollBar()->value(), std::min(vertical, list->verticalScrollBar()->maximum()));
    QCOMPARE(list->horizontalScrollBar()->value(), std::min(horizontal, list->horizontalScrollBar()->maximum()));
    // "-" removes nothing.
    o->cmdDel->click();
    QCOMPARE(listEntries(*o), storedNext);
}

void tst_options::switchesEnableTheirControls()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    QTest::mouseClick(o->chkBegin, Qt::LeftButton);
    QCOMPARE(o->chkBegin->Value(), 0);
    QVERIFY(!o->lstIgnore->isEnabled());
    QVERIFY(!o->cmdAdd->isEnabled());
    QVERIFY(!o->cmdDel->isEnabled());
    QTest::mouseClick(o->chkBegin, Qt::LeftButton);
    QCOMPARE(o->chkBegin->Value(), 1);
    QVERIFY(o->lstIgnore->isEnabled());
    QVERIFY(o->cmdAdd->isEnabled());
    QVERIFY(o->cmdDel->isEnabled());

    QTest::mouseClick(o->chkShorter, Qt::LeftButton);
    QCOMPARE(o->chkShorter->Value(), 0);
    QVERIFY(!o->txtShorter->isEnabled());
    QTest::mouseClick(o->chkShorter, Qt::LeftButton);
    QCOMPARE(o->chkShorter->Value(), 1);
    QVERIFY(o->txtShorter->isEnabled());

    // Greyed: the list keeps its state, the digit count is enabled.
    QTest::mouseClick(o->chkBegin, Qt::LeftButton);
    o->chkBegin->SetValue(2);
    QVERIFY(!o->lstIgnore->isEnabled());
    QCOMPARE(o->chkBegin->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(o->chkShorter, Qt::LeftButton);
    o->chkShorter->SetValue(2);
    QVERIFY(o->txtShorter->isEnabled());
    // A click of the user leaves the greyed state for checked.
    QTest::mouseClick(o->chkBegin, Qt::LeftButton);
    QCOMPARE(o->chkBegin->Value(), 1);
    QVERIFY(o->lstIgnore->isEnabled());
}

// The menu command loads the settings before it shows the window. The unsaved 360 must therefore
// give way to the stored 500, which matches no preset and so selects the custom option and fills
// its box.
void tst_options::menuReloadsAndShowsModally()
{
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("500"));
    frmMain main;
    frmOptions *o = main.Options();
    o->opt360->click();
    QCOMPARE(int(main.quotafon), 360);

    // A failed check inside the responder leaves only the responder, and one that is never called
    // checks nothing; the count proves that it was called exactly once.
    int shown = 0;
    SetModalResponder([&](QWidget *w) {
        ++shown;
        QCOMPARE(w, static_cast<QWidget *>(o));
        QCOMPARE(w->parentWidget(), &main);
        QVERIFY(w->isVisible());
        QCOMPARE(int(main.quotafon), 500);
        QVERIFY(o->optBenDef->isChecked());
        QCOMPARE(o->txtQuotafon->text(), QStringLiteral("500"));
        o->cmdCancel->click();
    });
    main.mnuSettings_Click();
    QCOMPARE(shown, 1);
    QVERIFY(!o->isVisible());
}

// Closing from the title bar throws the window away together with its unsaved changes. The rules
// for the import live in that window, so the next use of them has to build a new one from the
// store.
void tst_options::titleBarCloseDiscardsWindow()
{
    WriteSetting(AppName, QStringLiteral("General"), QStringLiteral("Tarif"), QStringLiteral("240"));
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0"), QStringLiteral("0171"));
    WriteSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("Outside"), QStringLiteral("0"));
    frmMain main;
    // The guarded pointer turns null when the window is deleted, which the test uses further down
    // to see the deletion.
    QPointer<frmOptions> old = main.Options();
    showOptions(old);
    old->opt360->click();
    old->lstIgnore->clear();
    old->lstIgnore->addItem(QStringLiteral("0800"));
    old->chkNoEinh->click();

    // A call to 0171 with units, as a call line has it.
    QByteArray line(112, ' ');
    line.replace(0, 11, "          1");
    line.replace(12, 8, "01712345");
    line.replace(44, 8, "15.10.04");
    line.replace(58, 8, "12:00:00");
    // Three units, so the switch for calls with 0 units cannot be the reason when this call is
    // ignored later.
    line.replace(75, 5, "    3");
    line.replace(83, 8, "02:00,00");
    main.Zeile = line;
    // The unsaved list in the window counts: it holds only "0800", and 01712345 does not begin
    // with that.
    QCOMPARE(int(main.Ignorieren(line)), 0);

    old->close();
    // The window no longer counts as existing as soon as it is closed, although the object itself
    // is deleted later.
    QVERIFY(!main.OptionsExists());
    QCOMPARE(int(main.quotafon), 360); // until the next access

    // The import's next look at the rules makes the window afresh from the store.
    QCOMPARE(int(main.Ignorieren(line)), -1);
    QVERIFY(main.OptionsExists());
    frmOptions *fresh = main.Options();
    // The old window has not been deleted yet, so its address cannot have been used again and
    // different pointers really mean different windows.
    QVERIFY(fresh != old.data());
    QVERIFY(main.OptionsExists());
    QVERIFY(!fresh->isVisible());
    QCOMPARE(int(main.quotafon), 240);
    QVERIFY(fresh->opt240->isChecked());
    QCOMPARE(listEntries(*fresh), QStringList{"0171"});
    QCOMPARE(fresh->chkNoEinh->Value(), 1);
    // Deferred deletions normally wait for the event loop; sending them here makes the check for
    // the deleted window reliable.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(old.isNull());

    // Closed while shown from the menu: the menu command returns, and the
    // next opening shows a fresh window.
    QList<QWidget *> shown;
    SetModalResponder([&](QWidget *w) {
        shown << w;
        // The first opening is closed as from the title bar, the second is cancelled, so only the
        // second window survives its menu command.
        if (shown.size() == 1)
            w->close();
        else
            qobject_cast<frmOptions *>(w)->cmdCancel->click();
    });
    main.mnuSettings_Click();
    QVERIFY(!main.OptionsExists());
    main.mnuSettings_Click();
    QCOMPARE(shown.size(), 2);
    QVERIFY(main.OptionsExists());
    // Only the second pointer is looked at; the first window has been discarded and may be gone.
    QCOMPARE(static_cast<QWidget *>(main.Options()), shown[1]);
    QVERIFY(m_messages.isEmpty());
}

void tst_options::realModalLoopsEnd()
{
    // Without a responder: the real modal loops, driven from timers. A second
    // timer hides whatever is left, so a fault fails the test instead of hanging it.
    frmMain main;
    // Has to be called before the command that opens the window, because that command returns only
    // when the window closes; the step then runs inside its modal loop. With main as context
    // object, timers still waiting are dropped when main is destroyed.
    auto later = [&main](std::function<void()> step) {
        QTimer::singleShot(0, &main, step);
        QTimer::singleShot(5000, &main, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->hide();
        });
    };
    QPointer<frmOptions> o = main.Options();

    bool ran = false;
    later([&] {
        ran = true;
        QVERIFY(o->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(o));
        // "+" opens the add-prefix dialog modally inside this one.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<frmAddIgnore *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            QCOMPARE(dlg->parentWidget(), static_cast<QWidget *>(o));
            dlg->txtAddIgnore->setText(QStringLiteral("0171"));
            dlg->cmdOK->click();
        });
        o->cmdAdd->click();
        // Reached only after the inner loop has ended, so the entry is in the list and the options
        // window is the active modal window again.
        QCOMPARE(o->lstIgnore->count(), 1);
        QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(o));
        o->cmdOK->click();
    });
    main.mnuSettings_Click();
    QVERIFY(ran);
    QVERIFY(!o->isVisible());
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("0")), QStringLiteral("0171"));

    // Escape must end the real loop and keep the window.
    later([&] { QTest::keyClick(o, Qt::Key_Escape); });
    main.mnuSettings_Click();
    QVERIFY(!o->isVisible());
    QVERIFY(main.OptionsExists());

    // Closing must end the loop as well, but discards the window, which is then deleted as soon as
    // deferred deletions are sent.
    later([&] { o->close(); });
    main.mnuSettings_Click();
    QVERIFY(!main.OptionsExists());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(o.isNull());
}

void tst_options::addPrefixLook()
{
    frmMain main;
    // Built on the stack and declared after main, so it is destroyed first. The other way round,
    // its parent window would delete it as a child.
    frmAddIgnore dlg(*main.Options());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Nummer hinzufügen"));
    QCOMPARE(dlg.parentWidget(), static_cast<QWidget *>(main.Options()));
    const Qt::WindowFlags flags = dlg.windowFlags();
    // With the customize flag the title bar has only what is asked for: a title and no buttons.
    // The dialog offers no close button, so it is left by OK, Cancel or the keyboard.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(dlg.geometry(), TwipsRect(2760, 3750, 5085, 1110));
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    comparePlaces({
        {dlg.Label1, &dlg, 120, 120, 3375, 495},
        {dlg.txtAddIgnore, &dlg, 120, 600, 3375, 340},
        {dlg.cmdOK, &dlg, 3720, 120, 1215, 375},
        {dlg.cmdCancel, &dlg, 3720, 600, 1215, 375},
    });
    QCOMPARE(dlg.Label1->text(), QStringLiteral("Bitte geben Sie den Beginn der zu ignorierenden Nummer ein:"));
    QCOMPARE(dlg.Label1->buddy(), dlg.txtAddIgnore);
    QCOMPARE(dlg.txtAddIgnore->text(), QString());
    QCOMPARE(dlg.txtAddIgnore->toolTip(), QStringLiteral("Alle Nummern, die wie die hier eingegebene beginnen, "
                                                         "werden in Zukunft bei der Auswertung ignoriert."));
    QCOMPARE(dlg.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(dlg.cmdCancel->text(), QStringLiteral("Abbrechen"));
    QVERIFY(dlg.cmdOK->isDefault());
    QCOMPARE(dlg.txtAddIgnore->nextInFocusChain(), dlg.cmdOK);
    QCOMPARE(dlg.cmdOK->nextInFocusChain(), dlg.cmdCancel);

    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Measured again because a window manager may move or resize a window when it appears; the
    // place set before must hold.
    QCOMPARE(dlg.geometry(), TwipsRect(2760, 3750, 5085, 1110));
}

void tst_options::addButtonOpensDialogOwnedByOptions()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    o->lstIgnore->addItem(QStringLiteral("0171"));
    // Guarded pointers, so that the test can see that each dialog was deleted after it was closed.
    QList<QPointer<QWidget>> opened;
    SetModalResponder([&](QWidget *w) {
        opened << w;
        auto *dlg = qobject_cast<frmAddIgnore *>(w);
        QVERIFY(dlg);
        QCOMPARE(dlg->parentWidget(), static_cast<QWidget *>(o));
        QVERIFY(dlg->isVisible());
        // Each opening starts with an empty box.
        QCOMPARE(dlg->txtAddIgnore->text(), QString());
        QTest::keyClicks(dlg->txtAddIgnore, QStringLiteral("0172"));
        dlg->cmdOK->click();
        QVERIFY(!dlg->isVisible());
    });
    QTest::mouseClick(o->cmdAdd, Qt::LeftButton);
    QTest::mouseClick(o->cmdAdd, Qt::LeftButton);
    QCOMPARE(opened.size(), 2);
    // The same number is added twice: the dialog does not drop duplicates.
    QCOMPARE(listEntries(*o), (QStringList{"0171", "0172", "0172"}));
    // Closing discards it.
    QVERIFY(opened[0].isNull() && opened[1].isNull());
    // The entry is part of the options state at once, and stored by OK only.
    QCOMPARE(ReadSetting(AppName, QStringLiteral("Ignore"), QStringLiteral("1"), QStringLiteral("absent")),
             QStringLiteral("absent"));
    o->cmdCancel->click();
    main.LoadSettings();
    // "0171" is gone as well, because it was put into the list by the test and never stored.
    QCOMPARE(listEntries(*o), QStringList());
}

void tst_options::addPrefix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("list"); // afterwards, from a list holding "0171"
    QTest::addColumn<bool>("complaint");
    const QString first = QStringLiteral("0171");
    QTest::newRow("0171") << "0171" << QStringList{first, "0171"} << false;
    QTest::newRow("other number") << "0800" << QStringList{first, "0800"} << false;
    // Outer blanks are accepted and kept in the entry; blanks alone count as no input.
    QTest::newRow("blanks kept") << "  0172 " << QStringList{first, "  0172 "} << false;
    // The check accepts what reads as a number with a decimal comma, so "1,5" and "-5" pass while
    // the two commas in "0,1,7" do not.
    QTest::newRow("German decimal") << "1,5" << QStringList{first, "1,5"} << false;
    QTest::newRow("sign") << "-5" << QStringList{first, "-5"} << false;
    // Without input OK closes the dialog, adds nothing and does not complain.
    QTest::newRow("empty") << "" << QStringList{first} << false;
    QTest::newRow("blanks only") << "   " << QStringList{first} << false;
    QTest::newRow("01a") << "01a" << QStringList{first} << true;
    QTest::newRow("letters") << "abc" << QStringList{first} << true;
    QTest::newRow("two commas") << "0,1,7" << QStringList{first} << true;
}

void tst_options::addPrefix()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, list);
    QFETCH(bool, complaint);
    frmMain main;
    frmOptions *o = main.Options();
    o->lstIgnore->addItem(QStringLiteral("0171"));
    showOptions(o);
    // Set in the last line of the responder, so it stays false if the responder is not called or
    // if one of its checks fails and leaves it early.
    bool checked = false;
    SetModalResponder([&](QWidget *w) {
        auto *dlg = qobject_cast<frmAddIgnore *>(w);
        QVERIFY(dlg);
        QTest::keyClicks(dlg->txtAddIgnore, typed);
        dlg->cmdOK->click();
        // A complaint keeps the dialog open; accepted or empty input closes it.
        QCOMPARE(dlg->isVisible(), complaint);
        if (complaint) {
            QCOMPARE(dlg->txtAddIgnore->text(), frmAddIgnore::ComplaintText);
            // The whole complaint is selected, so the next key typed replaces it.
            QCOMPARE(dlg->txtAddIgnore->selectedText(), frmAddIgnore::ComplaintText);
            QCOMPARE(frmAddIgnore::ComplaintText, QStringLiteral("Bitte nur Ziffern eingeben!"));
            // The half second is a timer: the dialog answers meanwhile.
            auto *timer = dlg->findChild<QTimer *>();
            QVERIFY(timer && timer->isActive());
            QSignalSpy spy(timer, &QTimer::timeout);
            // Waits for the dialog's own timer to fire, with five seconds as the upper bound.
            // Afterwards the box is empty and ready for new input.
            QVERIFY(spy.wait(5000));
            QCOMPARE(dlg->txtAddIgnore->text(), QString());
            QVERIFY(dlg->isVisible());
            QCOMPARE(listEntries(*o), list);
            // The dialog is still open after the complaint, so the responder has to close it
            // itself.
            dlg->cmdCancel->click();
            QVERIFY(!dlg->isVisible());
        }
        checked = true;
    });
    o->cmdAdd->click();
    QVERIFY(checked);
    QCOMPARE(listEntries(*o), list);
}

// Closing has to stop the timer that empties the box; otherwise it would fire on a dialog that is
// already closed.
void tst_options::complaintNotTouchedAfterClose()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    QPointer<frmAddIgnore> kept;
    SetModalResponder([&](QWidget *w) {
        kept = qobject_cast<frmAddIgnore *>(w);
        QTest::keyClicks(kept->txtAddIgnore, QStringLiteral("01a"));
        kept->cmdOK->click();
        // Closed during the half second: the box is left alone.
        kept->cmdCancel->click();
        QVERIFY(!kept->isVisible());
        QVERIFY(!kept->findChild<QTimer *>()->isActive());
        // Longer than the half second of the complaint, so a timer that was still running would
        // have emptied the box by now.
        QTest::qWait(700);
        QCOMPARE(kept->txtAddIgnore->text(), frmAddIgnore::ComplaintText);
    });
    o->cmdAdd->click();
    // The dialog is deleted once the "+" command has returned, not while the responder still uses
    // it.
    QVERIFY(kept.isNull());
    QTest::qWait(700); // nothing is left to fire
    QCOMPARE(listEntries(*o), QStringList());

    // A second OK during the complaint complains again.
    SetModalResponder([&](QWidget *w) {
        auto *dlg = qobject_cast<frmAddIgnore *>(w);
        QTest::keyClicks(dlg->txtAddIgnore, QStringLiteral("x"));
        dlg->cmdOK->click();
        // The box now holds the complaint, which is itself no number, so OK refuses it like any
        // other text and the box still gets emptied when the timer fires.
        dlg->cmdOK->click();
        QCOMPARE(dlg->txtAddIgnore->text(), frmAddIgnore::ComplaintText);
        QSignalSpy spy(dlg->findChild<QTimer *>(), &QTimer::timeout);
        QVERIFY(spy.wait(5000));
        QCOMPARE(dlg->txtAddIgnore->text(), QString());
        QTest::keyClicks(dlg->txtAddIgnore, QStringLiteral("0171"));
        dlg->cmdOK->click();
    });
    o->cmdAdd->click();
    QCOMPARE(listEntries(*o), QStringList{"0171"});
}

// Return must act as OK and Escape as Cancel while the cursor is in the text box.
void tst_options::addPrefixKeys()
{
    frmMain main;
    frmOptions *o = main.Options();
    showOptions(o);
    SetModalResponder([&](QWidget *w) {
        auto *dlg = qobject_cast<frmAddIgnore *>(w);
        // Focus and keys behave as for a user only in an active window, so the dialog is activated
        // and waited for before the first key.
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        dlg->txtAddIgnore->setFocus();
        QTest::keyClicks(dlg->txtAddIgnore, QStringLiteral("0190"));
        QTest::keyClick(dlg->txtAddIgnore, Qt::Key_Return);
        QVERIFY(!dlg->isVisible());
    });
    o->cmdAdd->click();
    SetModalResponder([&](QWidget *w) {
        auto *dlg = qobject_cast<frmAddIgnore *>(w);
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        dlg->txtAddIgnore->setFocus();
        QTest::keyClicks(dlg->txtAddIgnore, QStringLiteral("0800"));
        QTest::keyClick(dlg->txtAddIgnore, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
    });
    o->cmdAdd->click();
    // "0190" was confirmed with Return; "0800" was dropped by Escape.
    QCOMPARE(listEntries(*o), QStringList{"0190"});
    // The keys must not reach the options window behind the dialog, where they would trigger its
    // OK or Cancel.
    QVERIFY(o->isVisible());
}

// The class with Q_OBJECT is defined in a .cpp file, so the code that moc generates for it has to
// be included at the end, after the class is known.
QF_TEST_MAIN(tst_options)
#include "tst_options.moc"
