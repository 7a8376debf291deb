#pragma once

// What the rows of one import were judged against, kept with them, so that a
// row's reason stays its own after later imports or changed options.

#include <QByteArray>
#include <QDate>

#include <vector>

struct RowJudgement
{
    qint16 shorterDigits = 0;           // the length rule's X
    std::vector<QByteArray> prefixes;   // the listed prefixes, code-page bytes, in list order
    QDate von, bis;                     // the period
};
