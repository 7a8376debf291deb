// The store as an INI file: its place, the lock, what a change killed halfway
// leaves, the new file written beside the old one through to the disk and read
// back, and the reasons a change fails.

#include "settingsini_p.h"
#include "settingsstore_p.h"

#ifndef Q_OS_WIN

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storedetail {

namespace {

// $XDG_CONFIG_HOME/<application>/<application>.ini. The base directory rules
// count a relative $XDG_CONFIG_HOME as unset: else each working folder would
// have a store of its own.
QString configHome()
{
    if (!testRoot().isEmpty())
        return testRoot();
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

enum class FileKind { Absent, Regular, Other };

// Links are followed. Anything but a regular file (a pipe, a device, a folder)
// is never opened: a pipe would hold the caller until something writes to it.
FileKind kindOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? FileKind::Absent : FileKind::Other;
    return S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
}

// At most `limit` bytes of a regular file, opened without waiting and checked
// again once open.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// --- the change of the file --------------------------------------------------

// The longest a save waits for another one to finish; a lock held longer makes
// the save fail instead of freezing the window.
constexpr int StoreLockWaitMs = 3000;
constexpr int StoreLockSliceMs = 50;

QString reasonFor(int error, const QString &folder)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("In den Ordner „%1“ darf nicht geschrieben werden.").arg(folder);
    case EROFS:
        return QStringLiteral("Der Ordner „%1“ liegt auf einem schreibgeschützten Datenträger.").arg(folder);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Auf dem Datenträger ist nicht genug Platz frei.");
    case ENOTDIR:
        return QStringLiteral("Ein Teil des Pfades „%1“ ist kein Ordner.").arg(folder);
    default:
        return QStringLiteral("Das System meldet: %1.").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Makes the folder and those above it; 0, or the error of the first that could not be made.
int makeFolders(const QString &folder)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return 0;
    QStringList missing;
    QString existing = folder;
    while (!QFileInfo::exists(existing)) {
        missing.prepend(existing);
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    if (!QFileInfo(existing).isDir())
        return ENOTDIR;
    for (const QString &m : missing)
        if (::mkdir(QFile::encodeName(m).constData(), 0777) != 0 && errno != EEXIST)
            return errno;
    return QFileInfo(folder).isDir() ? 0 : ENOTDIR;
}

QString notRegularReason(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return reasonFor(errno, QFileInfo(path).absolutePath());
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("An der Stelle der Einstellungsdatei steht ein Ordner.");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("Die Einstellungsdatei ist eine benannte Pipe, keine gewöhnliche Datei.");
    return QStringLiteral("Die Einstellungsdatei ist keine gewöhnliche Datei.");
}

// The store's lock, the one Qt's own writes of the file take as well, so that
// no other instance writes meanwhile.
class StoreLock
{
public:
    StoreLock(const QString &lockName, const QString &storeName, const std::atomic<bool> *stop)
        : m_lock(lockName)
    {
        m_lock.setStaleLockTime(30000);
        const QString folder = QFileInfo(lockName).absolutePath();
        struct stat st;
        if (::lstat(QFile::encodeName(lockName).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                throw SettingsStoreError(QStringLiteral("An der Stelle der Sperrdatei steht ein Ordner."), lockName);
            if (!S_ISREG(st.st_mode))
                throw SettingsStoreError(QStringLiteral("Die Sperrdatei ist keine gewöhnliche Datei."), lockName);
            if (st.st_uid != ::geteuid())
                throw SettingsStoreError(
                    QStringLiteral("Die Sperrdatei gehört einem anderen Benutzer (Benutzernummer %1).").arg(st.st_uid),
                    lockName);
            // This process holds the lock only inside a change, and changes do
            // not nest: a lock naming it was left by an earlier process of the
            // same number, as in a container where the program always runs as
            // the first process. The removal takes the lock's own file lock,
            // so a lock that is really held stays.
            const Holder h = holder(lockName);
            if (h.pid == QCoreApplication::applicationPid()
                && (h.host.isEmpty() || h.host == QSysInfo::machineHostName()))
                m_lock.removeStaleLockFile();
        }
        // Waited for in slices, so that a save the user gives up on ends soon.
        QDeadlineTimer deadline(StoreLockWaitMs);
        do {
            if (m_lock.tryLock(std::min<qint64>(StoreLockSliceMs, deadline.remainingTime())))
                return;
            stopIfAsked(stop);
        } while (m_lock.error() == QLockFile::LockFailedError && !deadline.hasExpired());
        if (m_lock.error() == QLockFile::LockFailedError) {
            const Holder h = holder(lockName);
            throw SettingsStoreError(
                h.pid > 0 ? QStringLiteral("Ein anderes Programm (%1, Prozess %2%3) speichert gerade die Einstellungen.")
                                .arg(h.app.isEmpty() ? QStringLiteral("?") : h.app)
                                .arg(h.pid)
                                .arg(h.host.isEmpty() ? QString() : QStringLiteral(" auf ") + h.host)
                          : QStringLiteral("Ein anderes Programm speichert gerade die Einstellungen."),
                lockName);
        }
        const int error = ::access(QFile::encodeName(folder).constData(), W_OK) != 0 ? errno : EACCES;
        throw SettingsStoreError(reasonFor(error, folder), storeName);
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    struct Holder
    {
        qint64 pid = 0;
        QString app;
        QString host;
    };
    // The lines of a lock file: process number, program, host.
    static Holder holder(const QString &lockName)
    {
        Holder h;
        const std::optional<QByteArray> bytes = readRegularFile(lockName, 4096);
        if (!bytes)
            return h;
        const QList<QByteArray> lines = bytes->split('\n');
        h.pid = lines.value(0).trimmed().toLongLong();
        h.app = QString::fromUtf8(lines.value(1).trimmed());
        h.host = QString::fromUtf8(lines.value(2).trimmed());
        return h;
    }
    QLockFile m_lock;
};

// The file a change writes beside the store, removed unless it took the store's place.
class NewFile
{
public:
    explicit NewFile(const QFileInfo &target)
    {
        static std::atomic<int> counter{0};
        name = target.absolutePath() + QStringLiteral("/.") + target.fileName()
             + QStringLiteral(".%1-%2.new").arg(QCoreApplication::applicationPid()).arg(counter++);
    }
    ~NewFile()
    {
        if (!placed)
            QFile::remove(name);
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;
    QString name;
    bool placed = false;
};

// What a change killed halfway leaves beside the store (its new file, the check
// file and Qt's lock of earlier versions): only a change holds the store's
// lock, so under it any of them belongs to one that has ended.
void removeLeftovers(const QFileInfo &target)
{
    const QString prefix = QLatin1Char('.') + target.fileName() + QLatin1Char('.');
    const QRegularExpression leftover(QLatin1Char('^') + QRegularExpression::escape(prefix)
                                      + QStringLiteral("\\d+-\\d+\\.(new|check)(\\..*)?$"));
    const QDir folder(target.absolutePath());
    for (const QFileInfo &f :
         folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (leftover.match(f.fileName()).hasMatch())
            QFile::remove(f.absoluteFilePath());
    }
}

// Writes the bytes to a new file with the old file's permissions (and owner,
// where the process may set it), through to the disk; 0 or the error.
int writeNewFile(const QString &name, const QByteArray &bytes, const struct stat *old)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const auto fail = [fd](int error) {
        ::close(fd);
        return error;
    };
    if (old) {
        // Run as root on a user's file, the file stays the user's; a failure keeps root's.
        if (::geteuid() == 0 && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            return fail(errno);
    }
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0)
        return errno;
    return 0;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The values of the file read last. The values follow from the bytes alone,
// so a file that reads the same bytes again, whatever its time stamps, its
// place or its name, needs no second pass: the start, each opening of the
// options dialog and the save read a long list once.
class LastParse
{
public:
    std::shared_ptr<const StoreValues> Values(QByteArray bytes)
    {
        const QMutexLocker lock(&m_mutex);
        if (m_values && m_bytes == bytes)
            return m_values;
        auto values = std::make_shared<const StoreValues>(parseIni(bytes));
        m_bytes = std::move(bytes);
        m_values = values;
        return values;
    }
    // The file a save has put in place, with the values it was checked against.
    void Remember(QByteArray bytes, std::shared_ptr<const StoreValues> values)
    {
        const QMutexLocker lock(&m_mutex);
        m_bytes = std::move(bytes);
        m_values = std::move(values);
    }

private:
    QMutex m_mutex;
    QByteArray m_bytes;
    std::shared_ptr<const StoreValues> m_values;
};

LastParse &lastParse()
{
    static LastParse last;
    return last;
}

} // namespace

QString locationOf(const QString &application)
{
    return configHome() + QLatin1Char('/') + application + QLatin1Char('/') + application + QStringLiteral(".ini");
}

// None when the file is no regular file: every value then reads as its default.
std::shared_ptr<const StoreValues> readStore(const QString &application)
{
    const QString path = locationOf(application);
    switch (kindOf(path)) {
    case FileKind::Other:
        return nullptr;
    case FileKind::Absent:
        return std::make_shared<const StoreValues>();
    case FileKind::Regular:
        break;
    }
    std::optional<QByteArray> bytes = readRegularFile(path, MaxStoreBytes + 1);
    if (!bytes)
        return std::make_shared<const StoreValues>();
    return lastParse().Values(std::move(*bytes));
}

// One change of the store, whole or not at all. Under the store's lock, the
// values are read, changed, written as a new file beside the old one, read back
// and compared, and only then does the new file take the old one's place in one
// step. A full disk, a lock held too long or a store that is no regular file
// leave the old file as it was and fail with the reason.
void changeStore(const QString &application, const std::function<void(StoreValues &)> &change,
                 const std::atomic<bool> *stop)
{
    const QString path = locationOf(application);
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = makeFolders(folder))
        throw SettingsStoreError(reasonFor(error, folder), path);
    const StoreLock lock(path + QStringLiteral(".lock"), path, stop);

    const FileKind kind = kindOf(path);
    if (kind == FileKind::Other)
        throw SettingsStoreError(notRegularReason(path), path);
    // A store kept behind a link stays there, the link with it.
    const QFileInfo target(QFileInfo(path).isSymLink() && kind == FileKind::Regular
                               ? QFileInfo(path).canonicalFilePath()
                               : path);
    const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
    struct stat old;
    const bool hasOld = kind == FileKind::Regular && ::stat(targetName.constData(), &old) == 0;
    removeLeftovers(target);

    // What can be read is kept; the rest of a damaged file goes.
    StoreValues values;
    if (hasOld) {
        if (std::optional<QByteArray> bytes = readRegularFile(target.absoluteFilePath(), MaxStoreBytes + 1))
            values = *lastParse().Values(std::move(*bytes));
    }
    change(values);
    stopIfAsked(stop);
    const QByteArray bytes = serialise(values, path);

    NewFile next(target);
    if (const int error = writeNewFile(next.name, bytes, hasOld ? &old : nullptr))
        throw SettingsStoreError(reasonFor(error, target.absolutePath()), path);
    const std::optional<QByteArray> back = readRegularFile(next.name, MaxStoreBytes + 1);
    auto backValues = back ? std::make_shared<const StoreValues>(parseIni(*back)) : nullptr;
    if (!back || *back != bytes || backValues->sections != values.sections)
        throw SettingsStoreError(QStringLiteral("Die neue Einstellungsdatei ließ sich nicht unverändert zurücklesen."),
                                 path);
    stopIfAsked(stop); // the last moment at which the old store still stands
    if (::rename(QFile::encodeName(next.name).constData(), targetName.constData()) != 0)
        throw SettingsStoreError(reasonFor(errno, target.absolutePath()), path);
    next.placed = true;
    syncFolder(target.absolutePath());
    lastParse().Remember(*back, std::move(backValues));
}

} // namespace storedetail

#endif
