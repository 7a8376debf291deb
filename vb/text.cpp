#include "vb/text.h"

#include "vb/codepage.h"
#include "vb/error.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTime>

#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

QDate g_todayOverride;

const QLocale &german()
{
    static const QLocale l(QLocale::German, QLocale::Germany);
    return l;
}

template<typename View>
View trimBlanks(View s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.sliced(b, e - b);
}

[[noreturn]] void fail(const char *what) { throw VbError(what); }

// Whole decimal numbers without a fraction, the common case of every field.
bool plainInt(QByteArrayView s, int &out)
{
    if (s.isEmpty())
        return false;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    if (i == s.size())
        return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > 100000)
            return false;
    }
    out = int(neg ? -v : v);
    return true;
}

// The current year for the two-digit year window. Asking the clock for the
// local date re-reads the time zone, which a long call list would feel at
// every line; the year is kept with the second it was read in and read again
// each new second, so a clock or zone set anew shows within one.
// The import reads dates on several threads at once: the second and the year
// are one atomic word, so a thread sees a whole pair or reads the clock itself.
int currentYear()
{
    if (g_todayOverride.isValid())
        return g_todayOverride.year();
    static std::atomic<quint64> cached{0}; // second << 16 | year; 0 before the first reading
    const std::time_t now = std::time(nullptr);
    const quint64 seen = cached.load(std::memory_order_relaxed);
    if (seen != 0 && std::time_t(seen >> 16) == now)
        return int(seen & 0xFFFF);
    const int year = QDate::currentDate().year();
    cached.store((quint64(now) << 16) | quint64(year & 0xFFFF), std::memory_order_relaxed);
    return year;
}

int yearFromTwoDigits(int yy, int current)
{
    int year = (current / 100) * 100 + yy;
    if (year > current + 19)
        year -= 100;
    else if (year < current - 80)
        year += 100;
    return year;
}

} // namespace

// --- Text -------------------------------------------------------------------

QString SubText(const QString &s, int start, int n)
{
    if (start < 1)
        fail("SubText: start below 1");
    if (start > s.size() || n <= 0)
        return {};
    return s.mid(start - 1, n);
}

QString LeftText(const QString &s, int n)
{
    if (n < 0)
        fail("LeftText: negative length");
    return s.left(n);
}

QString TrimText(const QString &s)
{
    return trimBlanks(QStringView(s)).toString();
}

int TextLength(const QString &s)
{
    return int(s.size());
}

bool HasUpperS(const QString &s)
{
    return s.contains(QLatin1Char('S'), Qt::CaseSensitive);
}

QByteArrayView SubText(QByteArrayView s, int start, int n)
{
    if (start < 1)
        fail("SubText: start below 1");
    if (start > s.size() || n <= 0)
        return {};
    return s.sliced(start - 1, qMin<qsizetype>(n, s.size() - (start - 1)));
}

QByteArrayView LeftText(QByteArrayView s, int n)
{
    if (n < 0)
        fail("LeftText: negative length");
    return s.first(qMin<qsizetype>(n, s.size()));
}

QByteArrayView TrimText(QByteArrayView s)
{
    return trimBlanks(s);
}

// --- Numbers ------------------------------------------------------------------

qint16 RoundToInt16(double v)
{
    if (!std::isfinite(v))
        fail("overflow");
    const double r = std::nearbyint(v); // the default rounding mode: halves to even
    if (r < -32768.0 || r > 32767.0)
        fail("overflow");
    return qint16(r);
}

qint32 RoundToInt32(double v)
{
    if (!std::isfinite(v))
        fail("overflow");
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 2147483647.0)
        fail("overflow");
    return qint32(r);
}

qint16 TextToInt16(QByteArrayView s)
{
    // One to four digits and nothing else, the common case of a call list's field.
    if (s.size() >= 1 && s.size() <= 4) {
        int v = 0;
        qsizetype i = 0;
        for (; i < s.size(); ++i) {
            const unsigned d = unsigned(s[i]) - '0';
            if (d > 9)
                break;
            v = v * 10 + int(d);
        }
        if (i == s.size())
            return qint16(v);
    }
    const QByteArrayView t = trimBlanks(s);
    int v = 0;
    if (plainInt(t, v)) {
        if (v < -32768 || v > 32767)
            fail("overflow");
        return qint16(v);
    }
    // Whatever is left is read as the text the bytes stand for in the call
    // list's code page, so both paths agree (0x85 is an ellipsis, not a blank).
    return TextToInt16(Decode1252(t));
}

qint16 TextToInt16(const QString &s)
{
    const QString t = TrimText(s);
    if (t.isEmpty())
        fail("type mismatch");
    const QByteArray latin = t.toLatin1();
    int v = 0;
    if (plainInt(latin, v)) {
        if (v < -32768 || v > 32767)
            fail("overflow");
        return qint16(v);
    }
    return RoundToInt16(TextToDouble(t));
}

double TextToDouble(const QString &s)
{
    bool ok = false;
    const double v = german().toDouble(TrimText(s), &ok);
    // Qt also reads "nan" and "inf"; they are words, not numbers.
    if (!ok || !std::isfinite(v))
        fail("type mismatch");
    return v;
}

