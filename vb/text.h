#pragma once

// Text, number, date, file and program operations of the run-time platform.
// Positions are 1-based; every failure throws VbError.

#include <QByteArrayView>
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// --- Text ---------------------------------------------------------------
QString SubText(const QString &s, int start, int n);
QString LeftText(const QString &s, int n);
QString TrimText(const QString &s);
int TextLength(const QString &s);
bool HasUpperS(const QString &s);

// The same cuts on the bytes of an 8-bit line (one character per byte).
QByteArrayView SubText(QByteArrayView s, int start, int n);
QByteArrayView LeftText(QByteArrayView s, int n);
QByteArrayView TrimText(QByteArrayView s);

// --- Numbers --------------------------------------------------------------
// Decimal text with optional sign and surrounding blanks; a fraction (German
// decimal comma) is rounded half to even; empty text, no number or a value
// outside -32768..32767 fails.
qint16 TextToInt16(const QString &s);
qint16 TextToInt16(QByteArrayView s);
// Any text the German locale reads as a number.
double TextToDouble(const QString &s);
QString Int16ToText(qint16 v);
// At most seven significant digits, German decimal comma, no exponent below 1e7.
QString SingleToText(float v);
// A whole number as German text, thousands grouped by points: "55.392",
// "-1.234". For the program's own texts beyond the period window's figures,
// which keep their plain digits.
QString GermanNumber(qint64 v);
// Adds two 16-bit integers and fails when the result leaves the 16-bit range.
qint16 AddInt16(qint16 a, qint16 b);
qint16 SubInt16(qint16 a, qint16 b);
// Nearest whole number, halves to even; fails outside the 16-bit range.
qint16 RoundToInt16(double v);
// The same for a 32-bit integer: every count of days between two dates fits.
qint32 RoundToInt32(double v);

// --- Dates (whole days) ---------------------------------------------------
QDate Today();
// Tests pin "today"; an invalid date returns to the real clock.
void SetTodayForTesting(const QDate &d);
// German day-first forms: 1.10.04, 01.10.2004 ... Two-digit years fall into
// the window from 80 years before to 19 years after the current year.
QDate TextToDate(const QString &s);
QDate TextToDate(QByteArrayView s);
// The same against the current year given (0: the clock's): a reading of many
// dates asks the clock once.
QDate TextToDate(QByteArrayView s, int currentYear);
// The year two-digit years are read against now: Today()'s.
int CurrentYear();
QString DateToText(const QDate &d); // dd.MM.yyyy
QDate AddMonths(const QDate &d, int months);
QDate AddDays(const QDate &d, int days);
int DaysBetween(const QDate &a, const QDate &b);

// --- Time and events --------------------------------------------------------
float SecondsSinceMidnight();
void RunPendingEvents();
void WarningTone();
// Tests count the tones instead of hearing them; an empty handler rings the bell again.
void SetWarningToneHandler(std::function<void()> handler);

// --- Colours ----------------------------------------------------------------
// The classic 16-colour palette by index (0 black, 7 light grey, 12 light red, 15 white).
QColor QBColor(int index);

// --- Files and programs -----------------------------------------------------
bool FileExists(const QString &path);
// Starts a program with its arguments (no shell); style 0 hidden, 1 normal
// with the focus. Fails when the program cannot be started.
void StartProgram(const QString &program, const QStringList &arguments, int style);
