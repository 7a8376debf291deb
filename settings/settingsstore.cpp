#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>

#ifndef Q_OS_WIN
#include <QLockFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

SettingsStoreError::SettingsStoreError(const QString &reason, const QString &location)
    : VbError(reason.toStdString())
    , m_reason(reason)
    , m_location(location)
{
}

namespace {

QString &testRoot()
{
    static QString root;
    return root;
}

const QString General = QStringLiteral("General");

// A key of a numbered list: an entry's position in plain decimal.
bool isListKey(const QString &key)
{
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Named keys first, by name, then the numbered ones in their order.
bool keyOrder(const QString &a, const QString &b)
{
    const bool la = isListKey(a), lb = isListKey(b);
    if (la != lb)
        return lb;
    if (la && a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QStringList orderedKeys(const QMap<QString, QString> &section)
{
    QStringList keys = section.keys();
    std::sort(keys.begin(), keys.end(), keyOrder);
    return keys;
}

// Qt's INI format writes the section "General" as [%General] and keeps a plain
// [General] for keys outside any section. A store written by hand with
// [General] is read as the user meant it; the program's own writes go to the
// section itself.
bool readsTopLevelToo(const QString &section)
{
#ifdef Q_OS_WIN
    Q_UNUSED(section);
    return false;
#else
    return section == General;
#endif
}

// The operations on the values of a store.
QString readIn(const StoreValues *v, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!v)
        return defaultValue;
    for (const QString &name : {section, QString()}) {
        const auto s = v->sections.constFind(name);
        if (s != v->sections.constEnd()) {
            const auto value = s->constFind(key);
            if (value != s->constEnd())
                return *value;
        }
        if (!readsTopLevelToo(section))
            break;
    }
    return defaultValue;
}

bool removeFrom(StoreValues &v, const QString &section, const QString &key)
{
    const auto s = v.sections.find(section);
    if (s == v.sections.end() || s->remove(key) == 0)
        return false;
    if (s->isEmpty())
        v.sections.erase(s);
    return true;
}

void writeIn(StoreValues &v, const QString &section, const QString &key, const QString &value)
{
    v.sections[section].insert(key, value.isNull() ? QStringLiteral("") : value);
    // A hand-written copy under [General] would only confuse whoever reads the file next.
    if (readsTopLevelToo(section))
        removeFrom(v, QString(), key);
}

void removeIn(StoreValues &v, const QString &section, const QString &key)
{
    bool found = removeFrom(v, section, key);
    if (readsTopLevelToo(section))
        found = removeFrom(v, QString(), key) || found;
    if (!found)
        throw VbError("settings value not found");
}

// The keys "0" to "count - 1" in the order of the section's map (as texts
// compare), so that each is put at the map's end.
void listKeysInOrder(qsizetype count, qsizetype number, const std::function<void(qsizetype)> &take)
{
    if (number >= count)
        return;
    take(number);
    if (number == 0)
        return;
    for (int digit = 0; digit <= 9 && number * 10 + digit < count; ++digit)
        listKeysInOrder(count, number * 10 + digit, take);
}

void writeListIn(StoreValues &v, const QString &section, const QStringList &entries)
{
    // The numbered keys in the map's order, then the others as they were: as
    // digits sort before letters, each of them mostly goes to the map's end.
    QMap<QString, QString> &old = v.sections[section];
    QMap<QString, QString> next;
    const qsizetype count = entries.size();
    for (int first = 0; first <= 9; ++first)
        listKeysInOrder(count, first, [&](qsizetype k) {
            const QString &entry = entries[k];
            next.insert(next.cend(), QString::number(k), entry.isNull() ? QStringLiteral("") : entry);
        });
    for (auto value = old.constBegin(); value != old.constEnd(); ++value)
        if (!isListKey(value.key()))
            next.insert(next.cend(), value.key(), value.value());
    old = std::move(next);
    if (old.isEmpty())
        v.sections.remove(section);
    if (readsTopLevelToo(section)) {
        const auto top = v.sections.find(QString());
        if (top != v.sections.end()) {
            for (auto value = top->begin(); value != top->end();)
                value = isListKey(value.key()) ? top->erase(value) : std::next(value);
            if (top->isEmpty())
                v.sections.erase(top);
        }
    }
}

// The keys of a section; a key with a "/" belongs to a section below it.
QStringList keysIn(const StoreValues *v, const QString &section)
{
    QStringList keys;
    if (!v)
        return keys;
    const auto own = v->sections.constFind(section);
    if (own != v->sections.constEnd())
        for (auto k = own->keyBegin(); k != own->keyEnd(); ++k)
            if (!k->contains(QLatin1Char('/')))
                keys.append(*k);
    const auto top = v->sections.constFind(QString());
    if (readsTopLevelToo(section) && top != v->sections.constEnd())
        for (auto k = top->keyBegin(); k != top->keyEnd(); ++k)
            if (!k->contains(QLatin1Char('/')) && (own == v->sections.constEnd() || !own->contains(*k)))
                keys.append(*k);
    return keys;
}

// The values of the keys "0", "1", "2", ... of a section up to the first
// absent one, found in one pass over the section rather than a search a key.
QStringList listIn(const StoreValues *v, const QString &section)
{
    QStringList list;
    if (!v)
        return list;
    QList<const QMap<QString, QString> *> places; // the section's own values first
    const auto own = v->sections.constFind(section);
    if (own != v->sections.constEnd())
        places << &*own;
    const auto top = v->sections.constFind(QString());
    if (readsTopLevelToo(section) && top != v->sections.constEnd())
        places << &*top;
    qsizetype keys = 0;
    for (const auto *values : places)
        keys += values->size();
    // A list cannot be longer than the keys there are.
    QList<const QString *> at(keys, nullptr);
    for (const auto *values : places) {
        for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
            const QString &key = it.key();
            if (key.size() > 9 || !isListKey(key))
                continue;
            const qsizetype k = key.toInt();
            if (k < keys && !at[k])
                at[k] = &it.value();
        }
    }
    for (const QString *value : at) {
        if (!value)
            break;
        list << *value;
    }
    return list;
}

// ---------------------------------------------------------------------------
// The registry (and any QSettings store with a native format): read whole,
// changed in an order that leaves no list of two saves' entries.

QString nativeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

[[maybe_unused]] StoreValues readNative(QSettings &s)
{
    StoreValues v;
    for (const QString &key : s.childKeys())
        v.sections[QString()].insert(key, nativeText(s.value(key)));
    for (const QString &section : s.childGroups()) {
        s.beginGroup(section);
        QMap<QString, QString> &values = v.sections[section];
        for (const QString &key : s.childKeys())
            values.insert(key, nativeText(s.value(key)));
        s.endGroup();
        if (values.isEmpty())
            v.sections.remove(section);
    }
    return v;
}

QString nativeKey(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

// The registry through Qt, which writes each value at once.
class NativeValues : public ValueByValueStore
{
public:
    explicit NativeValues(QSettings &s)
        : m_s(s)
    {
    }
    bool Write(const QString &section, const QString &key, const QString &value) override
    {
        m_s.setValue(nativeKey(section, key), value);
        return m_s.status() == QSettings::NoError;
    }
    bool Remove(const QString &section, const QString &key) override
    {
        m_s.remove(nativeKey(section, key));
        return m_s.status() == QSettings::NoError;
    }

private:
    QSettings &m_s;
};

[[maybe_unused]] bool applyNative(QSettings &s, const StoreValues &from, const StoreValues &to)
{
    NativeValues values(s);
    if (!ApplyValueByValue(values, from, to))
        return false;
    s.sync();
    return s.status() == QSettings::NoError;
}

#ifdef Q_OS_WIN

// The classic per-user place of an application's sections: a tariff and rules
// stored there carry over.
QString registryRoot()
{
    return testRoot().isEmpty() ? QStringLiteral("HKEY_CURRENT_USER\\Software") : testRoot();
}

QString registryPlace(const QString &application)
{
    return QStringLiteral("VB and VBA Program Settings\\") + application;
}

QString locationOf(const QString &application)
{
    return registryRoot() + QLatin1Char('\\') + registryPlace(application);
}

enum class Access { Read, Write };

std::unique_ptr<QSettings> openRegistry(const QString &application, Access access)
{
    std::unique_ptr<QSettings> s;
    if (access == Access::Read) {
        // Qt opens the key a store is made on for writing and so creates it; a
        // read goes through the root ("Software", which always exists) and opens
        // the keys below it for reading only, so a first start leaves no trace.
        s = std::make_unique<QSettings>(registryRoot(), QSettings::NativeFormat);
        s->beginGroup(registryPlace(application).replace(QLatin1Char('\\'), QLatin1Char('/')));
    } else {
        s = std::make_unique<QSettings>(locationOf(application), QSettings::NativeFormat);
    }
    // The user's own store only: no system-wide values mixed in.
    s->setFallbacksEnabled(false);
    return s;
}

std::shared_ptr<const StoreValues> readStore(const QString &application)
{
    auto s = openRegistry(application, Access::Read);
    return std::make_shared<const StoreValues>(readNative(*s));
}

// Written value by value, as the registry is; read back through a key opened
// afresh. A change the registry refuses, or that does not read back, is undone
// as far as the registry lets it.
void changeStore(const QString &application, const std::function<void(StoreValues &)> &change)
{
    const QString location = locationOf(application);
    auto s = openRegistry(application, Access::Write);
    const StoreValues before = readNative(*s);
    if (s->status() != QSettings::NoError)
        throw SettingsStoreError(QStringLiteral("Der Registrierungsschlüssel kann nicht gelesen werden."), location);
    StoreValues after = before;
    change(after);
    bool done = applyNative(*s, before, after);
    if (done) {
        auto check = openRegistry(application, Access::Write);
        done = readNative(*check).sections == after.sections;
    }
    if (!done) {
        auto undo = openRegistry(application, Access::Write);
        applyNative(*undo, readNative(*undo), before);
        throw SettingsStoreError(
            QStringLiteral("Der Registrierungsschlüssel kann nicht vollständig beschrieben werden."), location);
    }
}

#else // the INI file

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

QString locationOf(const QString &application)
{
    return configHome() + QLatin1Char('/') + application + QLatin1Char('/') + application + QStringLiteral(".ini");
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

// --- Qt's INI syntax, line by line -----------------------------------------

bool isHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char16_t c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// A key or section name: "\" stands for "/", %XX and %UXXXX for characters.
QString unescapeKey(QByteArrayView raw)
{
    const QString decoded = QString::fromUtf8(raw);
    QString result;
    result.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size();) {
        const QChar c = decoded[i];
        if (c == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c != QLatin1Char('%') || i + 1 == decoded.size()) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        if (decoded[first] == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code = first + digits <= decoded.size()
                              ? QStringView(decoded).sliced(first, digits).toUShort(&ok, 16)
                              : 0;
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

QByteArray escapeKey(const QString &key)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray result;
    result.reserve(key.size());
    for (QChar qc : key) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            result += '\\';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                   || c == '-' || c == '.') {
            result += char(c);
        } else if (c <= 0xff) {
            result += '%';
            result += hex[c / 16];
            result += hex[c % 16];
        } else {
            result += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                result += hex[(c >> shift) & 0xf];
        }
    }
    return result;
}

void chopTrailingBlanks(QString &s, qsizetype limit)
{
    qsizetype n = s.size();
    while (n > limit && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QLatin1Char('\t')))
        --n;
    s.truncate(n);
}

// Qt's reading of a value: escapes, quotes, and unquoted commas, which make a
// list. Returns whether it is a list; `text` is the value when it is none.
bool unescapeValue(QByteArrayView raw, QString &text)
{
    static const char simple[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                     {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool list = false, inQuotes = false, quoted = false;
    QString current;
    const qsizetype n = raw.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && (raw[i] == ' ' || raw[i] == '\t'))
            ++i;
    };
    skipBlanks();
    qsizetype chopLimit = 0;
    while (i < n) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= n)
                break;
            const char e = raw[i++];
            const auto s = std::find_if(std::begin(simple), std::end(simple), [e](const char *p) { return p[0] == e; });
            if (s != std::end(simple)) {
                current += QLatin1Char((*s)[1]);
            } else if (e == 'x') {
                if (i < n && isHexDigit(uchar(raw[i]))) {
                    char16_t value = 0;
                    while (i < n && isHexDigit(uchar(raw[i])))
                        value = char16_t((value << 4) + hexValue(uchar(raw[i++])));
                    current += QChar(value);
                }
            } else if (e >= '0' && e <= '7') {
                char16_t value = char16_t(e - '0');
                while (i < n && raw[i] >= '0' && raw[i] <= '7')
                    value = char16_t((value << 3) + (raw[i++] - '0'));
                current += QChar(value);
            }
            chopLimit = current.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                chopLimit = current.size();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(current, chopLimit);
            list = true;
            current.clear();
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
        } else {
            qsizetype j = i + 1;
            while (j < n && raw[j] != '\\' && raw[j] != '"' && raw[j] != ',')
                ++j;
            current += QString::fromUtf8(raw.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopTrailingBlanks(current, chopLimit);
    text = current;
    return list;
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
            if (i + 1 == raw.size() || !isHexDigit(raw[i + 1].unicode()))
                return true;
        } else if (c == QLatin1Char('0')) {
            if (i + 1 < raw.size() && isHexDigit(raw[i + 1].unicode()))
                return true;
        } else if (!QStringLiteral("\\\"abfnrtv").contains(c)) {
            return true;
        }
    }
    return false;
}

