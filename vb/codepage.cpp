/*
 * Converts text between Windows-1252 bytes and UTF-16 units. Decoding looks each byte up in a
 * 256-entry table built at compile time. Encoding goes through byteFor, whose -1 makes the strict
 * encoder stop and the lossy one write '?'.
 */
#include "vb/codepage.h"

#include <array>

namespace {

// Bytes 80-9F of Windows-1252; the rest of the code page is Latin-1.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr std::array<char16_t, 256> make1252Table()
{
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[size_t(i)] = (i >= 0x80 && i < 0xA0) ? k1252High[i - 0x80] : char16_t(i);
    return t;
}

constexpr std::array<char16_t, 256> k1252 = make1252Table();

// The byte of a character, or -1 when the code page has none.
int byteFor(char16_t u)
{
    // These characters equal their byte. 80-9F is left to the search below, so U+0081, which the
    // table holds, gives 0x81 while U+0080 gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // The index is the byte's distance from 0x80: U+2122 sits at 25 and gives 0x99.
    for (int j = 0; j < 32; ++j) {
        if (k1252High[j] == u)
            return 0x80 + j;
    }
    return -1;
}

} // namespace

char16_t Char1252ToUnicode(uchar b)
{
    return k1252[b];
}

QString Decode1252(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    // The string starts uninitialized, so the loop has to write every unit.
    QString r(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(r.data());
    const uchar *in = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = k1252[in[i]];
    return r;
}

bool Encode1252(QStringView text, QByteArray &out)
{
    out.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text[i].unicode());
        if (b < 0)
            return false;
        out[i] = char(b);
    }
    return true;
}

QByteArray Encode1252Lossy(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = byteFor(text[i].unicode());
        // Works per UTF-16 unit, so a surrogate pair becomes two '?'.
        out[i] = b < 0 ? '?' : char(b);
    }
    return out;
}
