/*
 * Checks conversions between text and numbers, dates and colours, mostly against tables of inputs
 * and expected results. SubText, TextToInt16 and TextToDate are run on a QString and on the same
 * text as bytes, and both must agree. Input that can't be converted has to throw VbError rather
 * than give a default. Two-digit years depend on the current year, so the clock is pinned before
 * each test and released after it; tests that need another year pin it again themselves.
 */
#include "qftest.h"

#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/text.h"

// Qt Test runs the private slots. A slot ending in _data isn't a test: it fills the table for the
// slot of the same name, which then runs once per row.
class tst_text : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every row. With 2026 as the current year, two-digit years fall between 1946 and
    // 2045.
    void init() { SetTodayForTesting(QDate(2026, 12, 22)); }
    // Runs after a failed row too, so a date that a test has pinned doesn't reach the next one.
    void cleanup() { SetTodayForTesting(QDate()); }

    void subText_data();
    void subText();
    void subTextBelowOne();
    void trimOnlyBlanks();
    void textToInt16_data();
    void textToInt16();
    void textToInt16_bytesAsWindows1252_data();
    void textToInt16_bytesAsWindows1252();
    void textToDouble_data();
    void textToDouble();
    void singleToText_data();
    void singleToText();
    void germanNumber_data();
    void germanNumber();
    void int16Arithmetic();
    void textToDate_data();
    void textToDate();
    void textToDate_sameTextAgain();
    void textToDate_againstAGivenYear_data();
    void textToDate_againstAGivenYear();
    void dateArithmetic_data();
    void dateArithmetic();
    void palette();
};

// Positions count from 1: start 2 and length 3 in "abcdef" give "bcd".
void tst_text::subText_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inside") << "abcdef" << 2 << 3 << "bcd";
    // Only two characters are left from position 5, so a length of 10 is cut to them without an
    // error.
    QTest::newRow("cut by the end") << "abcdef" << 5 << 10 << "ef";
    QTest::newRow("start at the end") << "abcdef" << 6 << 2 << "f";
    // One past the last character is still allowed and gives an empty text; only a start below 1
    // fails, as subTextBelowOne shows.
    QTest::newRow("start past the end") << "abcdef" << 7 << 2 << "";
    QTest::newRow("empty text") << "" << 1 << 2 << "";
}

void tst_text::subText()
{
    QFETCH(QString, s);
    QFETCH(int, start);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(SubText(s, start, n), expected);
    // The byte version cuts the same way.
    const QByteArray bytes = s.toLatin1();
    // The rows are plain ASCII, so a byte position equals a character position.
    QCOMPARE(QString::fromLatin1(SubText(QByteArrayView(bytes), start, n)), expected);
}

// Zero is the first start refused. The byte version must refuse in the same way and not read in
// front of its data.
void tst_text::subTextBelowOne()
{
    QVERIFY_THROWS_EXCEPTION(VbError, SubText(QStringLiteral("abc"), 0, 1));
    QVERIFY_THROWS_EXCEPTION(VbError, SubText(QByteArrayView("abc"), -3, 1));
}

