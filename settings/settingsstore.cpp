#include "settings/settingsstore.h"

#include "vb/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef Q_OS_WIN
// $XDG_CONFIG_HOME/<application>/<application>.ini, as Qt's INI format keeps a user's
// settings; the store is opened by that name alone, so no other file is read.
QString storeFileName(const QString &application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + application
         + QLatin1Char('/') + application + QStringLiteral(".ini");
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

// The bytes of a regular file, opened without waiting and checked again once open.
std::optional<QByteArray> readRegularFile(const QString &path)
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
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}
#endif

enum class Access { Read, Write };

#ifdef Q_OS_WIN
// The key under HKEY_CURRENT_USER that holds "VB and VBA Program Settings":
// "Software", or a test's own.
QString &registryRoot()
{
    static QString root = QStringLiteral("Software");
    return root;
}
#endif

// The store, or none when its file is no regular file: every value then reads
// as its default.
std::unique_ptr<QSettings> openStore(const QString &application, Access access = Access::Write)
{
#ifdef Q_OS_WIN
    // The classic per-user place of an application's sections: a tariff and
    // rules stored there carry over.
    const QString place = QStringLiteral("VB and VBA Program Settings\\") + application;
    std::unique_ptr<QSettings> s;
    if (access == Access::Read) {
        // Qt opens the key a store is made on for writing and so creates it; a
        // read goes through "Software", which always exists, and opens the keys
        // below it for reading only, so a first start leaves no trace.
        s = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + registryRoot(), QSettings::NativeFormat);
        s->beginGroup(QString(place).replace(QLatin1Char('\\'), QLatin1Char('/')));
    } else {
        s = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\") + registryRoot() + QLatin1Char('\\')
                                            + place,
                                        QSettings::NativeFormat);
    }
#else
    Q_UNUSED(access);
    const QString path = storeFileName(application);
    if (kindOf(path) == FileKind::Other)
        return nullptr;
    auto s = std::make_unique<QSettings>(path, QSettings::IniFormat);
#endif
    // The user's own store only: no system-wide values mixed in.
    s->setFallbacksEnabled(false);
    return s;
}

#ifndef Q_OS_WIN
// Qt writes the section "General" as [%General] and reads a plain [General]
// as keys outside any section. A store written by hand with [General] is read
// as the user meant it; the program's own writes go to [%General].
bool isGeneral(const QString &section)
{
    return section == QLatin1String("General");
}

using RawSections = QHash<QString, QHash<QString, QString>>;

// The text after "key=" of every key in the INI file, by section, as a person
// sees it; read once for each opened store, which reads the file once as well.
const RawSections &rawIniValues(const QSettings &store)
{
    static QPointer<const QSettings> cachedFor;
    static RawSections cached;
    if (cachedFor == &store)
        return cached;
    cachedFor = &store;
    cached.clear();
    const std::optional<QByteArray> bytes = readRegularFile(store.fileName());
    if (!bytes)
        return cached;
    QString section = QStringLiteral("General"); // keys before any header are top-level
    for (const QByteArray &rawLine : bytes->split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            section = end > 0 ? QString::fromUtf8(line.mid(1, end - 1).trimmed()) : QString();
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.startsWith(';') || line.startsWith('#'))
            continue;
        cached[section][QString::fromUtf8(line.left(eq).trimmed())] = QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    return cached;
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Whether a backslash of the raw text is one Qt's INI writer never puts there.
bool hasForeignEscape(const QString &raw)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != QLatin1Char('\\'))
            continue;
        if (i + 1 == raw.size())
            return true;
        const QChar c = raw[++i];
        if (c == QLatin1Char('x')) {
            if (i + 1 == raw.size() || !isHexDigit(raw[i + 1]))
                return true;
        } else if (c == QLatin1Char('0')) {
            if (i + 1 < raw.size() && isHexDigit(raw[i + 1]))
                return true;
        } else if (!QStringLiteral("\\\"abfnrtv").contains(c)) {
            return true;
        }
    }
    return false;
}
#endif