// Qt's forms of values of other types than text.
bool isQtTypeForm(const QString &s)
{
    if (s == QLatin1String("@Invalid()"))
        return true;
    if (s.size() <= 3 || !s.endsWith(QLatin1Char(')')))
        return false;
    for (const char *form : {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("})
        if (s.startsWith(QLatin1String(form)))
            return true;
    return false;
}

// Every value of the store is a text. What the program writes reads back
// unchanged: Qt's INI form of that text. A value written by hand that Qt would
// read as something else (an unquoted comma makes a list, @Invalid(),
// @ByteArray(...) and the other @ forms) or with a backslash that Qt's writer
// never puts there (C:\Users) is taken literally, as the text after "=".
QString valueText(QByteArrayView raw)
{
    // Most values hold nothing that Qt's form changes: the text is what lies
    // between the blanks at either end.
    if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '\\' || c == '"' || c == ','; })) {
        qsizetype begin = 0, end = raw.size();
        while (begin < end && (raw[begin] == ' ' || raw[begin] == '\t'))
            ++begin;
        while (end > begin && (raw[end - 1] == ' ' || raw[end - 1] == '\t'))
            --end;
        if (begin == end || raw[begin] != '@')
            return QString::fromUtf8(raw.sliced(begin, end - begin));
    }
    const QString literal = QString::fromUtf8(raw).trimmed();
    QString text;
    if (unescapeValue(raw, text) || isQtTypeForm(text))
        return literal;
    if (text.startsWith(QLatin1String("@String(")) && text.endsWith(QLatin1Char(')')) && text.size() > 3)
        text = text.sliced(8).chopped(1); // Qt's form of a text with a NUL character
    else if (text.startsWith(QLatin1String("@@")))
        text.remove(0, 1);
    return hasForeignEscape(literal) ? literal : text;
}

