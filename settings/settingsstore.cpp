/*
 * Reads and changes the per-user settings as maps of sections in memory, leaving the storage
 * itself to readStore and changeStore. A read takes the whole store and looks values up in it; a
 * change gets the values by reference through changeStore and edits them with the same helpers,
 * whether it comes from WriteSetting, RemoveSetting or a SettingsChange. Off Windows, the section
 * General also covers the keys outside any section, so reading, writing and removing must all
 * treat the two places alike. ApplyValueByValue is the path for stores that take one value at a
 * time, where the order of steps matters.
 */
#include "settings/settingsstore.h"

#include "settingsstore_p.h"

#include <QMap>

#include <algorithm>

// The base class gets the reason as UTF-8; the QString members keep the reason and the location
// apart for the caller.
SettingsStoreError::SettingsStoreError(const QString &reason, const QString &location)
    : VbError(reason.toStdString())
    , m_reason(reason)
    , m_location(location)
{
}

namespace storedetail {

QString &testRoot()
{
    // A static inside the function exists from the first call on, and the returned reference is
    // what SetSettingsRootForTesting assigns through.
    static QString root;
    return root;
}

bool isListKey(const QString &key)
{
    // A leading zero disqualifies a key, so each number has exactly one spelling: "0" and "10"
    // count, "01" does not.
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Visits number and the numbers below count that begin with its digits, in the order their texts
// sort. With count 12, starting at 1 gives 1, 10, 11, which belong before 2.
void listKeysInOrder(qsizetype count, qsizetype number, const std::function<void(qsizetype)> &take)
{
    if (number >= count)
        return;
    // Zero ends here: its first child would be 0 * 10 + 0, zero again, and the recursion would not
    // end.
    take(number);
    if (number == 0)
        return;
    for (int digit = 0; digit <= 9 && number * 10 + digit < count; ++digit)
        listKeysInOrder(count, number * 10 + digit, take);
}

} // namespace storedetail

using namespace storedetail;

namespace {

// Named keys first, by name, then the numbered ones in their order.
bool keyOrder(const QString &a, const QString &b)
{
    const bool la = isListKey(a), lb = isListKey(b);
    if (la != lb)
        return lb;
    // Without leading zeros the shorter number is the smaller one, so "9" precedes "10" without a
    // conversion that a long key could overflow.
    if (la && a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

QStringList orderedKeys(const QMap<QString, QString> &section)
{
    QStringList keys = section.keys();
    std::sort(keys.begin(), keys.end(), keyOrder);
    return keys;
}

// Qt's INI format writes the section "General" as [%General] and keeps a plain
// [General] for keys outside any section. A store written by hand with
// [General] is read as the user meant it; the program's own writes go to the
// section itself.
bool readsTopLevelToo(const QString &section)
{
#ifdef Q_OS_WIN
    Q_UNUSED(section);
    return false;
#else
    // The match is exact, case included: another spelling of the name reads only its own section.
    return section == General;
#endif
}

// The operations on the values of a store.
QString readIn(const StoreValues *v, const QString &section, const QString &key, const QString &defaultValue)
{
    if (!v)
        return defaultValue;
    // The section's own value wins; the keys outside any section are tried only when
    // readsTopLevelToo allows it.
    for (const QString &name : {section, QString()}) {
        const auto s = v->sections.constFind(name);
        if (s != v->sections.constEnd()) {
            const auto value = s->constFind(key);
            if (value != s->constEnd())
                return *value;
        }
        if (!readsTopLevelToo(section))
            break;
    }
    return defaultValue;
}

bool removeFrom(StoreValues &v, const QString &section, const QString &key)
{
    const auto s = v.sections.find(section);
    if (s == v.sections.end() || s->remove(key) == 0)
        return false;
    // An emptied section goes too. The registry's changeStore compares the sections read back with
    // the intended ones, and readNative drops empty sections.
    if (s->isEmpty())
        v.sections.erase(s);
    return true;
}

void writeIn(StoreValues &v, const QString &section, const QString &key, const QString &value)
{
    v.sections[section].insert(key, value.isNull() ? QStringLiteral("") : value);
    // A hand-written copy under [General] would only confuse whoever reads the file next.
    if (readsTopLevelToo(section))
        removeFrom(v, QString(), key);
}

void removeIn(StoreValues &v, const QString &section, const QString &key)
{
    bool found = removeFrom(v, section, key);
    // removeFrom stands first so that it runs even when found is already true; otherwise a second
    // copy outside any section would show up at the next read.
    if (readsTopLevelToo(section))
        found = removeFrom(v, QString(), key) || found;
    if (!found)
        throw VbError("settings value not found");
}

void writeListIn(StoreValues &v, const QString &section, const QStringList &entries)
{
    // The numbered keys in the map's order, then the others as they were: as
    // digits sort before letters, each of them mostly goes to the map's end.
    QMap<QString, QString> &old = v.sections[section];
    QMap<QString, QString> next;
    const qsizetype count = entries.size();
    // The ten starting digits together cover 0 to count - 1 once each, in text order. That makes
    // the end of the map the right hint for each insertion; an empty list inserts nothing.
    for (int first = 0; first <= 9; ++first)
        listKeysInOrder(count, first, [&](qsizetype k) {
            const QString &entry = entries[k];
            next.insert(next.cend(), QString::number(k), entry.isNull() ? QStringLiteral("") : entry);
        });
    // Old numbered keys are left behind here, so a list cut from five entries to two keeps no "2",
    // "3" or "4".
    for (auto value = old.constBegin(); value != old.constEnd(); ++value)
        if (!isListKey(value.key()))
            next.insert(next.cend(), value.key(), value.value());
    old = std::move(next);
    if (old.isEmpty())
        v.sections.remove(section);
    // Numbered keys outside any section must go as well: listIn fills gaps from there, so a
    // leftover "2" would become the third entry of a new list of two.
    if (readsTopLevelToo(section)) {
        const auto top = v.sections.find(QString());
        if (top != v.sections.end()) {
            for (auto value = top->begin(); value != top->end();)
                value = isListKey(value.key()) ? top->erase(value) : std::next(value);
            if (top->isEmpty())
                v.sections.erase(top);
        }
    }
}

// The keys of a section; a key with a "/" belongs to a section below it.
QStringList keysIn(const StoreValues *v, const QString &section)
{
    QStringList keys;
    if (!v)
        return keys;
    const auto own = v->sections.constFind(section);
    if (own != v->sections.constEnd())
        for (auto k = own->keyBegin(); k != own->keyEnd(); ++k)
            if (!k->contains(QLatin1Char('/')))
                keys.append(*k);
    const auto top = v->sections.constFind(QString());
    // A key present in both places is listed once, from the section's own values.
    if (readsTopLevelToo(section) && top != v->sections.constEnd())
        for (auto k = top->keyBegin(); k != top->keyEnd(); ++k)
            if (!k->contains(QLatin1Char('/')) && (own == v->sections.constEnd() || !own->contains(*k)))
                keys.append(*k);
    return keys;
}

// The values of the keys "0", "1", "2", ... of a section up to the first
// absent one, found in one pass over the section rather than a search a key.
QStringList listIn(const StoreValues *v, const QString &section)
{
    QStringList list;
    if (!v)
        return list;
    QList<const QMap<QString, QString> *> places; // the section's own values first
    const auto own = v->sections.constFind(section);
    if (own != v->sections.constEnd())
        places << &*own;
    const auto top = v->sections.constFind(QString());
    if (readsTopLevelToo(section) && top != v->sections.constEnd())
        places << &*top;
    qsizetype keys = 0;
    for (const auto *values : places)
        keys += values->size();
    // A list cannot be longer than the keys there are.
    QList<const QString *> at(keys, nullptr);
    for (const auto *values : places) {
        for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
            const QString &key = it.key();
            // Nine digits fit an int, so toInt cannot overflow.
            if (key.size() > 9 || !isListKey(key))
                continue;
            const qsizetype k = key.toInt();
            // With three keys in all, a key "7" cannot belong to a gapless list and is skipped.
            // The first place to fill a slot keeps it, which matches the precedence in readIn.
            if (k < keys && !at[k])
                at[k] = &it.value();
        }
    }
    for (const QString *value : at) {
        if (!value)
            break;
        list << *value;
    }
    return list;
}

} // namespace

// Example: going from 0=a, 1=b, 2=c to 0=a, 1=x removes "0", writes 1=x, removes "2" and writes
// 0=a last, although "0" itself has not changed.
bool ApplyValueByValue(ValueByValueStore &store, const StoreValues &from, const StoreValues &to)
{
    const QString first = QStringLiteral("0");
    QStringList sections = from.sections.keys() + to.sections.keys();
    sections.removeDuplicates();
    for (const QString &section : sections) {
        // A section missing on one side gives an empty map, so a new section is all writes and a
        // dropped one all removals.
        const QMap<QString, QString> before = from.sections.value(section);
        const QMap<QString, QString> after = to.sections.value(section);
        QStringList writes, removes;
        for (const QString &key : orderedKeys(after))
            if (!before.contains(key) || before.value(key) != after.value(key))
                writes << key;
        for (const QString &key : orderedKeys(before))
            if (!after.contains(key))
                removes << key;
        // A change to named keys alone leaves this false, and "0" is then not touched.
        const bool listChanges = std::any_of(writes.begin(), writes.end(), isListKey)
                              || std::any_of(removes.begin(), removes.end(), isListKey);
        if (listChanges && before.contains(first) && !store.Remove(section, first))
            return false;
        for (const QString &key : writes)
            if (!(listChanges && key == first) && !store.Write(section, key, after.value(key)))
                return false;
        for (const QString &key : removes)
            if (!(listChanges && key == first) && !store.Remove(section, key))
                return false;
        if (listChanges && after.contains(first) && !store.Write(section, first, after.value(first)))
            return false;
    }
    return true;
}

QString SettingsLocation(const QString &application)
{
    return locationOf(application);
}

void SetSettingsRootForTesting(const QString &root)
{
    // Takes effect for stores opened afterwards; an existing SettingsStore keeps the values it has
    // read.
    testRoot() = root;
}

QString ReadSetting(const QString &application, const QString &section, const QString &key,
                    const QString &defaultValue)
{
    return readIn(readStore(application).get(), section, key, defaultValue);
}

void WriteSetting(const QString &application, const QString &section, const QString &key, const QString &value)
{
    changeStore(application, [&](StoreValues &v) { writeIn(v, section, key, value); });
}

void RemoveSetting(const QString &application, const QString &section, const QString &key)
{
    changeStore(application, [&](StoreValues &v) { removeIn(v, section, key); });
}

QStringList SettingKeys(const QString &application, const QString &section)
{
    return keysIn(readStore(application).get(), section);
}

// The values are read once, here. Read, Keys and List answer from them, so later changes to the
// store show only in a new SettingsStore.
SettingsStore::SettingsStore(const QString &application)
    : m_values(readStore(application))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Read(const QString &section, const QString &key, const QString &defaultValue)
{
    return readIn(m_values.get(), section, key, defaultValue);
}

QStringList SettingsStore::Keys(const QString &section)
{
    return keysIn(m_values.get(), section);
}

QStringList SettingsStore::List(const QString &section)
{
    return listIn(m_values.get(), section);
}

void SettingsChange::Write(const QString &section, const QString &key, const QString &value)
{
    writeIn(m_values, section, key, value);
}

void SettingsChange::Remove(const QString &section, const QString &key)
{
    // An absent key throws out of the caller's change function, not just out of this call.
    removeIn(m_values, section, key);
}

QStringList SettingsChange::Keys(const QString &section)
{
    // Sees the writes and removals already made within the same change.
    return keysIn(&m_values, section);
}

void SettingsChange::WriteList(const QString &section, const QStringList &entries)
{
    writeListIn(m_values, section, entries);
}

void ChangeSettings(const QString &application, const std::function<void(SettingsChange &)> &change,
                    const std::atomic<bool> *stop)
{
    changeStore(
        application,
        [&](StoreValues &v) {
            // c only refers to v, so it must not be used after the change function has returned.
            SettingsChange c(v);
            change(c);
        },
        stop);
}
