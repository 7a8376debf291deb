#include "import/calllist.h"

#include "import/callread.h"

#include "vb/error.h"
#include "vb/text.h"

#include <cstring>
#include <new>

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

// Old DOS and Windows exports close the text with a Ctrl-Z byte; sequential
// input reads it as the end of the file.
void CallListFile::dropEndOfFileMark()
{
    if (!m_data.isEmpty() && m_data.back() == '\x1A')
        m_data.chop(1);
}

void CallListFile::OpenBuffer(const QByteArray &data)
{
    Close();
    m_data = data;
    dropEndOfFileMark();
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
    const void *lf = std::memchr(base + begin, '\n', size_t(size - begin));
    qsizetype end = size;
    if (lf) {
        end = static_cast<const char *>(lf) - base;
        m_pos = end + 1;
        if (end > begin && base[end - 1] == '\r')
            --end;
    } else {
        m_pos = size;
    }
    return QByteArrayView(base + begin, end - begin);
}

// --- Fields -------------------------------------------------------------------------

CallLine CutCallLine(QByteArrayView line)
{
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
