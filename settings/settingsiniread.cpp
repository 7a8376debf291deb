// Qt's INI syntax read line by line, as the program reads its store.

#include "settingsini_p.h"

#ifndef Q_OS_WIN

#include <algorithm>
#include <map>

namespace storedetail {

namespace {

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

} // namespace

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

} // namespace storedetail

#endif