QString Int16ToText(qint16 v)
{
    return QString::number(v);
}

QString SingleToText(float v)
{
    QString t = QString::number(double(v), 'g', 7);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    return t;
}

QString GermanNumber(qint64 v)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(qlonglong(v));
}

qint16 AddInt16(qint16 a, qint16 b)
{
    const int r = int(a) + int(b);
    if (r < -32768 || r > 32767)
        fail("overflow");
    return qint16(r);
}

qint16 SubInt16(qint16 a, qint16 b)
{
    const int r = int(a) - int(b);
    if (r < -32768 || r > 32767)
        fail("overflow");
    return qint16(r);
}

// --- Dates ------------------------------------------------------------------

QDate Today()
{
    return g_todayOverride.isValid() ? g_todayOverride : QDate::currentDate();
}

void SetTodayForTesting(const QDate &d)
{
    g_todayOverride = d;
}

namespace {

// The last text converted and its date: the lines of a call list come in date
// order, so most lines repeat the date of the line before. The text is kept as
// it was given, blanks and all, so that a repeat is found before any work; a
// two-digit year is kept with the current year it was read against.
struct LastDate
{
    char text[16];
    qsizetype size = -1;
    int currentYear = 0; // 0: a four-digit year, the same whatever the clock says
    QDate date;

    // year: the current year the text is read against, 0 for the clock's.
    bool holds(QByteArrayView s, int year) const
    {
        if (s.size() != size)
            return false;
        if (size == 8) { // "01.10.04", the call list's form
            quint64 a, b;
            std::memcpy(&a, s.data(), 8);
            std::memcpy(&b, text, 8);
            if (a != b)
                return false;
        } else if (std::memcmp(s.data(), text, size_t(size)) != 0) {
            return false;
        }
        return currentYear == 0 || currentYear == (year ? year : ::currentYear());
    }
};
thread_local LastDate t_lastDate;

} // namespace

int CurrentYear()
{
    return currentYear();
}

QDate TextToDate(QByteArrayView s)
{
    return TextToDate(s, 0);
}

QDate TextToDate(QByteArrayView s, int current)
{
    LastDate &last = t_lastDate;
    if (last.holds(s, current))
        return last.date;
    const QByteArrayView t = trimBlanks(s);
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int p = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') {
            if (++digits[p] > 4)
                fail("type mismatch");
            part[p] = part[p] * 10 + (c - '0');
        } else if (c == '.' && p < 2 && digits[p] > 0) {
            ++p;
        } else {
            fail("type mismatch");
        }
    }
    if (p != 2 || digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4))
        fail("type mismatch");
    if (digits[2] == 2 && current == 0)
        current = currentYear();
    const int year = digits[2] == 2 ? yearFromTwoDigits(part[2], current) : part[2];
    const QDate d(year, part[1], part[0]);
    if (!d.isValid() || year < 100)
        fail("type mismatch");
    if (s.size() > 0 && s.size() <= qsizetype(sizeof last.text)) {
        std::memcpy(last.text, s.data(), size_t(s.size()));
        last.size = s.size();
        last.currentYear = digits[2] == 2 ? current : 0;
        last.date = d;
    }
    return d;
}

QDate TextToDate(const QString &s)
{
    for (const QChar c : s) {
        if (c.unicode() > 0x7f)
            fail("type mismatch");
    }
    return TextToDate(QByteArrayView(s.toLatin1()));
}

QString DateToText(const QDate &d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QDate AddMonths(const QDate &d, int months)
{
    const QDate r = d.addMonths(months); // the month's last day when it is shorter
    if (!r.isValid() || r.year() > 9999 || r.year() < 100)
        fail("date out of range");
    return r;
}

QDate AddDays(const QDate &d, int days)
{
    const QDate r = d.addDays(days);
    if (!r.isValid() || r.year() > 9999 || r.year() < 100)
        fail("date out of range");
    return r;
}

int DaysBetween(const QDate &a, const QDate &b)
{
    return int(a.daysTo(b));
}

// --- Time and events -----------------------------------------------------------

float SecondsSinceMidnight()
{
    return float(QTime(0, 0).msecsTo(QTime::currentTime())) / 1000.0f;
}

void RunPendingEvents()
{
    QCoreApplication::processEvents();
}

namespace {
std::function<void()> g_warningTone;
}

void SetWarningToneHandler(std::function<void()> handler)
{
    g_warningTone = std::move(handler);
}

void WarningTone()
{
    if (g_warningTone) {
        g_warningTone();
        return;
    }
    QApplication::beep();
}

// --- Colours ---------------------------------------------------------------------

QColor QBColor(int index)
{
    static const QRgb palette[16] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    if (index < 0 || index > 15)
        fail("invalid palette index");
    return QColor(palette[index]);
}

// --- Files and programs ------------------------------------------------------------

bool FileExists(const QString &path)
{
    const QFileInfo fi(path);
    return !path.isEmpty() && fi.exists() && fi.isFile();
}

void StartProgram(const QString &program, const QStringList &arguments, int style)
{
    Q_UNUSED(style); // a started program shows its own windows; there is nothing to hide
    if (program.isEmpty() || !QProcess::startDetached(program, arguments))
        fail("program could not be started");
}