void tst_text::trimOnlyBlanks()
{
    QCOMPARE(TrimText(QStringLiteral("  a b  ")), QStringLiteral("a b"));
    // Only blanks are trimmed, never tabs.
    QCOMPARE(TrimText(QStringLiteral("\ta ")), QStringLiteral("\ta"));
    // A text of nothing but blanks shrinks to an empty one.
    QVERIFY(TrimText(QByteArrayView("   ")).isEmpty());
    // A length beyond the end gives the whole text.
    QCOMPARE(LeftText(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    // Counts characters, not bytes: the same text has six bytes in UTF-8.
    QCOMPARE(TextLength(QStringLiteral("äöü")), 3);
    // The case matters: a small s doesn't count.
    QVERIFY(HasUpperS(QStringLiteral("12 S")));
    QVERIFY(!HasUpperS(QStringLiteral("12 s")));
}

// Where a row fails, the expected number is only a filler that textToInt16 doesn't look at.
void tst_text::textToInt16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("expected");
    QTest::newRow("digits") << "12" << false << 12;
    QTest::newRow("blanks around") << "   7  " << false << 7;
    QTest::newRow("leading zeros") << "0003" << false << 3;
    QTest::newRow("negative") << "-42" << false << -42;
    QTest::newRow("upper bound") << "32767" << false << 32767;
    QTest::newRow("lower bound") << "-32768" << false << -32768;
    // The first value above the 16-bit range has to fail and not wrap round to -32768.
    QTest::newRow("above") << "32768" << true << 0;
    QTest::newRow("below") << "-32769" << true << 0;
    // The comma is the decimal sign. A value halfway between two whole numbers goes to the even
    // one: 2,5 to 2 and 3,5 to 4.
    QTest::newRow("half rounds to even, down") << "2,5" << false << 2;
    QTest::newRow("half rounds to even, up") << "3,5" << false << 4;
    QTest::newRow("negative half") << "-0,5" << false << 0;
    QTest::newRow("fraction") << "12,7" << false << 13;
    // Halfway between 32767 and 32768 the even neighbour is 32768, which no longer fits, so the
    // text fails.
    QTest::newRow("rounded past the bound") << "32767,5" << true << 0;
    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("blanks only") << "   " << true << 0;
    QTest::newRow("letters") << "x" << true << 0;
    QTest::newRow("digits and letters") << "01a" << true << 0;
    // Blanks are dropped at the ends only; one between digits must not join them to 12.
    QTest::newRow("two numbers") << "1 2" << true << 0;
    QTest::newRow("zero") << "0" << false << 0;
    QTest::newRow("four digits") << "9999" << false << 9999;
    QTest::newRow("a blank after") << "5 " << false << 5;
    QTest::newRow("plus sign") << "+5" << false << 5;
    // The last character is the single byte E4 in the byte form, so this also tries a byte with
    // the top bit set.
    QTest::newRow("byte above 7F") << "1\u00e4" << true << 0;
}

void tst_text::textToInt16()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(int, expected);
    // The characters of this table all exist in Latin-1, so nothing is lost on the way to bytes.
    const QByteArray bytes = text.toLatin1();
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(VbError, TextToInt16(text));
        QVERIFY_THROWS_EXCEPTION(VbError, TextToInt16(QByteArrayView(bytes)));
    } else {
        // Compared as int, so a failure prints plain numbers.
        QCOMPARE(int(TextToInt16(text)), expected);
        QCOMPARE(int(TextToInt16(QByteArrayView(bytes))), expected);
    }
}

// Each form puts the byte in another place, since a blank, a sign or a digit has a different
// effect before, after or between digits.
void tst_text::textToInt16_bytesAsWindows1252_data()
{
    QTest::addColumn<QByteArray>("form"); // '#' stands for the byte
    QTest::newRow("before a digit") << QByteArray("#1");
    QTest::newRow("after a digit") << QByteArray("1#");
    QTest::newRow("between blanks and a digit") << QByteArray(" # 12");
    QTest::newRow("alone") << QByteArray("#");
}

void tst_text::textToInt16_bytesAsWindows1252()
{
    // The bytes of a call-list field give the same number, or the same failure,
    // as the text they stand for in Windows-1252.
    QFETCH(QByteArray, form);
    // Tries the 255 byte values other than NUL in the form at hand; a digit in the place of '#'
    // simply makes a longer number.
    for (int b = 1; b < 256; ++b) {
        QByteArray bytes = form;
        bytes.replace('#', QByteArray(1, char(b)));
        // The decoded text is the reference. Taken as Latin-1, byte 85 would become U+0085, which
        // Qt counts as a space, while in Windows-1252 it is U+2026.
        const QString text = Decode1252(bytes);
        int fromText = 0;
        bool textFails = false;
        try {
            fromText = TextToInt16(text);
        } catch (const VbError &) {
            textFails = true;
        }
        // Both numbers start at 0, so when both conversions fail the last comparison is 0 against
        // 0 and passes.
        int fromBytes = 0;
        bool bytesFail = false;
        try {
            fromBytes = TextToInt16(QByteArrayView(bytes));
        } catch (const VbError &) {
            bytesFail = true;
        }
        // One row covers 255 bytes, so the message has to name the one that went wrong.
        const QByteArray what = "byte 0x" + QByteArray::number(b, 16);
        QVERIFY2(bytesFail == textFails, what.constData());
        QVERIFY2(fromBytes == fromText, what.constData());
    }
    // In Windows-1252, 0x85 is an ellipsis: no blank.
    QVERIFY_THROWS_EXCEPTION(VbError, TextToInt16(QByteArrayView("\x85" "1")));
}

