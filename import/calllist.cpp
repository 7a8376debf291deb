#include "import/calllist.h"

#include "import/callsource.h"

#include "vb/error.h"
#include "vb/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

[[noreturn]] void fail(const char *what) { throw VbError(what); }

// Large pages for a big buffer: filling 100 MB in small pages costs tens of
// thousands of page faults, most of the time of reading the file. Only a hint.
void adviseLargePages(QByteArray &data)
{
#ifdef Q_OS_LINUX
    constexpr quintptr large = quintptr(2) << 20;
    if (data.size() < qsizetype(4 * large))
        return;
    const quintptr begin = (quintptr(data.data()) + large - 1) & ~(large - 1);
    const quintptr end = (quintptr(data.data()) + quintptr(data.size())) & ~(large - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
#endif
}

} // namespace

// --- The file -------------------------------------------------------------------

CallListFile::CallListFile(const QString &path)
{
    Open(path);
}

void CallListFile::Open(const QString &path)
{
    Close();
    // Opened and checked as the import's reader opens a file (a regular file
    // only, opened without waiting, no larger than MaxBytes, a final Ctrl-Z
    // not part of it), then read whole up to the size it had then.
    CallListSource source;
    source.Open(path);
    QByteArray data;
    try {
        // Sized once and filled in place: a 100 MB list is one allocation
        // and one copy out of the page cache.
        data.resize(qsizetype(source.Size()));
        adviseLargePages(data);
        data.truncate(source.ReadAt(0, data.data(), data.size()));
    } catch (const std::bad_alloc &) {
        fail("out of memory");
    }
    m_data = std::move(data);
    m_pos = 0;
    m_open = true;
}

void CallListFile::OpenBuffer(const QByteArray &data)
{
    Close();
    // As the import's reader takes a list in memory: a final Ctrl-Z is not part of it.
    CallListSource source;
    source.OpenBuffer(data);
    m_data = data.left(qsizetype(source.Size()));
    m_open = true;
}

void CallListFile::Close()
{
    m_data = QByteArray();
    m_pos = 0;
    m_open = false;
}

QByteArrayView CallListFile::ReadLine()
{
    if (!m_open)
        fail("bad file mode");
    const qsizetype size = m_data.size();
    if (m_pos >= size)
        fail("input past end of file");
    const char *base = m_data.constData();
    const qsizetype begin = m_pos;
    qsizetype end, next;
    if (!FindLineEnd(base, begin, begin, size, end, next))
        end = next = size; // the last line, without a line end
    m_pos = next;
    return QByteArrayView(base + begin, end - begin);
}

// --- Fields -------------------------------------------------------------------------

#if defined(__SSE2__)
namespace {

// One bit for each of the line's first 112 bytes that is no blank: bytes 0..63
// in lo, 64..111 in hi.
struct NonBlank
{
    quint64 lo = 0;
    quint64 hi = 0;
};

// The field's bytes from its first to its last non-blank one.
template<CallField F>
inline QByteArrayView trimmedField(const char *p, NonBlank bits)
{
    constexpr CallFieldSpan span = CallFieldSpanOf(F);
    constexpr int b = span.start - 1;
    constexpr int e = b + span.length;
    static_assert(e <= 112);
    constexpr auto ones = [](int from, int to) { // bits [from, to) of a word, 0 <= from <= to <= 64
        return from >= to ? quint64(0) : (~quint64(0) >> (64 - (to - from))) << from;
    };
    const quint64 lo = bits.lo & ones(std::min(b, 64), std::min(e, 64));
    const quint64 hi = bits.hi & ones(std::max(b, 64) - 64, std::max(e, 64) - 64);
    if ((lo | hi) == 0)
        return QByteArrayView(p + b, 0);
    const int first = lo ? std::countr_zero(lo) : 64 + std::countr_zero(hi);
    const int last = hi ? 127 - std::countl_zero(hi) : 63 - std::countl_zero(lo);
    return QByteArrayView(p + first, last - first + 1);
}

} // namespace
#endif

