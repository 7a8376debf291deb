// The store in the registry (and any QSettings store with a native format):
// read whole, changed in an order that leaves no list of two saves' entries.

#include "settingsstore_p.h"

#include <QSettings>

namespace storedetail {

namespace {

QString nativeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

[[maybe_unused]] StoreValues readNative(QSettings &s)
{
    StoreValues v;
    for (const QString &key : s.childKeys())
        v.sections[QString()].insert(key, nativeText(s.value(key)));
    for (const QString &section : s.childGroups()) {
        s.beginGroup(section);
        QMap<QString, QString> &values = v.sections[section];
        for (const QString &key : s.childKeys())
            values.insert(key, nativeText(s.value(key)));
        s.endGroup();
        if (values.isEmpty())
            v.sections.remove(section);
    }
    return v;
}

QString nativeKey(const QString &section, const QString &key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

// The registry through Qt, which writes each value at once.
class NativeValues : public ValueByValueStore
{
public:
    explicit NativeValues(QSettings &s)
        : m_s(s)
    {
    }
    bool Write(const QString &section, const QString &key, const QString &value) override
    {
        m_s.setValue(nativeKey(section, key), value);
        return m_s.status() == QSettings::NoError;
    }
    bool Remove(const QString &section, const QString &key) override
    {
        m_s.remove(nativeKey(section, key));
        return m_s.status() == QSettings::NoError;
    }

private:
    QSettings &m_s;
};

[[maybe_unused]] bool applyNative(QSettings &s, const StoreValues &from, const StoreValues &to)
{
    NativeValues values(s);
    if (!ApplyValueByValue(values, from, to))
        return false;
    s.sync();
    return s.status() == QSettings::NoError;
}

#ifdef Q_OS_WIN

// The classic per-user place of an application's sections: a tariff and rules
// stored there carry over.
QString registryRoot()
{
    return testRoot().isEmpty() ? QStringLiteral("HKEY_CURRENT_USER\\Software") : testRoot();
}

QString registryPlace(const QString &application)
{
    return QStringLiteral("VB and VBA Program Settings\\") + application;
}

enum class Access { Read, Write };

std::unique_ptr<QSettings> openRegistry(const QString &application, Access access)
{
    std::unique_ptr<QSettings> s;
    if (access == Access::Read) {
        // Qt opens the key a store is made on for writing and so creates it; a
        // read goes through the root ("Software", which always exists) and opens
        // the keys below it for reading only, so a first start leaves no trace.
        s = std::make_unique<QSettings>(registryRoot(), QSettings::NativeFormat);
        s->beginGroup(registryPlace(application).replace(QLatin1Char('\\'), QLatin1Char('/')));
    } else {
        s = std::make_unique<QSettings>(locationOf(application), QSettings::NativeFormat);
    }
    // The user's own store only: no system-wide values mixed in.
    s->setFallbacksEnabled(false);
    return s;
}

#endif

} // namespace

#ifdef Q_OS_WIN

QString locationOf(const QString &application)
{
    return registryRoot() + QLatin1Char('\\') + registryPlace(application);
}

std::shared_ptr<const StoreValues> readStore(const QString &application)
{
    auto s = openRegistry(application, Access::Read);
    return std::make_shared<const StoreValues>(readNative(*s));
}

// Written value by value, as the registry is; read back through a key opened
// afresh. A change the registry refuses, or that does not read back, is undone
// as far as the registry lets it.
void changeStore(const QString &application, const std::function<void(StoreValues &)> &change,
                 const std::atomic<bool> *stop)
{
    const QString location = locationOf(application);
    auto s = openRegistry(application, Access::Write);
    const StoreValues before = readNative(*s);
    if (s->status() != QSettings::NoError)
        throw SettingsStoreError(QStringLiteral("Der Registrierungsschlüssel kann nicht gelesen werden."), location);
    StoreValues after = before;
    change(after);
    stopIfAsked(stop); // written value by value, the change cannot stop once begun
    bool done = applyNative(*s, before, after);
    if (done) {
        auto check = openRegistry(application, Access::Write);
        done = readNative(*check).sections == after.sections;
    }
    if (!done) {
        auto undo = openRegistry(application, Access::Write);
        applyNative(*undo, readNative(*undo), before);
        throw SettingsStoreError(
            QStringLiteral("Der Registrierungsschlüssel kann nicht vollständig beschrieben werden."), location);
    }
}

#endif

} // namespace storedetail
