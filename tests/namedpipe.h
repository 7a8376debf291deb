#pragma once

// A named pipe that tells whether anyone opened it for reading. A thread waits
// to open it for writing, which only happens once a reader has opened it, and
// closes it again at once, so a reader that blocks in open() gets an empty file
// instead of hanging the test; then it waits for the next reader.

#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
// Windows has no named pipe in the file system: none is made, and the tests
// that need one skip themselves there (QF_SKIP_ON_WINDOWS).
class NamedPipe
{
public:
    explicit NamedPipe(const QString &) {}
    bool made() const { return false; }
    bool opened() const { return false; }
    bool openedForReading() { return false; }
};
#else
#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class NamedPipe
{
public:
    explicit NamedPipe(const QString &path)
        : m_name(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_name.constData(), 0600) == 0;
        if (m_made) {
            m_writer = std::thread([this] {
                while (!m_released) {
                    const int fd = ::open(m_name.constData(), O_WRONLY);
                    if (fd < 0)
                        break;
                    if (!m_released)
                        m_opened = true;
                    ::close(fd);
                }
            });
        }
    }
    ~NamedPipe() { release(); }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool made() const { return m_made; }
    // Whether a reader has opened the pipe so far; it stays watched.
    bool opened() const { return m_opened; }
    // Whether a reader opened the pipe before release().
    bool openedForReading()
    {
        release();
        return m_opened;
    }

private:
    void release()
    {
        if (!m_writer.joinable())
            return;
        m_released = true;
        const int fd = ::open(m_name.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_name;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::atomic<bool> m_opened{false};
    std::thread m_writer;
};
#endif
