#include "settings/optionsstate.h"

#include "app/frmMain.h"
#include "settings/frmOptions.h"
#include "settings/settingsstore.h"
#include "vb/backgroundwork.h"
#include "vb/checkbox.h"
#include "vb/error.h"
#include "vb/optionbutton.h"
#include "vb/text.h"

#include <QLineEdit>
#include <QListWidget>

namespace {

const QString General = QStringLiteral("General");
const QString Ignore = QStringLiteral("Ignore");

// A damaged or hand-edited text gives the key's default rather than stopping the start.
qint16 readTarif(SettingsStore &store)
{
    try {
        return TextToInt16(store.Read(General, QStringLiteral("Tarif"), QStringLiteral("120")));
    } catch (const VbError &) {
        return 120;
    }
}

int readCheckValue(SettingsStore &store, const QString &key)
{
    try {
        const qint16 v = TextToInt16(store.Read(Ignore, key, QStringLiteral("1")));
        if (v >= 0 && v <= 2)
            return v;
    } catch (const VbError &) {
    }
    return 1;
}

} // namespace

void LoadOptionsState(frmMain &main, frmOptions &o)
{
    // One open store for the whole load: a long prefix list reads in one pass.
    SettingsStore store(AppName);

    main.quotafon = readTarif(store);

    // Selecting an option and setting the text run their steps, which take the
    // same number again.
    const qint16 tarif = main.quotafon;
    if (tarif == 120) {
        o.opt120->SetValue(true);
    } else if (tarif == 240) {
        o.opt240->SetValue(true);
    } else if (tarif == 360) {
        o.opt360->SetValue(true);
    } else {
        o.optBenDef->SetValue(true);
        o.txtQuotafon->setText(Int16ToText(tarif));
    }

    VbOptionButton *const ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    for (int n = 1; n <= 5; ++n) {
        if (store.Read(General, QStringLiteral("PhoneMaster"), QStringLiteral("COM1"))
            == QStringLiteral("COM") + QString::number(n))
            ports[n - 1]->SetValue(true);
    }

    o.chkBegin->SetValue(readCheckValue(store, QStringLiteral("BeginIgnore")));
    if (o.chkBegin->Value() == 0)
        o.lstIgnore->setEnabled(false);
    o.chkDoppelt->SetValue(readCheckValue(store, QStringLiteral("Doppelt")));
    o.chkNoEinh->SetValue(readCheckValue(store, QStringLiteral("NoEinh")));
    o.chkOutside->SetValue(readCheckValue(store, QStringLiteral("Outside")));
    o.chkShorter->SetValue(readCheckValue(store, QStringLiteral("Shorter")));

    o.txtShorter->setText(store.Read(Ignore, QStringLiteral("ShorterThan"), QStringLiteral("3")));

    // The entries "0", "1", ... up to the first absent key or the first one
    // that reads "NoMoreEntries".
    QStringList entries = store.List(Ignore);
    const qsizetype end = entries.indexOf(QStringLiteral("NoMoreEntries"));
    if (end >= 0)
        entries.resize(end);
    o.FillIgnoreList(entries);
}

OptionsSnapshot TakeOptionsState(const frmMain &main, const frmOptions &o)
{
    OptionsSnapshot state;
    state.entries.reserve(o.lstIgnore->count());
    for (int k = 0; k < o.lstIgnore->count(); ++k)
        state.entries << o.lstIgnore->item(k)->text();
    state.tarif = Int16ToText(main.quotafon);
    const VbOptionButton *const ports[] = {o.optCom1, o.optCom2, o.optCom3, o.optCom4, o.optCom5};
    for (int n = 1; n <= 5; ++n) {
        if (ports[n - 1]->Value())
            state.port = QStringLiteral("COM") + QString::number(n);
    }
    state.noEinh = QString::number(o.chkNoEinh->Value());
    state.outside = QString::number(o.chkOutside->Value());
    state.shorter = QString::number(o.chkShorter->Value());
    state.doppelt = QString::number(o.chkDoppelt->Value());
    state.beginIgnore = QString::number(o.chkBegin->Value());
    state.shorterThan = o.txtShorter->text();
    return state;
}

void StoreOptionsState(const OptionsSnapshot &state, const std::atomic<bool> *stop)
{
    // The whole state goes to the store in one change, the removal of the old
    // list included: the store holds one instance's complete state at any time,
    // and a save that cannot be completed leaves the old one and fails.
    ChangeSettings(
        AppName,
        [&](SettingsChange &store) {
            // The new list, and no numbered key beyond it, so that a list of any
            // length reads back exactly. It goes first: its section is then made
            // anew once, and the named values below go into the new one.
            store.WriteList(Ignore, state.entries);
            store.Write(General, QStringLiteral("Tarif"), state.tarif);
            if (!state.port.isEmpty())
                store.Write(General, QStringLiteral("PhoneMaster"), state.port);
            store.Write(Ignore, QStringLiteral("NoEinh"), state.noEinh);
            store.Write(Ignore, QStringLiteral("Outside"), state.outside);
            store.Write(Ignore, QStringLiteral("Shorter"), state.shorter);
            store.Write(Ignore, QStringLiteral("Doppelt"), state.doppelt);
            store.Write(Ignore, QStringLiteral("BeginIgnore"), state.beginIgnore);
            store.Write(Ignore, QStringLiteral("ShorterThan"), state.shorterThan);
        },
        stop);
}

void frmMain::LoadSettings()
{
    LoadOptionsState(*this, *Options());
}

bool frmMain::SaveSettings()
{
    // The controls are read here; the store is written off the windows' thread,
    // which keeps painting while a long list goes to a slow disk. Abbrechen
    // stops the save only while the old store still stands.
    const OptionsSnapshot state = TakeOptionsState(*this, *Options());
    // Whether Abbrechen came or not, the save counts once the new store is in place.
    bool stored = false;
    RunInBackground(Options(), QStringLiteral("Programmeinstellungen"),
                    QStringLiteral("Die Einstellungen werden gespeichert..."), [&](BackgroundProgress &progress) {
                        StoreOptionsState(state, &progress.cancelled);
                        stored = true;
                    });
    return stored;
}
