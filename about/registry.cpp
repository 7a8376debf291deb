/*
 * Supplies the registry that GetKeyValue reads, chosen on each call of Registry(): the one a test
 * has set, else the machine's, which calls the Windows API on Windows and finds no key elsewhere.
 * A reader opens a key, queries it through the handle and closes it. MemoryRegistry keeps that
 * order with two tables: the handle leads to a key id, and the id to the key's values.
 */
#include "about/registry.h"

#include <QtGlobal>

#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN

class WindowsRegistry : public RegistryApi
{
public:
    long RegOpenKeyExA(RegHandle hKey, const QString &subKey, quint32 options, quint32 samDesired,
                       RegHandle &phkResult) override
    {
        const QByteArray path = subKey.toLocal8Bit(); // the ANSI code page
        HKEY opened = nullptr;
        const LONG rc = ::RegOpenKeyExA(reinterpret_cast<HKEY>(hKey), path.constData(), DWORD(options),
                                        REGSAM(samDesired), &opened);
        // Written on failure too; opened starts as null because GetKeyValue closes its handle even
        // after a failed open.
        phkResult = reinterpret_cast<RegHandle>(opened);
        return rc;
    }

    long RegQueryValueExA(RegHandle hKey, const QString &valueName, quint32 &type, char *data,
                          quint32 &size) override
    {
        const QByteArray name = valueName.toLocal8Bit();
        DWORD t = 0;
        DWORD n = DWORD(size);
        const LONG rc = ::RegQueryValueExA(reinterpret_cast<HKEY>(hKey), name.constData(), nullptr, &t,
                                           reinterpret_cast<LPBYTE>(data), &n);
        type = quint32(t);
        size = quint32(n);
        return rc;
    }

    long RegCloseKey(RegHandle hKey) override { return ::RegCloseKey(reinterpret_cast<HKEY>(hKey)); }

    QString FromAnsi(QByteArrayView bytes) const override
    {
        return QString::fromLocal8Bit(bytes); // the ANSI code page on Windows
    }
};

#else

// No registry on this platform: every key is missing.
class NoRegistry : public RegistryApi
{
public:
    long RegOpenKeyExA(RegHandle, const QString &, quint32, quint32, RegHandle &phkResult) override
    {
        phkResult = 0;
        return RegErrorFileNotFound;
    }
    long RegQueryValueExA(RegHandle, const QString &, quint32 &, char *, quint32 &) override
    {
        return RegErrorInvalidHandle;
    }
    long RegCloseKey(RegHandle) override { return RegErrorInvalidHandle; }
    QString FromAnsi(QByteArrayView bytes) const override { return QString::fromLocal8Bit(bytes); }
};

#endif

// Not owned: the test must keep its object alive until it sets another or nullptr.
RegistryApi *g_testRegistry = nullptr;

RegistryApi &machineRegistry()
{
#ifdef Q_OS_WIN
    static WindowsRegistry r;
#else
    static NoRegistry r;
#endif
    return r;
}

bool isPredefinedRoot(RegHandle h)
{
    // As signed numbers the roots ascend from the most negative value. Each is widened with its
    // sign before comparing, so on 64-bit 0x80000002 matches 0xFFFFFFFF80000002.
    for (qint32 root = qint32(0x80000000); root <= qint32(0x80000006); ++root) {
        if (h == RegRootHandle(root))
            return true;
    }
    return false;
}

} // namespace

RegistryApi &Registry()
{
    return g_testRegistry ? *g_testRegistry : machineRegistry();
}

void SetRegistryForTesting(RegistryApi *registry)
{
    g_testRegistry = registry;
}

// --- MemoryRegistry -------------------------------------------------------------

QString MemoryRegistry::keyId(qint32 root, const QString &path)
{
    // The unsigned cast avoids a minus sign: RegHKeyLocalMachine with "SOFTWARE\A" gives
    // "80000002:software\a".
    return QString::number(quint32(root), 16) + QLatin1Char(':') + path.toLower();
}

void MemoryRegistry::AddKey(qint32 root, const QString &path)
{
    // The subscript creates an empty key when there is none and leaves an existing key's values
    // alone.
    m_keys[keyId(root, path)];
}

void MemoryRegistry::SetValue(qint32 root, const QString &path, const QString &name, quint32 type,
                              const QByteArray &data)
{
    m_keys[keyId(root, path)].insert(name.toLower(), Value{type, data});
}

long MemoryRegistry::RegOpenKeyExA(RegHandle hKey, const QString &subKey, quint32 options, quint32 samDesired,
                                   RegHandle &phkResult)
{
    Q_UNUSED(options);
    Opens.append(OpenCall{subKey, samDesired});
    if (!isPredefinedRoot(hKey))
        return RegErrorInvalidHandle;
    const qint32 root = qint32(quint32(hKey));
    const QString id = keyId(root, subKey);
    if (!m_keys.contains(id))
        return RegErrorFileNotFound;
    // Any bit outside RegKeyRead is refused: 0x2001F leaves 0x6. A missing key has already been
    // reported as not found.
    if (root == RegHKeyLocalMachine && (samDesired & ~RegKeyRead) != 0)
        return RegErrorAccessDenied;
    // Each open gets a new number, 0x1000, 0x1004 and so on, so a closed handle does not come to
    // mean another key.
    phkResult = m_nextHandle;
    m_nextHandle += 4;
    m_open.insert(phkResult, id);
    return RegErrorSuccess;
}

long MemoryRegistry::RegQueryValueExA(RegHandle hKey, const QString &valueName, quint32 &type, char *data,
                                      quint32 &size)
{
    const auto key = m_open.constFind(hKey);
    if (key == m_open.cend())
        return RegErrorInvalidHandle;
    const Key &values = m_keys[*key];
    const auto v = values.constFind(valueName.toLower());
    if (v == values.cend())
        return RegErrorFileNotFound;
    type = v->type;
    const auto length = quint32(v->data.size());
    // Nothing is copied when the value does not fit: 1500 bytes against room for 1024 set size to
    // 1500 and return RegErrorMoreData.
    if (length > size) {
        size = length;
        return RegErrorMoreData;
    }
    if (length > 0)
        std::memcpy(data, v->data.constData(), length);
    size = length;
    return RegErrorSuccess;
}

long MemoryRegistry::RegCloseKey(RegHandle hKey)
{
    Closes.append(hKey);
    // A second close of the same handle, or closing 0 after a failed open, is logged but returns
    // RegErrorInvalidHandle.
    return m_open.remove(hKey) ? RegErrorSuccess : RegErrorInvalidHandle;
}

QString MemoryRegistry::FromAnsi(QByteArrayView bytes) const
{
    return QString::fromLatin1(bytes);
}