CallLine CutCallLine(QByteArrayView line)
{
#if defined(__SSE2__)
    // A whole call line (every field ends within its first 112 bytes): those
    // bytes looked at 16 at a time, one bit for each that is no blank, and each
    // field trimmed by finding its first and last bit.
    if (line.size() >= 112) {
        const char *p = line.data();
        const __m128i blank = _mm_set1_epi8(' ');
        const auto nonBlank16 = [&](int k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
            return quint64(~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank))) & 0xFFFFu);
        };
        NonBlank bits;
        bits.lo = nonBlank16(0) | nonBlank16(1) << 16 | nonBlank16(2) << 32 | nonBlank16(3) << 48;
        bits.hi = nonBlank16(4) | nonBlank16(5) << 16 | nonBlank16(6) << 32;
        CallLine c;
        c.Entry = trimmedField<CallField::Entry>(p, bits);
        c.Phone = trimmedField<CallField::Phone>(p, bits);
        c.Date = trimmedField<CallField::Date>(p, bits);
        c.Time = trimmedField<CallField::Time>(p, bits);
        c.Units = trimmedField<CallField::Units>(p, bits);
        c.Duration = trimmedField<CallField::Duration>(p, bits);
        c.Cost = trimmedField<CallField::Cost>(p, bits);
        return c;
    }
#endif
    CallLine c;
    c.Entry = CallFieldBytes(line, CallField::Entry);
    c.Phone = CallFieldBytes(line, CallField::Phone);
    c.Date = CallFieldBytes(line, CallField::Date);
    c.Time = CallFieldBytes(line, CallField::Time);
    c.Units = CallFieldBytes(line, CallField::Units);
    c.Duration = CallFieldBytes(line, CallField::Duration);
    c.Cost = CallFieldBytes(line, CallField::Cost);
    return c;
}

// --- Minutes --------------------------------------------------------------------------

namespace {

int length(QByteArrayView s) { return int(s.size()); }
int length(const QString &s) { return TextLength(s); }
bool hasUpperS(QByteArrayView s) { return s.contains('S'); }
bool hasUpperS(const QString &s) { return HasUpperS(s); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// One algorithm for both kinds of text, so they cannot drift apart.
template<typename Text>
qint16 callMinutes(const Text &d)
{
    // Seconds: the fifth- and fourth-last characters. A text of fewer than
    // five characters would start them before the first and fails here.
    const qint16 seconds = TextToInt16(TrimText(SubText(d, length(d) - 4, 2)));

    const auto minutesText = TrimText(LeftText(d, 4));
    qint16 minutes = 0;
    if (!hasUpperS(minutesText)) {
        int digits = 0;
        while (digits < length(minutesText) && isDigit(minutesText[digits]))
            ++digits;
        // 100 minutes and more: cutting to two characters would count 123 as 12.
        if (digits >= 3)
            minutes = TextToInt16(LeftText(minutesText, digits));
        else
            minutes = TextToInt16(TrimText(LeftText(minutesText, 2)));
    }
    if (seconds > 0)
        minutes = AddInt16(minutes, 1); // a started minute counts whole
    return minutes;
}

} // namespace

qint16 CallMinutes(QByteArrayView duration)
{
    // The common form "MM:SS,hh" without the general path's conversions; any
    // other text takes the general path, so the results are the same.
    const qsizetype n = duration.size();
    if (n >= 5) {
        const char *p = duration.data();
        if (isDigit(p[0]) && isDigit(p[1]) && !isDigit(p[2]) && p[2] != 'S' && p[3] != 'S'
            && isDigit(p[n - 5]) && isDigit(p[n - 4])) {
            const int seconds = (p[n - 5] - '0') * 10 + (p[n - 4] - '0');
            const int minutes = (p[0] - '0') * 10 + (p[1] - '0');
            return qint16(seconds > 0 ? minutes + 1 : minutes);
        }
    }
    return callMinutes(duration);
}

qint16 CallMinutes(const QString &duration)
{
    return callMinutes(duration);
}