// A name damaged beyond use: not valid UTF-8, or with control characters.
bool isReadableName(const QString &name)
{
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::ReplacementCharacter;
    });
}

// The values of an INI file. Lines end at LF, CR LF or CR; a line without "=",
// an unreadable name or a line longer than the bound is passed over, and so
// are the keys under an empty section name. Unlike Qt, no backslash or quote
// joins a line to the next: Qt's writer never puts a line end inside a value,
// and a person who ends a line with a backslash means the backslash.
StoreValues parseIni(QByteArrayView data)
{
    StoreValues values;
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    if (data.size() > MaxStoreBytes) {
        // Room for the named values a save adds: what is read of a file beyond
        // the bound can always be saved again.
        qsizetype end = MaxStoreBytes - MaxLineBytes - 1024;
        while (end > 0 && data[end - 1] != '\n' && data[end - 1] != '\r')
            --end;
        data = data.first(end);
    }
    QString section; // keys before any header are top-level
    bool readable = true;
    qsizetype pos = 0;
    const qsizetype size = data.size();
    // The numbered keys of each section are kept by number while the file is
    // read and go into its map in the map's own order at the end, each at the
    // map's end, rather than each searched for its place. No list has more
    // entries than the file has lines.
    const qsizetype lines = std::count(data.begin(), data.end(), '\n') + std::count(data.begin(), data.end(), '\r') + 1;
    struct Numbered
    {
        QList<QString> values;
        QList<bool> present;
    };
    std::map<QString, Numbered> numbered;
    Numbered *sectionNumbered = &numbered[section];
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        QByteArrayView line = data.sliced(pos, end - pos);
        pos = end + 1;
        if (line.size() > MaxLineBytes)
            continue;
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.sliced(1);
        if (line.isEmpty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const qsizetype close = line.indexOf(']');
            const QByteArrayView name = (close < 0 ? line.sliced(1) : line.sliced(1, close - 1)).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1));
            else
                section = unescapeKey(name);
            readable = section.isEmpty() ? name.compare("general", Qt::CaseInsensitive) == 0
                                         : isReadableName(section);
            sectionNumbered = &numbered[section];
            continue;
        }
        // As Qt: the first "=" outside quotes ends the key; a ";" outside quotes
        // starts a comment; a backslash protects the character after it.
        bool inQuotes = false;
        qsizetype equals = -1, length = line.size();
        for (qsizetype i = 0; i < length; ++i) {
            const char c = line[i];
            if (c == '\\')
                ++i;
            else if (c == '"')
                inQuotes = !inQuotes;
            else if (c == '=' && !inQuotes && equals < 0)
                equals = i;
            else if (c == ';' && !inQuotes) {
                length = i;
                break;
            }
        }
        if (equals < 0 || !readable)
            continue;
        const QByteArrayView rawKey = line.first(equals).trimmed();
        const QString key = rawKey.contains('%') || rawKey.contains('\\') ? unescapeKey(rawKey)
                                                                           : QString::fromUtf8(rawKey);
        if (!isReadableName(key))
            continue;
        QString value = valueText(line.sliced(equals + 1, length - equals - 1));
        if (key.size() <= 9 && isListKey(key) && key.toInt() < lines) {
            const qsizetype k = key.toInt();
            Numbered &n = *sectionNumbered;
            if (k >= n.values.size()) {
                n.values.resize(k + 1);
                n.present.resize(k + 1);
            }
            n.values[k] = std::move(value);
            n.present[k] = true;
            continue;
        }
        values.sections[section].insert(key, value);
    }
    for (auto &kept : numbered) {
        Numbered &n = kept.second;
        if (n.values.isEmpty())
            continue;
        QMap<QString, QString> &others = values.sections[kept.first];
        QMap<QString, QString> merged;
        for (int first = 0; first <= 9; ++first)
            listKeysInOrder(n.values.size(), first, [&](qsizetype k) {
                if (n.present[k])
                    merged.insert(merged.cend(), QString::number(k), std::move(n.values[k]));
            });
        for (auto value = others.constBegin(); value != others.constEnd(); ++value)
            merged.insert(merged.cend(), value.key(), value.value());
        others = std::move(merged);
    }
    return values;
}

