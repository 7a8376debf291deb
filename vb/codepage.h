#pragma once

// Windows-1252, the 8-bit code page of the call lists: one character per byte,
// both ways. The five bytes the code page leaves unassigned (81, 8D, 8F, 90, 9D)
// stand for the control characters of the same number, as Windows itself
// decodes them, so every byte decodes and encodes back to itself.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

char16_t Char1252ToUnicode(uchar b);
QString Decode1252(QByteArrayView bytes);
// False when a character has no byte in the code page; out is then undefined.
bool Encode1252(QStringView text, QByteArray &out);
// As Encode1252, with '?' for a character that has no byte.
QByteArray Encode1252Lossy(QStringView text);
