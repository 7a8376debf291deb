#include "import/callsource.h"

#include "import/calllist.h"
#include "vb/error.h"
#include "vb/filename.h"

#include <QFile>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void fail(const char *what) { throw VbError(what); }

CallListSource::ReadHook g_readHook;

} // namespace

// --- The file, read by offset --------------------------------------------------------

struct CallListSource::Data
{
    QByteArray buffer; // a call list given in memory
    bool inMemory = false;
#ifdef Q_OS_UNIX
    int fd = -1;
#else
    QFile file;
    QMutex lock; // one position for every thread
#endif
};

CallListSource::CallListSource() = default;

CallListSource::~CallListSource()
{
    Close();
}

void CallListSource::Open(const QString &path)
{
    Close();
    // Only a regular file is a call list: opening a pipe would wait until
    // something writes to it, and a device such as /dev/zero never ends.
    if (path.isEmpty() || !StatPath(path).isFile)
        fail("file not found");
    auto data = std::make_unique<Data>();
#ifdef Q_OS_UNIX
    // Without waiting: opening a pipe that no one writes to would wait for ever.
    const QByteArray name = NativeNameOfPath(path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail("file not found");
    data->fd = fd;
    struct stat st;
    // Read by offset, a file has to be one that has them.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail("file not found");
    }
    m_size = qint64(st.st_size);
#else
    data->file.setFileName(path);
    if (!data->file.open(QIODevice::ReadOnly) || data->file.isSequential())
        fail("file not found");
    m_size = data->file.size();
#endif
    d = std::move(data);
    if (m_size > CallListFile::MaxBytes) {
        Close();
        fail("file too large");
    }
    dropEndOfFileMark();
}

void CallListSource::OpenBuffer(const QByteArray &data)
{
    Close();
    auto given = std::make_unique<Data>();
    given->buffer = data;
    given->inMemory = true;
    d = std::move(given);
    m_size = data.size();
    dropEndOfFileMark();
}

void CallListSource::dropEndOfFileMark()
{
    // Old DOS and Windows exports close the text with a Ctrl-Z byte; sequential
    // input reads it as the end of the file.
    char last = 0;
    if (m_size > 0 && ReadAt(m_size - 1, &last, 1) == 1 && last == '\x1A')
        m_size -= 1;
}

void CallListSource::Close()
{
    if (!d)
        return;
#ifdef Q_OS_UNIX
    if (!d->inMemory)
        ::close(d->fd);
#endif
    d.reset();
    m_size = 0;
}

bool CallListSource::IsOpen() const
{
    return d != nullptr;
}

qsizetype CallListSource::ReadAt(qint64 offset, char *into, qsizetype n) const
{
    if (!d)
        fail("bad file mode");
    if (offset >= m_size || n <= 0)
        return 0;
    n = qsizetype(std::min<qint64>(n, m_size - offset));
    if (g_readHook)
        g_readHook(offset);
    if (m_cancelled && m_cancelled->load(std::memory_order_relaxed))
        throw ReadCancelled();
    if (d->inMemory) {
        const qsizetype got = qsizetype(std::min<qint64>(n, d->buffer.size() - offset));
        std::memcpy(into, d->buffer.constData() + offset, size_t(got));
        if (m_bytesRead)
            m_bytesRead->fetch_add(got, std::memory_order_relaxed);
        return got;
    }
    qsizetype got = 0;
    while (got < n) {
#ifdef Q_OS_UNIX
        const ssize_t r = ::pread(d->fd, into + got, size_t(n - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
#else
        qint64 r;
        {
            QMutexLocker locker(&d->lock);
            r = d->file.seek(offset + got) ? d->file.read(into + got, n - got) : -1;
        }
#endif
        if (r < 0)
            fail("file read error");
        if (r == 0)
            break; // cut short since it was opened
        got += qsizetype(r);
    }
    if (m_bytesRead)
        m_bytesRead->fetch_add(got, std::memory_order_relaxed);
    return got;
}

void CallListSource::SetReadHookForTesting(ReadHook hook)
{
    g_readHook = std::move(hook);
}

// --- Lines ------------------------------------------------------------------------------

CallLineCursor::CallLineCursor(const CallListSource &file, qint64 offset, qsizetype piece)
    : m_file(file)
    , m_buffer(std::make_unique_for_overwrite<char[]>(size_t(piece)))
    , m_capacity(piece)
    , m_offset(offset)
{
}

bool CallLineCursor::fill()
{
    if (m_eof)
        return false;
    // What is still needed moves to the front: the line being cut and the one before.
    if (m_last > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_last, size_t(m_end - m_last));
        m_begin -= m_last;
        m_end -= m_last;
        m_last = 0;
    }
    if (m_end == m_capacity) {
        // A line longer than the buffer: the buffer grows to hold it whole.
        auto bigger = std::make_unique_for_overwrite<char[]>(size_t(m_capacity) * 2);
        std::memcpy(bigger.get(), m_buffer.get(), size_t(m_end));
        m_buffer = std::move(bigger);
        m_capacity *= 2;
    }
    const qint64 at = m_offset + (m_end - m_begin);
    const qsizetype got = m_file.ReadAt(at, m_buffer.get() + m_end, m_capacity - m_end);
    if (got == 0) {
        m_eof = true;
        return false;
    }
    m_end += got;
    return true;
}

bool CallLineCursor::Next(QByteArrayView &line)
{
    qsizetype searched = m_begin;
    for (;;) {
        qsizetype end, next;
        if (!FindLineEnd(m_buffer.get(), m_begin, searched, m_end, end, next)) {
            const qsizetype before = m_begin;
            searched = m_end;
            if (fill()) {
                searched -= before - m_begin; // the bytes may have moved to the front
                continue;
            }
            if (m_end == m_begin)
                return false; // no line starts here
            end = next = m_end; // the last line, without a line end
        }
        m_last = m_begin;
        m_lastSize = end - m_begin;
        line = Last();
        m_offset += next - m_begin;
        m_begin = next;
        return true;
    }
}

bool CallLineCursor::SkipToLineStart()
{
    // A line starts at the offset when the byte before it ends a line: what
    // runs from that byte to the next line end belongs to the line before.
    if (m_offset == 0)
        return true;
    m_offset -= 1;
    QByteArrayView before;
    return Next(before);
}
