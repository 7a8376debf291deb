// Qt's INI form of the store's values, as Qt writes it.

#include "settingsini_p.h"

#ifndef Q_OS_WIN

#include <algorithm>

namespace storedetail {

namespace {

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

} // namespace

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

} // namespace storedetail

#endif