// Every value of the store is a text. What the program writes reads back
// unchanged: Qt's INI form of that text. A value written by hand that Qt would
// read as one of its own types (an unquoted comma makes a list, @Invalid(),
// @ByteArray(...) and the other @ forms) or with a backslash that Qt's writer
// never puts there (C:\Users) is taken literally, as the text after "=".
QString textOf(const QSettings &s, const QString &iniSection, const QString &key, const QVariant &v)
{
#ifndef Q_OS_WIN
    const bool text = v.typeId() == QMetaType::QString;
    const RawSections &raw = rawIniValues(s);
    const auto section = raw.constFind(iniSection);
    if (section != raw.constEnd()) {
        const auto value = section->constFind(key);
        if (value != section->constEnd() && (!text || hasForeignEscape(*value)))
            return *value;
    }
#else
    Q_UNUSED(s);
    Q_UNUSED(iniSection);
    Q_UNUSED(key);
#endif
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

#ifdef Q_OS_WIN
void syncOrFail(QSettings &s)
{
    s.sync();
    if (s.status() != QSettings::NoError)
        throw VbError("the settings store cannot be written");
}
#endif

// The operations on an open store; the public ones open it for one access.
QString readIn(QSettings *s, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!s)
        return defaultValue;
    s->beginGroup(section);
    const bool found = s->contains(key);
#ifdef Q_OS_WIN
    const QString iniSection = section;
#else
    const QString iniSection = isGeneral(section) ? QStringLiteral("%General") : section;
#endif
    const QString text = found ? textOf(*s, iniSection, key, s->value(key)) : QString();
    s->endGroup();
    if (found)
        return text;
#ifndef Q_OS_WIN
    if (isGeneral(section) && s->contains(key))
        return textOf(*s, QStringLiteral("General"), key, s->value(key));
#endif
    return defaultValue;
}

void writeIn(QSettings &s, const QString &section, const QString &key, const QString &value)
{
    s.beginGroup(section);
    s.setValue(key, value.isNull() ? QStringLiteral("") : value);
    s.endGroup();
#ifndef Q_OS_WIN
    // A hand-written copy under [General] would only confuse whoever reads the file next.
    if (isGeneral(section) && s.contains(key))
        s.remove(key);
#endif
}

void removeIn(QSettings &s, const QString &section, const QString &key)
{
    bool found = false;
    s.beginGroup(section);
    if (s.contains(key)) {
        s.remove(key);
        found = true;
    }
    s.endGroup();
#ifndef Q_OS_WIN
    if (isGeneral(section) && s.contains(key)) {
        s.remove(key);
        found = true;
    }
#endif
    if (!found)
        throw VbError("settings value not found");
}

QStringList keysIn(QSettings *s, const QString &section)
{
    if (!s)
        return {};
    s->beginGroup(section);
    QStringList keys = s->childKeys();
    s->endGroup();
#ifndef Q_OS_WIN
    if (isGeneral(section)) {
        for (const QString &k : s->childKeys())
            if (!keys.contains(k))
                keys.append(k);
    }
#endif
    return keys;
}

#ifndef Q_OS_WIN
// The longest a save waits for another one to finish; a lock held longer makes
// the save fail instead of freezing the window.
constexpr int StoreLockWaitMs = 3000;

// Files of one change beside the store, removed however the change ends.
class ChangeFiles
{
public:
    explicit ChangeFiles(const QString &target)
    {
        static std::atomic<int> counter{0};
        const QFileInfo info(target);
        const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName()
                           + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(counter++);
        writing = stem + QStringLiteral(".new");
        checking = stem + QStringLiteral(".check");
    }
    ~ChangeFiles()
    {
        QFile::remove(writing);
        QFile::remove(checking);
    }
    ChangeFiles(const ChangeFiles &) = delete;
    ChangeFiles &operator=(const ChangeFiles &) = delete;

