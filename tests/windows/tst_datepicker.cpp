#include "qftest.h"

#include "app/frmMain.h"
#include "period/frmNeu.h"
#include "vb/datepicker.h"
#include "vb/modal.h"
#include "vb/text.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QLineEdit>

// Dates typed into the pickers as a person types them, key by key.

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Puts the focus into the picker with one of its parts selected, as a click on it does.
void selectPart(VbDatePicker *picker, QDateTimeEdit::Section section)
{
    QApplication::setActiveWindow(picker->window());
    picker->setFocus();
    picker->setCurrentSection(section);
    picker->setSelectedSection(section);
}

// Opens "Neu" from the menu and lets act() stand in for the person.
void openFromMenu(frmMain &main, const std::function<void(frmNeu *)> &act)
{
    SetModalResponder([act](QWidget *w) {
        auto *dlg = qobject_cast<frmNeu *>(w);
        QVERIFY(dlg);
        QApplication::setActiveWindow(dlg);
        QVERIFY(QTest::qWaitForWindowActive(dlg));
        act(dlg);
    });
    main.mnuNeu_Click();
    SetModalResponder({});
}

// The cases every picker is typed with: from 30.01.2027, today 30.01.2027, Enter at the end.
void typedDates()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("keypad");
    QTest::addColumn<QDate>("expected");
    const int day = QDateTimeEdit::DaySection;
    const int month = QDateTimeEdit::MonthSection;
    const int year = QDateTimeEdit::YearSection;
    QTest::newRow("15.10.2004") << "15.10.2004" << day << false << QDate(2004, 10, 15);
    QTest::newRow("30.01.2004") << "30.01.2004" << day << false << QDate(2004, 1, 30);
    QTest::newRow("1.10.2004") << "1.10.2004" << day << false << QDate(2004, 10, 1);
    QTest::newRow("15102004") << "15102004" << day << false << QDate(2004, 10, 15);
    QTest::newRow("01102004") << "01102004" << day << false << QDate(2004, 10, 1);
    QTest::newRow("15.10.04") << "15.10.04" << day << false << QDate(2004, 10, 15);
    QTest::newRow("1.1.04") << "1.1.04" << day << false << QDate(2004, 1, 1);
    QTest::newRow("151004") << "151004" << day << false << QDate(2004, 10, 15);
    QTest::newRow("15.10.50, last century") << "15.10.50" << day << false << QDate(1950, 10, 15);
    QTest::newRow("15.10.46, this century") << "15.10.46" << day << false << QDate(2046, 10, 15);
    // One digit of day or month that can have no second moves on by itself.
    QTest::newRow("4.10.2004") << "4.10.2004" << day << false << QDate(2004, 10, 4);
    QTest::newRow("15.2.2004") << "15.2.2004" << day << false << QDate(2004, 2, 15);
    QTest::newRow("4.2.2004") << "4.2.2004" << day << false << QDate(2004, 2, 4);
    QTest::newRow("3.1.2004") << "3.1.2004" << day << false << QDate(2004, 1, 3);
    QTest::newRow("31.12.1999") << "31.12.1999" << day << false << QDate(1999, 12, 31);
    // Other separators are taken as the dot.
    QTest::newRow("15,10,2004 on the keypad") << "15,10,2004" << day << true << QDate(2004, 10, 15);
    QTest::newRow("1,10,2004 on the keypad") << "1,10,2004" << day << true << QDate(2004, 10, 1);
    QTest::newRow("1,10,2004") << "1,10,2004" << day << false << QDate(2004, 10, 1);
    QTest::newRow("1/10/2004") << "1/10/2004" << day << false << QDate(2004, 10, 1);
    QTest::newRow("15/10/2004") << "15/10/2004" << day << false << QDate(2004, 10, 15);
    QTest::newRow("1-10-2004") << "1-10-2004" << day << false << QDate(2004, 10, 1);
    QTest::newRow("1 10 2004") << "1 10 2004" << day << false << QDate(2004, 10, 1);
    // Typing from another part than the day.
    QTest::newRow("month first: 10.2004") << "10.2004" << month << false << QDate(2004, 10, 30);
    QTest::newRow("month first: 5.2004") << "5.2004" << month << false << QDate(2004, 5, 30);
    QTest::newRow("month first: 5.04") << "5.04" << month << false << QDate(2004, 5, 30);
    QTest::newRow("year: 2004") << "2004" << year << false << QDate(2004, 1, 30);
    QTest::newRow("year: 04") << "04" << year << false << QDate(2004, 1, 30);
    QTest::newRow("year: 99") << "99" << year << false << QDate(1999, 1, 30);
}