void tst_text::textToDouble_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<double>("expected");
    // A leading zero doesn't mean octal: 0171 is 171, not 121.
    QTest::newRow("digits with leading zero") << "0171" << false << 171.0;
    QTest::newRow("decimal comma") << "1,5" << false << 1.5;
    QTest::newRow("blanks around") << " 0190 " << false << 190.0;
    QTest::newRow("negative") << "-3" << false << -3.0;
    QTest::newRow("letters") << "01a" << true << 0.0;
    QTest::newRow("empty") << "" << true << 0.0;
    // Number parsers often accept "nan" and "inf" as words; here they have to fail like other
    // letters.
    QTest::newRow("not a number") << "nan" << true << 0.0;
    QTest::newRow("infinity") << "-inf" << true << 0.0;
}

void tst_text::textToDouble()
{
    QFETCH(QString, text);
    QFETCH(bool, fails);
    QFETCH(double, expected);
    if (fails)
        QVERIFY_THROWS_EXCEPTION(VbError, TextToDouble(text));
    else
        QCOMPARE(TextToDouble(text), expected);
}

// A Single is written with at most seven significant digits and a decimal comma.
void tst_text::singleToText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 42.0f << "42";
    QTest::newRow("negative") << -3.0f << "-3";
    QTest::newRow("fraction") << 1.5f << "1,5";
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    // 123456.78 has eight digits. Rounded to seven, one is left after the comma: 123456,8.
    QTest::newRow("rounded to seven digits") << 123456.78f << "123456,8";
    // The eight digits before the point don't fit into seven, so the exponent form takes over:
    // 1,2345678 is rounded to 1,234568.
    QTest::newRow("exponent from ten million") << 12345678.0f << "1,234568e+07";
}

void tst_text::singleToText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(SingleToText(value), expected);
    QCOMPARE(Int16ToText(-5), QStringLiteral("-5"));
}

// Points separate groups of three digits counted from the right; the sign isn't part of a group,
// so -1234 becomes -1.234.
void tst_text::germanNumber_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    QTest::newRow("thousands") << qint64(55392) << "55.392";
    QTest::newRow("negative") << qint64(-1234) << "-1.234";
    QTest::newRow("16-bit bounds") << qint64(-32768) << "-32.768";
    QTest::newRow("millions") << qint64(1234567) << "1.234.567";
}

void tst_text::germanNumber()
{
    QFETCH(qint64, value);
    QFETCH(QString, expected);
    QCOMPARE(GermanNumber(value), expected);
    // Whatever the program's default locale is.
    const QLocale before;
    // US English would write 55392 as 55,392, so a result that followed the default locale would
    // show here. The default holds for the whole program, hence the copy taken before.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(GermanNumber(value), expected);
    QLocale::setDefault(before);
}

void tst_text::int16Arithmetic()
{
    // 32000 + 767 is exactly the upper bound; one more has to throw instead of wrapping.
    QCOMPARE(int(AddInt16(32000, 767)), 32767);
    QVERIFY_THROWS_EXCEPTION(VbError, AddInt16(32000, 768));
    QCOMPARE(int(SubInt16(120, 150)), -30);
    // -32769 is one below the lower bound.
    QVERIFY_THROWS_EXCEPTION(VbError, SubInt16(-32768, 1));
    QCOMPARE(int(RoundToInt16(30.0f)), 30);
}

