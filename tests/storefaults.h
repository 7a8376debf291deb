#pragma once

// Faults of the file system under the settings store, for the tests of a save
// that must never lose what was stored.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QString>

#ifdef Q_OS_WIN
namespace QfTest {

// The faults below are made with POSIX means (a file size limit, a tmpfs, the
// INI store's lock file); Windows keeps the store in the registry, and the tests
// that need them skip themselves there (QF_SKIP_ON_WINDOWS).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64) {}
    bool active() const { return false; }
};

class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &) {}
    QString error() const { return QStringLiteral("no tmpfs on Windows"); }
    bool fillLeaving(qint64) { return false; }
};

class ForeignLock
{
public:
    ForeignLock(const QString &, bool) {}
    bool made() const { return false; }
};

} // namespace QfTest
#else
#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QfTest {

// Files of this process cannot grow beyond `bytes` while it lives: a write past
// it fails as on a full disk (EFBIG instead of ENOSPC; SIGXFSZ is ignored).
// Needs no privileges.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = rlim_t(bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_previous)(int) = nullptr;
    bool m_active = false;
};

// A small tmpfs mounted on a folder, which fillLeaving() fills up to a few free
// bytes: a real full disk. Mounting needs root (and a system that allows it);
// error() says why when it could not be made.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &folder)
        : m_folder(folder)
    {
        if (geteuid() != 0) {
            m_error = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        QDir().mkpath(folder);
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=700")
            != 0) {
            m_error = QStringLiteral("tmpfs not mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    QString error() const { return m_error; }

    // Fills the file system, then frees `bytes` (one block is 4096) again.
    bool fillLeaving(qint64 bytes)
    {
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const qint64 full = filler.size();
        filler.close();
        return full > bytes && filler.resize(full - bytes);
    }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
};

// Who a lock file names: another instance that lives (a child of this process,
// the same program, sleeping), one that has ended (a lock a crash left behind),
// or this very process (a crash of an earlier process of the same number, as in
// a container where the program is always the first process).
enum class LockHolder { LiveProcess, EndedProcess, ThisProcess };

// The lock file another instance leaves while it saves. Written as a plain
// file, so that only what it says counts.
class ForeignLock
{
public:
    ForeignLock(const QString &lockName, bool live)
        : ForeignLock(lockName, live ? LockHolder::LiveProcess : LockHolder::EndedProcess)
    {
    }
    ForeignLock(const QString &lockName, LockHolder holder)
        : m_name(lockName)
    {
        QByteArray contents;
        {
            QLockFile sample(lockName);
            if (!sample.tryLock(0))
                return;
            QFile f(lockName);
            if (!f.open(QIODevice::ReadOnly))
                return;
            contents = f.readAll();
        }
        qint64 pid = 0;
        if (holder == LockHolder::EndedProcess) {
            QProcess ended;
            ended.start(QStringLiteral("/bin/true"));
            if (!ended.waitForStarted())
                return;
            pid = ended.processId();
            if (!ended.waitForFinished())
                return;
        } else if (holder == LockHolder::LiveProcess) {
            m_child = ::fork();
            if (m_child < 0)
                return;
            if (m_child == 0) {
                ::pause();
                ::_exit(0);
            }
            pid = m_child;
        }
        if (pid)
            contents.replace(0, contents.indexOf('\n'), QByteArray::number(pid));
        QFile lock(lockName);
        m_made = lock.open(QIODevice::WriteOnly | QIODevice::NewOnly) && lock.write(contents) == contents.size();
    }
    ~ForeignLock()
    {
        QFile::remove(m_name);
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    ForeignLock(const ForeignLock &) = delete;
    ForeignLock &operator=(const ForeignLock &) = delete;
    bool made() const { return m_made; }

private:
    QString m_name;
    pid_t m_child = -1;
    bool m_made = false;
};

// A folder no one may write in, root included: a read-only file system mounted
// on it when running as root (who writes in any folder otherwise), else the
// folder's write permission taken away. error() says why when it could not be made.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray name = QFile::encodeName(folder);
        if (geteuid() == 0) {
            if (::mount("tmpfs", name.constData(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") != 0) {
                m_error = QStringLiteral("tmpfs not mounted read-only: ") + QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
            m_mounted = true;
        } else if (::chmod(name.constData(), 0555) != 0) {
            m_error = QStringLiteral("chmod: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_made = true;
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        else if (m_made)
            ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    QString error() const { return m_error; }

private:
    QString m_folder;
    QString m_error;
    bool m_mounted = false;
    bool m_made = false;
};

} // namespace QfTest
#endif