// The same from 15.02.2027, whose month has no 30th.
void typedDatesFromFebruary()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("30.01.2004") << "30.01.2004" << QDate(2004, 1, 30);
    QTest::newRow("31.3.2004") << "31.3.2004" << QDate(2004, 3, 31);
    QTest::newRow("29.02.2004, leap year") << "29.02.2004" << QDate(2004, 2, 29);
    QTest::newRow("31.10.04") << "31.10.04" << QDate(2004, 10, 31);
    QTest::newRow("29.02.04, leap year") << "29.02.04" << QDate(2004, 2, 29);
    QTest::newRow("31.1.2004") << "31.1.2004" << QDate(2004, 1, 31);
    QTest::newRow("30012004") << "30012004" << QDate(2004, 1, 30);
    QTest::newRow("3.1.2004") << "3.1.2004" << QDate(2004, 1, 3);
    QTest::newRow("28.3.2004") << "28.3.2004" << QDate(2004, 3, 28);
    // A day alone that February has not: its last day, in sight.
    QTest::newRow("30 alone") << "30" << QDate(2027, 2, 28);
}

void typeDate(VbDatePicker *picker, const QString &keys, int section, bool keypad)
{
    selectPart(picker, QDateTimeEdit::Section(section));
    QTest::keyClicks(picker, keys, keypad ? Qt::KeypadModifier : Qt::NoModifier);
}

} // namespace

class tst_datepicker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typed_data();
    void typed();
    void typed_dayNotInTheMonthShown_data();
    void typed_dayNotInTheMonthShown();
    void typed_twoDigitYearTakenOnLeaving();
    void typed_secondSeparatorMovesOn();
    void typed_shiftedSeparator();
    void typed_backspaceRetypesThePart();
    void typed_thenStepped_staysInRange();

    void calendarKeys_data();
    void calendarKeys();

    void neuTyped_data();
    void neuTyped();
    void neuTyped_fromFebruary_data();
    void neuTyped_fromFebruary();
    void neuTyped_endPicker_data();
    void neuTyped_endPicker();
};

void tst_datepicker::init()
{
    SetTodayForTesting(QDate(2027, 1, 30));
}

void tst_datepicker::cleanup()
{
    SetModalResponder({});
    SetTodayForTesting(QDate());
    flushDeletes();
}

void tst_datepicker::typed_data()
{
    typedDates();
}

void tst_datepicker::typed()
{
    QFETCH(QString, keys);
    QFETCH(int, section);
    QFETCH(bool, keypad);
    QFETCH(QDate, expected);
    VbDatePicker picker;
    picker.SetValue(QDate(2027, 1, 30));
    int changes = 0;
    connect(&picker, &VbDatePicker::Change, this, [&] { ++changes; });
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    typeDate(&picker, keys, section, keypad);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), expected);
    QCOMPARE(picker.text(), DateToText(expected));
    QVERIFY(changes >= 1);
}

void tst_datepicker::typed_dayNotInTheMonthShown_data()
{
    typedDatesFromFebruary();
}

void tst_datepicker::typed_dayNotInTheMonthShown()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    VbDatePicker picker;
    picker.SetValue(QDate(2027, 2, 15));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    typeDate(&picker, keys, QDateTimeEdit::DaySection, false);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), expected);
    QCOMPARE(picker.text(), DateToText(expected));
}

// Without Enter: a two-digit year counts once the user goes on to another control.
void tst_datepicker::typed_twoDigitYearTakenOnLeaving()
{
    QWidget window;
    auto *picker = new VbDatePicker(&window);
    auto *next = new QLineEdit(&window);
    next->move(0, 40);
    picker->SetValue(QDate(2027, 1, 30));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    typeDate(picker, QStringLiteral("15.10.04"), QDateTimeEdit::DaySection, false);
    QTest::keyClick(picker, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(picker->Value(), QDate(2004, 10, 15));

    // Leaving by the mouse or in code: the focus leaves all the same.
    typeDate(picker, QStringLiteral("16.11.05"), QDateTimeEdit::DaySection, false);
    next->setFocus();
    QCOMPARE(picker->Value(), QDate(2005, 11, 16));
    QCOMPARE(picker->text(), QStringLiteral("16.11.2005"));

    // A year of three digits is no year of the program's: the picker keeps the one it had.
    typeDate(picker, QStringLiteral("17.12.200"), QDateTimeEdit::DaySection, false);
    next->setFocus();
    QCOMPARE(picker->Value(), QDate(2005, 12, 17));
    QCOMPARE(picker->text(), QStringLiteral("17.12.2005"));
}

// The separator is skipped only right after a part moved on by itself.
void tst_datepicker::typed_secondSeparatorMovesOn()
{
    VbDatePicker picker;
    picker.SetValue(QDate(2027, 1, 30));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // "15" moves on to the month, the first dot is that move, the second goes to the year.
    typeDate(&picker, QStringLiteral("15..2004"), QDateTimeEdit::DaySection, false);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), QDate(2004, 1, 15));
    // A day of one digit does not move on: its dot goes to the month.
    typeDate(&picker, QStringLiteral("3.4"), QDateTimeEdit::DaySection, false);
    QCOMPARE(picker.currentSection(), QDateTimeEdit::YearSection);
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), QDate(2004, 4, 3));
}