void tst_text::textToDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected"); // invalid: fails
    QTest::newRow("two-digit year") << "01.10.04" << QDate(2004, 10, 1);
    QTest::newRow("one-digit day") << "1.10.2004" << QDate(2004, 10, 1);
    QTest::newRow("four-digit year") << "01.10.2004" << QDate(2004, 10, 1);
    QTest::newRow("blanks around") << " 31.01.04 " << QDate(2004, 1, 31);
    QTest::newRow("leap day") << "29.02.2004" << QDate(2004, 2, 29);
    // Four years ahead of 2026. A window fixed at 1930 to 2029 would give 1930.
    QTest::newRow("2030 stays 2030") << "15.03.30" << QDate(2030, 3, 15);
    // 2026 + 19 = 2045 is the last year read ahead. 46 would be 20 years ahead and becomes 1946,
    // the first year of the window.
    QTest::newRow("19 years ahead") << "01.01.45" << QDate(2045, 1, 1);
    QTest::newRow("20 years ahead is last century") << "01.01.46" << QDate(1946, 1, 1);
    QTest::newRow("1999") << "31.12.99" << QDate(1999, 12, 31);
    // A day that doesn't exist fails; it isn't carried over to 1 March.
    QTest::newRow("no leap day") << "29.02.2005" << QDate();
    QTest::newRow("month 13") << "01.13.2004" << QDate();
    QTest::newRow("empty") << "" << QDate();
    // As many blanks as dd.MM.yy has characters, so the length alone can't make it a date.
    QTest::newRow("blanks") << "        " << QDate();
    QTest::newRow("letters") << "ab.cd.ef" << QDate();
    QTest::newRow("missing year") << "01.10." << QDate();
    QTest::newRow("three-digit year") << "01.10.200" << QDate();
    // Has the digits and the length of a short date, but colons where the points belong.
    QTest::newRow("time, not a date") << "14:03:22" << QDate();
}

void tst_text::textToDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const QByteArray bytes = text.toLatin1();
    // An invalid expected date takes the place of a separate failure column.
    if (!expected.isValid()) {
        QVERIFY_THROWS_EXCEPTION(VbError, TextToDate(text));
        QVERIFY_THROWS_EXCEPTION(VbError, TextToDate(QByteArrayView(bytes)));
    } else {
        QCOMPARE(TextToDate(text), expected);
        QCOMPARE(TextToDate(QByteArrayView(bytes)), expected);
        // The way back always writes four year digits: "01.10.04" is read as 2004 and written as
        // 01.10.2004.
        QCOMPARE(DateToText(expected), expected.toString(QStringLiteral("dd.MM.yyyy")));
    }
}

void tst_text::textToDate_againstAGivenYear_data()
{
    // The clock is pinned to 2027: its own reading of the text beside.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("expected");
    QTest::addColumn<QDate>("byClock");
    QTest::newRow("19 years ahead") << QByteArray("01.01.45") << 2026 << QDate(2045, 1, 1) << QDate(2045, 1, 1);
    // For 2026 the window is 1946 to 2045, for the clock's 2027 it is 1947 to 2046, so the same
    // text gives two centuries.
    QTest::newRow("20 years ahead") << QByteArray("01.01.46") << 2026 << QDate(1946, 1, 1) << QDate(2046, 1, 1);
    QTest::newRow("a year on, 19 ahead") << QByteArray("01.01.46") << 2027 << QDate(2046, 1, 1) << QDate(2046, 1, 1);
    // 2127 gives the window 2047 to 2146: 47 is its first year, and 46 in the next row its last,
    // 2146.
    QTest::newRow("80 years back") << QByteArray("01.01.47") << 2127 << QDate(2047, 1, 1) << QDate(1947, 1, 1);
    QTest::newRow("81 years back") << QByteArray("01.01.46") << 2127 << QDate(2146, 1, 1) << QDate(2046, 1, 1);
    QTest::newRow("four digits whatever the year") << QByteArray("01.01.2046") << 1990 << QDate(2046, 1, 1)
                                                   << QDate(2046, 1, 1);
    // A year of 0 hands the choice back to the clock.
    QTest::newRow("0: the clock's year") << QByteArray("01.01.46") << 0 << QDate(2046, 1, 1) << QDate(2046, 1, 1);
}

// Two-digit years read against the year given, whatever was read before and
// whatever the clock says; the clock's reading is unchanged beside it.
void tst_text::textToDate_againstAGivenYear()
{
    QFETCH(QByteArray, text);
    QFETCH(int, year);
    QFETCH(QDate, expected);
    QFETCH(QDate, byClock);
    // Replaces the 2026 that init has pinned, so the clock's window differs from that of the 2026
    // rows.
    SetTodayForTesting(QDate(2027, 3, 1));
    QCOMPARE(CurrentYear(), 2027);
    // The two readings take turns twice, so a result kept from one of them would surface in the
    // other.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(TextToDate(QByteArrayView(text), year), expected);
        QCOMPARE(TextToDate(QByteArrayView(text)), byClock);
    }
    SetTodayForTesting(QDate());
}

