#pragma once

// File names as the system gives them. On Linux a name is any bytes; most are
// UTF-8, but old archives and USB sticks carry names in an 8-bit code page
// ("Gespr\xe4che.TXT"), which Qt's own conversion turns into a name that no
// longer exists. Such a name's bytes that are no UTF-8 are kept as the
// characters U+DC80 to U+DCFF, one for each byte, and go back to the same bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The path of a name in the system's bytes; valid UTF-8 as Qt reads it.
QString PathFromNativeName(QByteArrayView name);
// The system's bytes of such a path; a path of valid characters as Qt writes it.
QByteArray NativeNameOfPath(const QString &path);
// The path for a person to read: a kept byte shown as its Windows-1252 character.
QString ShownPath(const QString &path);

// What the system says about the file a path names (links followed).
struct NativeFileInfo
{
    bool exists = false;
    bool isDir = false;
    bool isFile = false; // a regular file
    qint64 size = 0;
};
NativeFileInfo StatPath(const QString &path);
