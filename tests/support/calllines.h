#pragma once

// Call lines for the tests: each field at its column of the 112 characters a
// call line holds before its line end.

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

// Writes a test file whole; a test cannot go on without it.
inline QString WriteTestFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace QfTest
