#pragma once

// Call lines and call lists for the tests: each field at its column of the 112
// characters a call line holds before its line end, the header above the calls,
// the sample list.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <array>

namespace QfTest {

// Number, phone, date, time, units, duration and cost: first column (1-based) and width.
constexpr int kFieldStart[7] = {1, 13, 45, 59, 76, 84, 105};
constexpr int kFieldWidth[7] = {11, 30, 8, 8, 5, 16, 8};

// Each field left-aligned at its column and cut to its width; filler elsewhere.
inline QByteArray CallLine(const std::array<QByteArray, 7> &fields, char filler = ' ')
{
    QByteArray s(112, filler);
    for (int i = 0; i < 7; ++i)
        s.replace(kFieldStart[i] - 1, kFieldWidth[i], fields[size_t(i)].leftJustified(kFieldWidth[i], ' ', true));
    return s;
}

// A call line as the device writes it, with CR LF: the entry, units and cost
// right-aligned in their fields, the others left-aligned.
inline QByteArray CallRow(int entry, const QByteArray &phone, const QByteArray &date, const QByteArray &units,
                          const QByteArray &duration, const QByteArray &time = "12:00:00",
                          const QByteArray &cost = "0,06 \x80")
{
    return CallLine({QByteArray::number(entry).rightJustified(11), phone, date, time, units.rightJustified(5), duration,
                     cost.rightJustified(8)})
           + "\r\n";
}

// The duration text of a call of m whole minutes ("07:00,00").
inline QByteArray WholeMinutes(int m)
{
    return QByteArray::number(m).rightJustified(2, '0') + ":00,00";
}

// The three header lines above the calls (Windows-1252, CR LF), which the
// import passes over.
inline const QByteArray kHeader = QByteArray("PhoneMaster Gespr\xe4" "chsliste\r\nNr.         Rufnummer\r\n")
                                  + QByteArray(112, '-') + "\r\n";

#ifdef QF_EXAMPLES
// The sample call list of October 2004 in examples/.
inline QString ExampleFile()
{
    return QStringLiteral(QF_EXAMPLES "/Gespraeche_Oktober_2004.TXT");
}
#endif

// Writes a test file whole; a test cannot go on without it.
inline QString WriteTestFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace QfTest
