#pragma once

// The PhoneMaster call list: an 8-bit (Windows-1252) text file with three
// header lines and then one call per line in fixed byte columns. Everything
// here works on bytes so that an import of a million calls stays a plain scan;
// texts are decoded only for display.

#include "vb/codepage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <bit>
#include <cstring>
#include <memory>
#include <vector>

struct RowJudgement;

// --- The file -------------------------------------------------------------------
// The whole file is read at opening, in one pass; lines are views into that
// buffer and stay valid while the buffer lives (Buffer() shares it).
class CallListFile
{
public:
    // Far above any call list (2,000,000 calls take about 250 MB); anything
    // larger is no call list and fails at once instead of filling the memory.
    static constexpr qint64 MaxBytes = qint64(1) << 30;

    CallListFile() = default;
    // Fails when the path names no readable regular file (missing, a folder, a
    // pipe or device, no access), when the file is larger than MaxBytes or
    // cannot be held in memory.
    explicit CallListFile(const QString &path);

    void Open(const QString &path);
    // Takes a call list that is already in memory.
    void OpenBuffer(const QByteArray &data);
    void Close();
    bool IsOpen() const { return m_open; }

    // The next line without its line end (LF or CR LF; a CR elsewhere is text).
    // A last line without a line end is a line; a Ctrl-Z as the file's very
    // last byte ends the file. Reading past the end fails.
    QByteArrayView ReadLine();
    // True once every line has been read.
    bool AtEnd() const { return m_pos >= m_data.size(); }

    const QByteArray &Buffer() const { return m_data; }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_open = false;
};

// --- Fields of a call line ------------------------------------------------------------
// 1-based byte start and length of each field. The bytes between and after the
// fields are never looked at.
enum class CallField { Entry, Phone, Date, Time, Units, Duration, Cost };

struct CallFieldSpan
{
    int start;
    int length;
};

constexpr CallFieldSpan CallFieldSpanOf(CallField f)
{
    switch (f) {
    case CallField::Entry:    return {1, 11};
    case CallField::Phone:    return {13, 30};
    case CallField::Date:     return {45, 8};
    case CallField::Time:     return {59, 8};
    case CallField::Units:    return {76, 5};
    case CallField::Duration: return {84, 16};
    case CallField::Cost:     return {105, 8};
    }
    return {1, 0};
}

// The bytes p[b, e) without leading and trailing blanks. Eight bytes are
// looked at in one step: a blank-filled word is skipped whole, and in any other
// the first or last non-blank byte is found by counting zero bits.
inline QByteArrayView TrimBlankBytes(const char *p, qsizetype b, qsizetype e)
{
    constexpr quint64 blanks = 0x2020202020202020ull;
    quint64 w;
    if constexpr (std::endian::native == std::endian::little) {
        for (;;) {
            if (e - b < 8) {
                while (b < e && p[b] == ' ')
                    ++b;
                break;
            }
            std::memcpy(&w, p + b, 8);
            w ^= blanks;
            if (w != 0) {
                b += std::countr_zero(w) / 8;
                break;
            }
            b += 8;
        }
        for (;;) {
            if (e - b < 8) {
                while (e > b && p[e - 1] == ' ')
                    --e;
                break;
            }
            std::memcpy(&w, p + e - 8, 8);
            w ^= blanks;
            if (w != 0) {
                e -= std::countl_zero(w) / 8;
                break;
            }
            e -= 8;
        }
    } else {
        while (b < e && p[b] == ' ')
            ++b;
        while (e - b >= 8) {
            std::memcpy(&w, p + e - 8, 8);
            if (w != blanks)
                break;
            e -= 8;
        }
        while (e > b && p[e - 1] == ' ')
            --e;
    }
    return QByteArrayView(p + b, e - b);
}

// The field's bytes, trimmed of blanks; a line ending before the field gives an
// empty view, one ending inside it what is there.
inline QByteArrayView CallFieldBytes(QByteArrayView line, CallField f)
{
    const CallFieldSpan span = CallFieldSpanOf(f);
    const qsizetype b = span.start - 1;
    if (b >= line.size())
        return {};
    const qsizetype e = qMin<qsizetype>(b + span.length, line.size());
    return TrimBlankBytes(line.data(), b, e);
}

// The trimmed field decoded for display.
inline QString CallFieldText(QByteArrayView line, CallField f)
{
    return Decode1252(CallFieldBytes(line, f));
}

// All seven trimmed fields of one line at once.
struct CallLine
{
    QByteArrayView Entry;
    QByteArrayView Phone;
    QByteArrayView Date;
    QByteArrayView Time;
    QByteArrayView Units;
    QByteArrayView Duration;
    QByteArrayView Cost;
};

CallLine CutCallLine(QByteArrayView line);

// --- Minutes ------------------------------------------------------------------------
// The whole minutes a call counts against the allowance, from the trimmed text
// of its duration field ("12:01,00": minutes, seconds, hundredths). The seconds
// are the fifth- and fourth-last characters; the minutes come from the first
// four characters, where an upper-case S makes them 0, three or more leading
// digits count whole and otherwise the first two characters count. A started
// minute counts whole. Fails on a text shorter than five characters and on
// seconds or minutes that are no 16-bit integer. Both overloads give the same
// results for the same characters.
qint16 CallMinutes(QByteArrayView duration);
qint16 CallMinutes(const QString &duration);

// --- Ignore rules on plain values ------------------------------------------------------
// The switched-on rules with their values, as the options window holds them.
struct IgnoreOptions
{
    bool shorter = false;
    qint16 shorterDigits = 0;                        // read only when shorter is on
    bool begin = false;
    const std::vector<QByteArray> *prefixes = nullptr; // Windows-1252 bytes, in list order
    bool noUnits = false;
    bool outside = false;
    QDate von;
    QDate bis;
    int currentYear = 0; // what a two-digit year is read against; 0: the clock's, line by line
};

// True when the number starts with the prefix; a prefix longer than the number
// never matches, an empty one matches every number.
inline bool StartsWithPrefix(QByteArrayView number, QByteArrayView prefix)
{
    const qsizetype k = prefix.size();
    if (k > number.size())
        return false;
    const char *a = number.data();
    const char *b = prefix.data();
    for (qsizetype i = 0; i < k; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// -1 when a switched-on rule matches the line, else 0. The phone number and
// units come from line, the date from dateLine (the same line in the import).
// The units and the date are converted for every line, whatever is switched
// on, so a bad field fails even when no rule would look at it.
qint16 IgnoreCallLine(QByteArrayView line, QByteArrayView dateLine, const IgnoreOptions &o);

// The rules by bit, for the mask that says why a call is ignored.
enum IgnoreRule : quint8 {
    IgnoreRuleShorter = 1,
    IgnoreRulePrefix = 2,
    IgnoreRuleNoUnits = 4,
    IgnoreRuleOutside = 8,
};

// The switched-on rules that match the line, every one of them; 0 when none
// does. Fails where IgnoreCallLine fails; IgnoreCallLine is -1 exactly when
// this is not 0.
quint8 IgnoreCallLineRules(QByteArrayView line, QByteArrayView dateLine, const IgnoreOptions &o);
// The same on the trimmed fields of a line cut already (of a line that is not empty).
quint8 IgnoreCallFieldRules(QByteArrayView phone, QByteArrayView units, QByteArrayView date,
                            const IgnoreOptions &o);

// The values of o that the rules judge a line against, to keep with its row.
std::shared_ptr<const RowJudgement> MakeRowJudgement(const IgnoreOptions &o);
