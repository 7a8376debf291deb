#pragma once

// A call list as the import reads it: the file by offset, safe to read from
// several threads at once, and its lines from any offset on. The file is read
// in pieces into buffers that are used again, so nothing keeps a view into the
// file: a file cut short or rewritten while or after it is read can change
// neither the program's memory nor a line already given out.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

// The end of a call list's line that starts at `begin` in the bytes
// [base, base + size), searched for from `from` on: a line ends at LF or CR LF
// (a CR elsewhere is text). Gives the line's end without its line end and
// where the next line starts; false when no LF lies in [from, size).
inline bool FindLineEnd(const char *base, qsizetype begin, qsizetype from, qsizetype size, qsizetype &end,
                        qsizetype &next)
{
    const void *lf = std::memchr(base + from, '\n', size_t(size - from));
    if (!lf)
        return false;
    end = static_cast<const char *>(lf) - base;
    next = end + 1;
    if (end > begin && base[end - 1] == '\r')
        --end;
    return true;
}

// --- The file, read by offset --------------------------------------------------------

// A read asked not to go on: the reading was cancelled.
struct ReadCancelled
{
};

class CallListSource
{
public:
    CallListSource();
    ~CallListSource();
    CallListSource(const CallListSource &) = delete;
    CallListSource &operator=(const CallListSource &) = delete;

    // Fails when the path names no readable regular file (missing, a folder, a
    // pipe or device, no access) or one larger than CallListFile::MaxBytes.
    void Open(const QString &path);
    // A call list already in memory, read as the file would be.
    void OpenBuffer(const QByteArray &data);
    void Close();
    bool IsOpen() const;
    // The size when the file was opened: nothing after it is read.
    qint64 Size() const { return m_size; }
    // Up to n bytes from offset; fewer only at the end of the file (or of Size()).
    // Safe to call from several threads at once. Fails on a read error.
    qsizetype ReadAt(qint64 offset, char *into, qsizetype n) const;

    // Counts the bytes each read gives into `bytesRead`, and makes every read
    // after `cancelled` is set fail with ReadCancelled; either may be null.
    // Set before Open, they stay until set again.
    void SetProgress(std::atomic<qint64> *bytesRead, const std::atomic<bool> *cancelled)
    {
        m_bytesRead = bytesRead;
        m_cancelled = cancelled;
    }

    // Tests: called before every read, on the thread that reads, with its offset.
    using ReadHook = std::function<void(qint64 offset)>;
    static void SetReadHookForTesting(ReadHook hook);

private:
    void dropEndOfFileMark();

    struct Data;
    std::unique_ptr<Data> d;
    qint64 m_size = 0;
    std::atomic<qint64> *m_bytesRead = nullptr;
    const std::atomic<bool> *m_cancelled = nullptr;
};

// Lines of the file from an offset on, each without its line end (LF or CR LF; a
// CR elsewhere is text; a last line without a line end is a line). A line stays
// valid until the next call; Last() gives it again after that call.
class CallLineCursor
{
public:
    // Pieces of 64 KB stay in the reading core's own cache and, on a thread among
    // many, take few fresh pages of memory (each costs a page fault).
    CallLineCursor(const CallListSource &file, qint64 offset, qsizetype piece = qsizetype(64) << 10);
    // The next line; false at the end of the file, where no line starts.
    bool Next(QByteArrayView &line);
    // Moves on to the first line that starts at or after the offset given at
    // construction (which itself may lie inside a line); false at the end of the file.
    bool SkipToLineStart();
    // The offset of the next line's start.
    qint64 Offset() const { return m_offset; }
    // The line Next gave last, valid until Next gives another.
    QByteArrayView Last() const { return QByteArrayView(m_buffer.get() + m_last, m_lastSize); }
    // That line and the bytes read after it, valid as long as the line: what
    // may be read past the line's own bytes.
    QByteArrayView LastAndAfter() const { return QByteArrayView(m_buffer.get() + m_last, m_end - m_last); }

private:
    bool fill(); // more bytes after the buffer's end; false at the end of the file

    const CallListSource &m_file;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity;
    qsizetype m_begin = 0;    // the next line's start in the buffer
    qsizetype m_last = 0;     // the line Next gave last, kept when the buffer is refilled
    qsizetype m_lastSize = 0;
    qsizetype m_end = 0;      // bytes in the buffer
    qint64 m_offset;       // file offset of m_begin
    bool m_eof = false;
};