// Qt's INI form of a text, as Qt writes it.
QByteArray escapeValue(const QString &value)
{
    const QString s = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
    QByteArray result;
    result.reserve(s.size() + 2);
    bool needsQuotes = false, escapeNextIfDigit = false;
    const auto hexEscape = [&](char16_t c) {
        result += "\\x" + QByteArray::number(uint(c), 16);
        escapeNextIfDigit = true;
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(c)) {
            hexEscape(c);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0': result += "\\0"; escapeNextIfDigit = true; break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += char(c);
            break;
        default:
            if (c <= 0x1f) {
                hexEscape(c);
            } else if (c < 0x80) {
                result += char(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                result += QStringView(s).sliced(i, 2).toUtf8();
                ++i;
            } else if (QChar::isSurrogate(c)) {
                hexEscape(c); // a lone half of a pair has no UTF-8 form
            } else {
                result += QStringView(s).sliced(i, 1).toUtf8();
            }
        }
    }
    if (needsQuotes || result.startsWith(' ') || result.endsWith(' ')) {
        result.prepend('"');
        result.append('"');
    }
    return result;
}

QByteArray sectionHeader(const QString &section)
{
    if (section.isEmpty())
        return QByteArrayLiteral("[General]");
    if (section.compare(General, Qt::CaseInsensitive) == 0)
        return "[%" + section.toLatin1() + ']';
    return '[' + escapeKey(section) + ']';
}

