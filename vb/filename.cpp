/*
 * Converts file names between the system's bytes and QString, shows them to people and asks the
 * system about them. Both directions try Qt's conversion for the whole name first and go piece by
 * piece only when it won't do. StatPath on Unix asks with the bytes from NativeNameOfPath.
 * ShownPath is for display alone: its result no longer tells which characters were kept bytes.
 */
#include "vb/filename.h"

#include "vb/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// Byte 0xE4, for example, is kept as U+DCE4.
constexpr char16_t kKeptByte = 0xDC00; // + the byte (0x80 to 0xFF)

bool keepsBytes(const QString &path)
{
    for (QChar c : path) {
        if (c.unicode() >= kKeptByte + 0x80 && c.unicode() <= kKeptByte + 0xFF)
            return true;
    }
    return false;
}

// The length of the UTF-8 sequence at p[0..n), 0 when none starts there.
qsizetype utf8Sequence(const uchar *p, qsizetype n)
{
    // Reads p[0] unasked, so n must be at least 1; both loops that call this ensure it.
    const uchar b = p[0];
    qsizetype len;
    char32_t c;
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could begin nothing but overlong forms.
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name counts as none.
    if (n < len)
        return 0;
    for (qsizetype i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are no UTF-8.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString PathFromNativeName(QByteArrayView name)
{
#ifdef Q_OS_UNIX
    const auto *p = reinterpret_cast<const uchar *>(name.data());
    const qsizetype n = name.size();
    bool valid = true;
    for (qsizetype i = 0; i < n && valid;) {
        const qsizetype len = utf8Sequence(p + i, n - i);
        valid = len > 0;
        i += len;
    }
    if (valid)
        return QFile::decodeName(name.toByteArray());
    QString path;
    path.reserve(n);
    for (qsizetype i = 0; i < n;) {
        const qsizetype len = utf8Sequence(p + i, n - i);
        if (len == 0) {
            // In "Gespr\xe4che" E4 announces three bytes but "c" continues nothing, so E4 alone is
            // kept and the scan resumes at "c".
            path += QChar(char16_t(kKeptByte + p[i]));
            ++i;
        } else {
            path += QString::fromUtf8(name.sliced(i, len));
            i += len;
        }
    }
    return path;
#else
    return QFile::decodeName(name.toByteArray());
#endif
}

QByteArray NativeNameOfPath(const QString &path)
{
    if (!keepsBytes(path))
        return QFile::encodeName(path);
    QByteArray name;
    // One UTF-16 unit takes at most three bytes in UTF-8.
    name.reserve(path.size() * 3);
    qsizetype from = 0;
    // Runs one step past the end so that the text after the last kept byte is written too.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        const bool kept = i < path.size() && path[i].unicode() >= kKeptByte + 0x80
                          && path[i].unicode() <= kKeptByte + 0xFF;
        if (i < path.size() && !kept)
            continue;
        name += QStringView(path).sliced(from, i - from).toUtf8();
        if (kept)
            name += char(path[i].unicode() - kKeptByte);
        from = i + 1;
    }
    return name;
}

QString ShownPath(const QString &path)
{
    QString shown = QDir::toNativeSeparators(path);
    for (QChar &c : shown) {
        if (c.unicode() >= kKeptByte + 0x80 && c.unicode() <= kKeptByte + 0xFF)
            c = QChar(Char1252ToUnicode(uchar(c.unicode() - kKeptByte)));
    }
    return shown;
}

NativeFileInfo StatPath(const QString &path)
{
    NativeFileInfo info;
    if (path.isEmpty())
        return info;
#ifdef Q_OS_UNIX
    struct stat st;
    // Any failure of stat, a folder that may not be searched included, reads as a file that
    // doesn't exist.
    if (::stat(NativeNameOfPath(path).constData(), &st) != 0)
        return info;
    info.exists = true;
    info.isDir = S_ISDIR(st.st_mode);
    info.isFile = S_ISREG(st.st_mode);
    info.size = qint64(st.st_size);
#else
    const QFileInfo fi(path);
    info.exists = fi.exists();
    info.isDir = fi.isDir();
    info.isFile = fi.isFile();
    info.size = fi.size();
#endif
    return info;
}