// "/" comes with Shift on a German keyboard: Shift pressed first keeps the move.
void tst_datepicker::typed_shiftedSeparator()
{
    VbDatePicker picker;
    picker.SetValue(QDate(2027, 1, 30));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    typeDate(&picker, QStringLiteral("15"), QDateTimeEdit::DaySection, false);
    for (const QString &part : {QStringLiteral("10"), QStringLiteral("2004")}) {
        QTest::keyPress(&picker, Qt::Key_Shift);
        QTest::keyClick(&picker, '/', Qt::ShiftModifier);
        QTest::keyRelease(&picker, Qt::Key_Shift);
        QTest::keyClicks(&picker, part);
    }
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), QDate(2004, 10, 15));
}

// Backspace after a part moved on: the next digit and separator start the new part afresh.
void tst_datepicker::typed_backspaceRetypesThePart()
{
    VbDatePicker picker;
    picker.SetValue(QDate(2027, 1, 30));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    typeDate(&picker, QStringLiteral("15"), QDateTimeEdit::DaySection, false);
    QCOMPARE(picker.currentSection(), QDateTimeEdit::MonthSection);
    QTest::keyClick(&picker, Qt::Key_Backspace);
    QTest::keyClicks(&picker, QStringLiteral("1.2004"));
    QTest::keyClick(&picker, Qt::Key_Return);
    QCOMPARE(picker.Value(), QDate(2004, 1, 15));
}

// A step while a date is typed starts from the date typed and keeps the earliest date.
void tst_datepicker::typed_thenStepped_staysInRange()
{
    VbDatePicker picker;
    picker.SetValue(QDate(2004, 11, 14));
    picker.SetMinDate(QDate(2004, 10, 15));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    typeDate(&picker, QStringLiteral("05.01"), QDateTimeEdit::DaySection, false); // on the way to 05.01.2005
    picker.stepBy(-1);
    QVERIFY(picker.Value() >= QDate(2004, 10, 15));
    QCOMPARE(picker.minimumDate(), QDate(2004, 10, 15));
    typeDate(&picker, QStringLiteral("16"), QDateTimeEdit::DaySection, false);
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key_Down);
    QCOMPARE(picker.Value().day(), 15);
}

void tst_datepicker::calendarKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("F4") << int(Qt::Key_F4) << Qt::KeyboardModifiers() << true;
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << Qt::KeyboardModifiers(Qt::AltModifier) << true;
    QTest::newRow("Down steps the day") << int(Qt::Key_Down) << Qt::KeyboardModifiers() << false;
}

void tst_datepicker::calendarKeys()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);
    VbDatePicker picker;
    picker.SetValue(QDate(2004, 10, 15));
    int changes = 0;
    connect(&picker, &VbDatePicker::Change, this, [&] { ++changes; });
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    selectPart(&picker, QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, Qt::Key(key), modifiers);
    QCalendarWidget *calendar = picker.calendarWidget();
    QCOMPARE(calendar->isVisible(), opens);
    if (!opens) {
        QCOMPARE(picker.Value(), QDate(2004, 10, 14));
        return;
    }
    QCOMPARE(calendar->selectedDate(), QDate(2004, 10, 15));
    QCOMPARE(changes, 0);
    // The day after, chosen in the calendar with the keyboard (its table of days).
    auto *days = calendar->findChild<QAbstractItemView *>();
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QVERIFY(!calendar->isVisible());
    QCOMPARE(picker.Value(), QDate(2004, 10, 16));
    QVERIFY(changes >= 1);
}