bool isPlainKeyChar(QChar qc)
{
    const char16_t c = qc.unicode();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == '.';
}

// A value that Qt's INI form writes as it is: printable ASCII without the
// characters it quotes or escapes, no "@" first and no blank at either end.
bool isPlainValue(const QString &value)
{
    if (value.isEmpty())
        return true;
    if (value.front() == QLatin1Char('@') || value.front() == QLatin1Char(' ') || value.back() == QLatin1Char(' '))
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar qc) {
        const char16_t c = qc.unicode();
        return c >= 0x20 && c <= 0x7e && c != ';' && c != ',' && c != '=' && c != '"' && c != '\\';
    });
}

void appendLatin1(QByteArray &out, const QString &text)
{
    for (QChar c : text)
        out += char(c.unicode());
}

// One line "key=value" of a section; throws when it is longer than a line may be.
void appendLine(QByteArray &out, const QString &section, const QString &key, const QString &value,
                const QString &location)
{
    const qsizetype start = out.size();
    if (std::all_of(key.begin(), key.end(), isPlainKeyChar))
        appendLatin1(out, key);
    else
        out += escapeKey(key);
    out += '=';
    if (isPlainValue(value))
        appendLatin1(out, value);
    else
        out += escapeValue(value);
    if (out.size() - start > MaxLineBytes)
        throw SettingsStoreError(QStringLiteral("Der Wert „%1“ ist länger, als die Einstellungen fassen "
                                                "(%2 Byte je Zeile).")
                                     .arg(section + QLatin1Char('/') + key)
                                     .arg(MaxLineBytes),
                                 location);
    out += '\n';
}

