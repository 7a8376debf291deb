#pragma once

// The machine-wide registry as the About dialog reads it: the three ANSI
// functions of advapi32 behind an interface, so that the system-information
// launcher runs over the real registry on Windows and over an in-memory one in
// the tests. Where there is no such registry, every key is missing.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

// A key handle as the registry functions hand it out (pointer-sized on Windows).
using RegHandle = quintptr;

// Named apart from <windows.h>'s macros, which would replace the usual names.
constexpr qint32 RegHKeyLocalMachine = qint32(0x80000002);
constexpr quint32 RegKeyRead = 0x20019;     // read control, query value, enumerate, notify
constexpr quint32 RegSz = 1;
constexpr quint32 RegDword = 4;
constexpr long RegErrorSuccess = 0;
constexpr long RegErrorFileNotFound = 2;
constexpr long RegErrorAccessDenied = 5;
constexpr long RegErrorInvalidHandle = 6;
constexpr long RegErrorMoreData = 234;

// A predefined root as a handle: the 32-bit value widened with its sign, the
// way the system defines HKEY_LOCAL_MACHINE on 64-bit Windows.
constexpr RegHandle RegRootHandle(qint32 root)
{
    return RegHandle(qintptr(root));
}

class RegistryApi
{
public:
    virtual ~RegistryApi() = default;

    // Each returns 0 for success, otherwise a system error code.
    virtual long RegOpenKeyExA(RegHandle hKey, const QString &subKey, quint32 options, quint32 samDesired,
                               RegHandle &phkResult) = 0;
    // data has room for size bytes; size comes back as the value's length in bytes.
    virtual long RegQueryValueExA(RegHandle hKey, const QString &valueName, quint32 &type, char *data,
                                  quint32 &size) = 0;
    virtual long RegCloseKey(RegHandle hKey) = 0;

    // Text as the registry's ANSI functions return it, in the program's text.
    virtual QString FromAnsi(QByteArrayView bytes) const = 0;
};

// The registry that GetKeyValue reads: the machine's own unless a test set one.
RegistryApi &Registry();
// nullptr returns to the machine's registry.
void SetRegistryForTesting(RegistryApi *registry);

// Keys and values held in memory, with the results and value types of the real
// functions. Key paths and value names compare without regard to case; under
// HKEY_LOCAL_MACHINE anything beyond read rights is refused, as it is to a
// normal user. Every call is logged for the tests.
class MemoryRegistry : public RegistryApi
{
public:
    void AddKey(qint32 root, const QString &path);
    // Creates the key when needed.
    void SetValue(qint32 root, const QString &path, const QString &name, quint32 type, const QByteArray &data);

    long RegOpenKeyExA(RegHandle hKey, const QString &subKey, quint32 options, quint32 samDesired,
                       RegHandle &phkResult) override;
    long RegQueryValueExA(RegHandle hKey, const QString &valueName, quint32 &type, char *data,
                          quint32 &size) override;
    long RegCloseKey(RegHandle hKey) override;
    QString FromAnsi(QByteArrayView bytes) const override; // Latin-1

    struct OpenCall
    {
        QString path;
        quint32 samDesired;
    };
    QList<OpenCall> Opens;     // every open asked for, granted or not
    QList<RegHandle> Closes;   // every close asked for
    int OpenKeyCount() const { return int(m_open.size()); } // opened and not yet closed

private:
    struct Value
    {
        quint32 type;
        QByteArray data;
    };
    using Key = QHash<QString, Value>; // by lower-case value name
    static QString keyId(qint32 root, const QString &path);

    QHash<QString, Key> m_keys;            // by keyId
    QHash<RegHandle, QString> m_open;      // handle -> keyId
    RegHandle m_nextHandle = 0x1000;
};