void tst_datepicker::neuTyped_data()
{
    typedDates();
}

// "Neu": the start typed into its picker, the end it proposes, and the period OK opens.
void tst_datepicker::neuTyped()
{
    QFETCH(QString, keys);
    QFETCH(int, section);
    QFETCH(bool, keypad);
    QFETCH(QDate, expected);
    frmMain main;
    main.show();
    QDate proposedEnd, endMin;
    openFromMenu(main, [&](frmNeu *dlg) {
        QCOMPARE(dlg->mvwVon->Value(), QDate(2027, 1, 30));
        typeDate(dlg->mvwVon, keys, section, keypad);
        // Tab to the end picker: the start counts, and the end is proposed.
        QTest::keyClick(dlg->mvwVon, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dlg->mvwBis);
        QCOMPARE(dlg->mvwVon->Value(), expected);
        proposedEnd = dlg->mvwBis->Value();
        endMin = dlg->mvwBis->MinDate();
        QTest::keyClick(dlg->mvwBis, Qt::Key_Return); // OK
    });
    QCOMPARE(endMin, expected);
    QCOMPARE(proposedEnd, AddDays(AddMonths(expected, 1), -1));
    QCOMPARE(main.flOpen, vbTrue);
    QCOMPARE(main.Von, expected);
    QCOMPARE(main.Bis, proposedEnd);
}

void tst_datepicker::neuTyped_fromFebruary_data()
{
    typedDatesFromFebruary();
}

void tst_datepicker::neuTyped_fromFebruary()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    SetTodayForTesting(QDate(2027, 2, 15));
    frmMain main;
    main.show();
    QDate proposedEnd;
    openFromMenu(main, [&](frmNeu *dlg) {
        typeDate(dlg->mvwVon, keys, QDateTimeEdit::DaySection, false);
        QTest::keyClick(dlg->mvwVon, Qt::Key_Return); // OK
        proposedEnd = dlg->mvwBis->Value();
    });
    QCOMPARE(main.Von, expected);
    QCOMPARE(main.Bis, AddDays(AddMonths(expected, 1), -1));
    QCOMPARE(proposedEnd, main.Bis);
}

void tst_datepicker::neuTyped_endPicker_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("20.11.04") << "20.11.04" << QDate(2004, 11, 20);
    QTest::newRow("1.12.2004") << "1.12.2004" << QDate(2004, 12, 1);
    QTest::newRow("01.12.2004") << "01.12.2004" << QDate(2004, 12, 1);
    QTest::newRow("5.1.2005") << "5.1.2005" << QDate(2005, 1, 5);
    QTest::newRow("31.12.04") << "31.12.04" << QDate(2004, 12, 31);
    QTest::newRow("15.10.2004, the start") << "15.10.2004" << QDate(2004, 10, 15);
    QTest::newRow("05012005") << "05012005" << QDate(2005, 1, 5);
    QTest::newRow("05.01.2005") << "05.01.2005" << QDate(2005, 1, 5);
    QTest::newRow("1.9.05") << "1.9.05" << QDate(2005, 9, 1);
    // A date before the start is refused: the end stays as it was.
    QTest::newRow("14.10.2004, before the start") << "14.10.2004" << QDate(2004, 11, 14);
    QTest::newRow("1.1.04, before the start") << "1.1.04" << QDate(2004, 11, 14);
}

// The end typed with its dots after the start, Enter straight away.
void tst_datepicker::neuTyped_endPicker()
{
    QFETCH(QString, keys);
    QFETCH(QDate, expected);
    frmMain main;
    main.show();
    openFromMenu(main, [&](frmNeu *dlg) {
        typeDate(dlg->mvwVon, QStringLiteral("15.10.2004"), QDateTimeEdit::DaySection, false);
        QCOMPARE(dlg->mvwBis->Value(), QDate(2004, 11, 14));
        typeDate(dlg->mvwBis, keys, QDateTimeEdit::DaySection, false);
        QTest::keyClick(dlg->mvwBis, Qt::Key_Return); // OK
        QCOMPARE(dlg->mvwBis->MinDate(), QDate(2004, 10, 15));
        QCOMPARE(dlg->mvwBis->minimumDate(), QDate(2004, 10, 15)); // the calendar's too
    });
    QCOMPARE(main.Von, QDate(2004, 10, 15));
    QCOMPARE(main.Bis, expected);
}

QF_TEST_MAIN(tst_datepicker)
#include "tst_datepicker.moc"