// A text converted again gives what a first conversion gives, also once the
// current year has moved the two-digit window.
void tst_text::textToDate_sameTextAgain()
{
    const QByteArray text("01.01.46");
    QCOMPARE(TextToDate(QByteArrayView(text)), QDate(1946, 1, 1));
    QCOMPARE(TextToDate(QByteArrayView(text)), QDate(1946, 1, 1));
    // The window moves on to 1947 to 2046, and the very same bytes now mean 2046.
    SetTodayForTesting(QDate(2027, 1, 1));
    QCOMPARE(TextToDate(QByteArrayView(text)), QDate(2046, 1, 1));
    QCOMPARE(TextToDate(QByteArrayView(" 01.01.46")), QDate(2046, 1, 1));
    QCOMPARE(TextToDate(QByteArrayView("01.01.2046")), QDate(2046, 1, 1));
    // Back in 2026 the old reading must return. Only the year counts: the last day of December
    // gives the same window as the 22nd.
    SetTodayForTesting(QDate(2026, 12, 31));
    QCOMPARE(TextToDate(QByteArrayView("01.01.2046")), QDate(2046, 1, 1));
    QCOMPARE(TextToDate(QByteArrayView(text)), QDate(1946, 1, 1));
    // A bad text fails every time, whatever came before.
    QVERIFY_THROWS_EXCEPTION(VbError, TextToDate(QByteArrayView("01.01.4x")));
    // The second try must fail as well: the first failure may not leave anything behind that
    // passes for a result.
    QVERIFY_THROWS_EXCEPTION(VbError, TextToDate(QByteArrayView("01.01.4x")));
    QVERIFY_THROWS_EXCEPTION(VbError, TextToDate(QByteArrayView("01.01.4")));
    // Nor may the failures spoil a good text that was converted before.
    QCOMPARE(TextToDate(QByteArrayView(text)), QDate(1946, 1, 1));
}

void tst_text::dateArithmetic_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("plusMonth");
    QTest::addColumn<QDate>("periodEnd"); // one month on, less a day
    // February has no 31st, so the month added ends on its last day, 29.02.2004; a day less is the
    // 28th.
    QTest::newRow("31.01. in a leap year") << QDate(2004, 1, 31) << QDate(2004, 2, 29) << QDate(2004, 2, 28);
    QTest::newRow("31.01. in a common year") << QDate(2005, 1, 31) << QDate(2005, 2, 28) << QDate(2005, 2, 27);
    QTest::newRow("30.01. in a leap year") << QDate(2004, 1, 30) << QDate(2004, 2, 29) << QDate(2004, 2, 28);
    QTest::newRow("15.01.") << QDate(2004, 1, 15) << QDate(2004, 2, 15) << QDate(2004, 2, 14);
    QTest::newRow("01.10.") << QDate(2004, 10, 1) << QDate(2004, 11, 1) << QDate(2004, 10, 31);
    QTest::newRow("into the next year") << QDate(2004, 12, 15) << QDate(2005, 1, 15) << QDate(2005, 1, 14);
}

void tst_text::dateArithmetic()
{
    QFETCH(QDate, from);
    QFETCH(QDate, plusMonth);
    QFETCH(QDate, periodEnd);
    QCOMPARE(AddMonths(from, 1), plusMonth);
    // The order matters. From 31.01.2004, month first gives 29.02. and then 28.02.; day first
    // gives 30.01. and then 29.02.
    QCOMPARE(AddDays(AddMonths(from, 1), -1), periodEnd);
    QCOMPARE(DaysBetween(from, periodEnd), int(from.daysTo(periodEnd)));
    // The difference carries a sign: 15.01. to 14.02.2004 is 30, and the other way round -30.
    QCOMPARE(DaysBetween(periodEnd, from), -DaysBetween(from, periodEnd));
    // The result would fall in the year 10000, which has to throw.
    QVERIFY_THROWS_EXCEPTION(VbError, AddMonths(QDate(9999, 12, 1), 1));
}

void tst_text::palette()
{
    QCOMPARE(QBColor(0), QColor(0, 0, 0));
    QCOMPARE(QBColor(7), QColor(192, 192, 192));
    // Pure red also shows the order of the colour parts: with red and blue swapped it would come
    // out blue.
    QCOMPARE(QBColor(12), QColor(255, 0, 0));
    QCOMPARE(QBColor(15), QColor(255, 255, 255));
}

QF_TEST_MAIN(tst_text)
#include "tst_text.moc"