    QString writing;
    QString checking;
};

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// One change of the store, whole or not at all. Under the store's lock, the file
// is written anew beside the old one with the change applied, read back from the
// disk and compared, and only then takes the old file's place in one step. A
// full disk, a lock held too long or a store that is no regular file leave the
// old file as it was and fail.
void changeStore(const QString &application, const std::function<void(QSettings &)> &change)
{
#ifdef Q_OS_WIN
    auto s = openStore(application);
    change(*s);
    syncOrFail(*s);
#else
    const QString path = storeFileName(application);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw VbError("the settings folder cannot be made");
    // The lock Qt's own writes of this file take, so that no other instance writes meanwhile.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(StoreLockWaitMs))
        throw VbError("the settings store is locked");

    const FileKind kind = kindOf(path);
    if (kind == FileKind::Other)
        throw VbError("the settings store is no regular file");
    // A store kept behind a link stays there, the link with it.
    const QString target = QFileInfo(path).isSymLink() && kind == FileKind::Regular
                             ? QFileInfo(path).canonicalFilePath()
                             : path;
    QByteArray old;
    if (kind == FileKind::Regular) {
        const std::optional<QByteArray> bytes = readRegularFile(target);
        if (!bytes)
            throw VbError("the settings store cannot be read");
        old = *bytes;
    }

    ChangeFiles files(target);
    {
        QFile copy(files.writing);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(old) != old.size() || !copy.flush())
            throw VbError("the settings store cannot be written");
        copy.close();
        if (copy.error() != QFileDevice::NoError || QFileInfo(files.writing).size() != old.size())
            throw VbError("the settings store cannot be written");
    }
    QHash<QString, QVariant> intended;
    {
        QSettings next(files.writing, QSettings::IniFormat);
        // A file that is no INI file at all keeps nothing worth keeping.
        if (next.status() == QSettings::FormatError)
            next.clear();
        change(next);
        next.sync();
        if (next.status() != QSettings::NoError)
            throw VbError("the settings store cannot be written");
        for (const QString &key : next.allKeys())
            intended.insert(key, next.value(key));
    }
    // Read back under a name Qt has not seen: under the old one it would answer
    // from what it wrote, whatever reached the disk.
    if (!QFile::rename(files.writing, files.checking))
        throw VbError("the settings store cannot be written");
    {
        QSettings written(files.checking, QSettings::IniFormat);
        const QStringList keys = written.allKeys();
        if (written.status() != QSettings::NoError || keys.size() != intended.size())
            throw VbError("the settings were not written completely");
        for (const QString &key : keys) {
            const auto it = intended.constFind(key);
            if (it == intended.constEnd() || written.value(key) != *it)
                throw VbError("the settings were not written completely");
        }
    }
    if (::rename(QFile::encodeName(files.checking).constData(), QFile::encodeName(target).constData()) != 0)
        throw VbError("the settings store cannot be written");
    syncFolder(QFileInfo(target).absolutePath());
#endif
}

} // namespace

void SetRegistryRootForTesting(const QString &keyUnderCurrentUser)
{
#ifdef Q_OS_WIN
    registryRoot() = keyUnderCurrentUser.isEmpty() ? QStringLiteral("Software") : keyUnderCurrentUser;
#else
    Q_UNUSED(keyUnderCurrentUser);
#endif
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    return readIn(openStore(application, Access::Read).get(), section, key, defaultValue);
}

void WriteSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    changeStore(application, [&](QSettings &s) { writeIn(s, section, key, value); });
}

void RemoveSetting(const QString &application, const QString &section, const QString &key)
{
    changeStore(application, [&](QSettings &s) { removeIn(s, section, key); });
}

QStringList SettingKeys(const QString &application, const QString &section)
{
    return keysIn(openStore(application, Access::Read).get(), section);
}

SettingsStore::SettingsStore(const QString &application)
    : m_settings(openStore(application, Access::Read))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Read(const QString &section, const QString &key, const QString &defaultValue)
{
    return readIn(m_settings.get(), section, key, defaultValue);
}

QStringList SettingsStore::Keys(const QString &section)
{
    return keysIn(m_settings.get(), section);
}

void SettingsChange::Write(const QString &section, const QString &key, const QString &value)
{
    writeIn(m_settings, section, key, value);
}

void SettingsChange::Remove(const QString &section, const QString &key)
{
    removeIn(m_settings, section, key);
}

QStringList SettingsChange::Keys(const QString &section)
{
    return keysIn(&m_settings, section);
}

void ChangeSettings(const QString &application, const std::function<void(SettingsChange &)> &change)
{
    changeStore(application, [&](QSettings &s) {
        SettingsChange c(s);
        change(c);
    });
}