// The file of the values, as Qt's INI format writes them. Throws when it would
// exceed what a store may hold.
QByteArray serialise(const StoreValues &values, const QString &location)
{
    QByteArray out;
    for (auto s = values.sections.constBegin(); s != values.sections.constEnd(); ++s) {
        if (s->isEmpty())
            continue;
        if (!out.isEmpty())
            out += '\n';
        out += sectionHeader(s.key()) + '\n';
        // Named keys first, by name, as the section holds them; then the
        // numbered ones in their order: by length, and by name within a length.
        QList<QMap<QString, QString>::const_iterator> numbered;
        for (auto value = s->constBegin(); value != s->constEnd(); ++value) {
            if (isListKey(value.key()))
                numbered << value;
            else
                appendLine(out, s.key(), value.key(), value.value(), location);
        }
        std::stable_sort(numbered.begin(), numbered.end(),
                         [](const auto &a, const auto &b) { return a.key().size() < b.key().size(); });
        for (const auto &value : numbered)
            appendLine(out, s.key(), value.key(), value.value(), location);
        if (out.size() > MaxStoreBytes)
            throw SettingsStoreError(
                QStringLiteral("Die Einstellungen wären größer, als eine Einstellungsdatei sein darf (%1 MiB).")
                    .arg(MaxStoreBytes / (1024 * 1024)),
                location);
    }
    return out;
}

// --- the change of the file --------------------------------------------------

