#pragma once

// Flags and the period test that the windows and the import share.

#include <QDate>

// Flags hold -1 for true and 0 for false, and are compared with one of the two.
constexpr qint16 vbTrue = -1;
constexpr qint16 vbFalse = 0;

// The period test: -1 when DateBis lies after DateVon and DateCheck lies
// within both ends (both included), 0 otherwise.
qint16 BetweenDates(const QDate &DateVon, const QDate &DateBis, const QDate &DateCheck);
