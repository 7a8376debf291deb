#include "app/frmMain.h"

#include "import/calllist.h"
#include "import/rowjudgement.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/text.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace {

// The prefix list as code-page bytes, rebuilt only when the list changes: the
// import asks once per call line, and reading every entry as text each time
// would cost more than the rest of the rules together. An entry with a
// character the code page lacks can never equal a decoded number and is left out.
class PrefixCache : public QObject
{
public:
    explicit PrefixCache(QListWidget *list)
        : QObject(list)
        , m_list(list)
    {
        QAbstractItemModel *m = list->model();
        auto dirty = [this] { m_dirty = true; };
        connect(m, &QAbstractItemModel::dataChanged, this, dirty);
        connect(m, &QAbstractItemModel::rowsInserted, this, dirty);
        connect(m, &QAbstractItemModel::rowsRemoved, this, dirty);
        connect(m, &QAbstractItemModel::rowsMoved, this, dirty);
        connect(m, &QAbstractItemModel::modelReset, this, dirty);
        connect(m, &QAbstractItemModel::layoutChanged, this, dirty);
    }

    QListWidget *list() const { return m_list; }

    const std::vector<QByteArray> &prefixes()
    {
        if (m_dirty) {
            m_prefixes.clear();
            QByteArray bytes;
            for (int i = 0; i < m_list->count(); ++i) {
                if (Encode1252(m_list->item(i)->text(), bytes))
                    m_prefixes.push_back(bytes);
            }
            m_dirty = false;
        }
        return m_prefixes;
    }

private:
    QListWidget *m_list;
    std::vector<QByteArray> m_prefixes;
    bool m_dirty = true;
};

// Lives as a child of its list, so it goes with a closed options window.
QPointer<PrefixCache> g_prefixCache;

const std::vector<QByteArray> &listedPrefixes(QListWidget *list)
{
    if (!g_prefixCache || g_prefixCache->list() != list)
        g_prefixCache = new PrefixCache(list);
    return g_prefixCache->prefixes();
}

// The rules' switches and digit count as the options window holds them, read
// again only after one of its controls has signalled a change: the import asks
// once per call line, and reading the controls each time would cost more than
// the rules themselves. A digit count that fails to convert is not kept, so it
// fails again at the next call.
class OptionsCache : public QObject
{
public:
    explicit OptionsCache(frmOptions *options)
        : QObject(options)
        , m_options(options)
    {
        auto dirty = [this] { m_dirty = true; };
        for (VbCheckBox *box : {options->chkShorter, options->chkBegin, options->chkNoEinh, options->chkOutside})
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
            connect(box, &QCheckBox::checkStateChanged, this, dirty);
#else
            connect(box, &QCheckBox::stateChanged, this, dirty);
#endif
        connect(options->txtShorter, &QLineEdit::textChanged, this, dirty);
    }

    frmOptions *options() const { return m_options; }

    // The options of the rules, prefixes and period left out.
    const IgnoreOptions &read()
    {
        if (m_dirty) {
            m_o = IgnoreOptions();
            m_o.shorter = m_options->chkShorter->Value() == 1;
            m_o.begin = m_options->chkBegin->Value() == 1;
            m_o.noUnits = m_options->chkNoEinh->Value() == 1;
            m_o.outside = m_options->chkOutside->Value() == 1;
            m_digitsKnown = false;
            m_dirty = false;
        }
        // Only a switched-on rule needs its digit count: a stray text in the box
        // must not fail every import while the rule is off.
        if (m_o.shorter && !m_digitsKnown) {
            m_o.shorterDigits = TextToInt16(m_options->txtShorter->text());
            m_digitsKnown = true;
        }
        return m_o;
    }

private:
    frmOptions *m_options;
    IgnoreOptions m_o;
    bool m_digitsKnown = false;
    bool m_dirty = true;
};

// Lives as a child of the options window, so it goes when that window closes.
QPointer<OptionsCache> g_optionsCache;

} // namespace

quint8 IgnoreCallFieldRules(QByteArrayView phone, QByteArrayView unitsText, QByteArrayView dateText,
                            const IgnoreOptions &o)
{
    quint8 rules = 0;

    // Converted for every line: a bad field fails the import even when no
    // rule is switched on.
    const qint16 units = TextToInt16(unitsText);
    if (units == 0 && o.noUnits)
        rules |= IgnoreRuleNoUnits;

    const QDate date = TextToDate(dateText, o.currentYear);
    if (BetweenDates(o.von, o.bis, date) == vbFalse && o.outside)
        rules |= IgnoreRuleOutside;

    // The number's rules cannot fail; both are asked so that the row can name
    // every rule that matched.
    if (o.shorter && phone.size() <= o.shorterDigits)
        rules |= IgnoreRuleShorter;

    if (o.begin && o.prefixes) {
        for (const QByteArray &prefix : *o.prefixes) {
            if (StartsWithPrefix(phone, prefix)) {
                rules |= IgnoreRulePrefix;
                break;
            }
        }
    }
    return rules;
}

quint8 IgnoreCallLineRules(QByteArrayView line, QByteArrayView dateLine, const IgnoreOptions &o)
{
    if (line.isEmpty())
        return 0;
    return IgnoreCallFieldRules(CallFieldBytes(line, CallField::Phone), CallFieldBytes(line, CallField::Units),
                                CallFieldBytes(dateLine, CallField::Date), o);
}

qint16 IgnoreCallLine(QByteArrayView line, QByteArrayView dateLine, const IgnoreOptions &o)
{
    return IgnoreCallLineRules(line, dateLine, o) ? vbTrue : vbFalse;
}

std::shared_ptr<const RowJudgement> MakeRowJudgement(const IgnoreOptions &o)
{
    auto j = std::make_shared<RowJudgement>();
    j->shorterDigits = o.shorterDigits;
    if (o.prefixes)
        j->prefixes = *o.prefixes;
    j->von = o.von;
    j->bis = o.bis;
    return j;
}

IgnoreOptions frmMain::IgnorierenOptions()
{
    // As the options window holds them now, so a change applies to the next line.
    frmOptions *options = Options();
    if (!g_optionsCache || g_optionsCache->options() != options)
        g_optionsCache = new OptionsCache(options);
    IgnoreOptions o = g_optionsCache->read();
    if (o.begin)
        o.prefixes = &listedPrefixes(options->lstIgnore);
    o.von = Von;
    o.bis = Bis;
    return o;
}

qint16 frmMain::Ignorieren(const QByteArray &VarZeile)
{
    if (VarZeile.isEmpty())
        return vbFalse;
    // The call's date comes from the line being imported, the application's Zeile.
    return IgnoreCallLine(VarZeile, Zeile, IgnorierenOptions());
}