// The longest a save waits for another one to finish; a lock held longer makes
// the save fail instead of freezing the window.
constexpr int StoreLockWaitMs = 3000;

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
    StoreLock(const QString &lockName, const QString &storeName)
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
        if (m_lock.tryLock(StoreLockWaitMs))
            return;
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
void changeStore(const QString &application, const std::function<void(StoreValues &)> &change)
{
    const QString path = locationOf(application);
    const QString folder = QFileInfo(path).absolutePath();
    if (const int error = makeFolders(folder))
        throw SettingsStoreError(reasonFor(error, folder), path);
    const StoreLock lock(path + QStringLiteral(".lock"), path);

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
    const QByteArray bytes = serialise(values, path);

    NewFile next(target);
    if (const int error = writeNewFile(next.name, bytes, hasOld ? &old : nullptr))
        throw SettingsStoreError(reasonFor(error, target.absolutePath()), path);
    const std::optional<QByteArray> back = readRegularFile(next.name, MaxStoreBytes + 1);
    auto backValues = back ? std::make_shared<const StoreValues>(parseIni(*back)) : nullptr;
    if (!back || *back != bytes || backValues->sections != values.sections)
        throw SettingsStoreError(QStringLiteral("Die neue Einstellungsdatei ließ sich nicht unverändert zurücklesen."),
                                 path);
    if (::rename(QFile::encodeName(next.name).constData(), targetName.constData()) != 0)
        throw SettingsStoreError(reasonFor(errno, target.absolutePath()), path);
    next.placed = true;
    syncFolder(target.absolutePath());
    lastParse().Remember(*back, std::move(backValues));
}

#endif

} // namespace

bool ApplyValueByValue(ValueByValueStore &store, const StoreValues &from, const StoreValues &to)
{
    const QString first = QStringLiteral("0");
    QStringList sections = from.sections.keys() + to.sections.keys();
    sections.removeDuplicates();
    for (const QString &section : sections) {
        const QMap<QString, QString> before = from.sections.value(section);
        const QMap<QString, QString> after = to.sections.value(section);
        QStringList writes, removes;
        for (const QString &key : orderedKeys(after))
            if (!before.contains(key) || before.value(key) != after.value(key))
                writes << key;
        for (const QString &key : orderedKeys(before))
            if (!after.contains(key))
                removes << key;
        const bool listChanges = std::any_of(writes.begin(), writes.end(), isListKey)
                              || std::any_of(removes.begin(), removes.end(), isListKey);
        if (listChanges && before.contains(first) && !store.Remove(section, first))
            return false;
        for (const QString &key : writes)
            if (!(listChanges && key == first) && !store.Write(section, key, after.value(key)))
                return false;
        for (const QString &key : removes)
            if (!(listChanges && key == first) && !store.Remove(section, key))
                return false;
        if (listChanges && after.contains(first) && !store.Write(section, first, after.value(first)))
            return false;
    }
    return true;
}

QString SettingsLocation(const QString &application)
{
    return locationOf(application);
}

void SetSettingsRootForTesting(const QString &root)
{
    testRoot() = root;
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    return readIn(readStore(application).get(), section, key, defaultValue);
}

void WriteSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    changeStore(application, [&](StoreValues &v) { writeIn(v, section, key, value); });
}

void RemoveSetting(const QString &application, const QString &section, const QString &key)
{
    changeStore(application, [&](StoreValues &v) { removeIn(v, section, key); });
}

QStringList SettingKeys(const QString &application, const QString &section)
{
    return keysIn(readStore(application).get(), section);
}

SettingsStore::SettingsStore(const QString &application)
    : m_values(readStore(application))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Read(const QString &section, const QString &key, const QString &defaultValue)
{
    return readIn(m_values.get(), section, key, defaultValue);
}

QStringList SettingsStore::Keys(const QString &section)
{
    return keysIn(m_values.get(), section);
}

QStringList SettingsStore::List(const QString &section)
{
    return listIn(m_values.get(), section);
}

void SettingsChange::Write(const QString &section, const QString &key, const QString &value)
{
    writeIn(m_values, section, key, value);
}

void SettingsChange::Remove(const QString &section, const QString &key)
{
    removeIn(m_values, section, key);
}

QStringList SettingsChange::Keys(const QString &section)
{
    return keysIn(&m_values, section);
}

void SettingsChange::WriteList(const QString &section, const QStringList &entries)
{
    writeListIn(m_values, section, entries);
}

void ChangeSettings(const QString &application, const std::function<void(SettingsChange &)> &change)
{
    changeStore(application, [&](StoreValues &v) {
        SettingsChange c(v);
        change(c);
    });
}
