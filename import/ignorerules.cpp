#include "frmMain.h"

#include "calllist.h"
#include "frmOptions.h"
#include "vbcheckbox.h"
#include "vbtext.h"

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

// The digit count of txtShorter. The box hands out the same shared text until
// it is edited, so the last good conversion is kept with the text it came from.
qint16 digitCount(const QString &text)
{
    static QString lastText;
    static qint16 lastCount = 0;
    if (text.isSharedWith(lastText) && text.constData() == lastText.constData()
        && text.size() == lastText.size())
        return lastCount;
    const qint16 count = TextToInt16(text);
    lastText = text;
    lastCount = count;
    return count;
}

} // namespace

qint16 IgnoreCallLine(QByteArrayView line, QByteArrayView dateLine, const IgnoreOptions &o)
{
    if (line.isEmpty())
        return vbFalse;
    qint16 result = vbFalse;

    const QByteArrayView phone = CallFieldBytes(line, CallField::Phone);
    if (o.shorter && phone.size() <= o.shorterDigits)
        result = vbTrue;

    if (o.begin && o.prefixes) {
        for (const QByteArray &prefix : *o.prefixes) {
            if (StartsWithPrefix(phone, prefix)) {
                result = vbTrue;
                break;
            }
        }
    }

    // Converted for every line: a bad field fails the import even when no
    // rule is switched on.
    const qint16 units = TextToInt16(CallFieldBytes(line, CallField::Units));
    if (units == 0 && o.noUnits)
        result = vbTrue;

    const QDate date = TextToDate(CallFieldBytes(dateLine, CallField::Date));
    if (BetweenDates(o.von, o.bis, date) == vbFalse && o.outside)
        result = vbTrue;

    return result;
}

qint16 frmMain::Ignorieren(const QByteArray &VarZeile)
{
    if (VarZeile.isEmpty())
        return vbFalse;

    // Read afresh for every line, so a change in the options applies to the next.
    frmOptions *options = Options();
    IgnoreOptions o;
    o.shorter = options->chkShorter->Value() == 1;
    // Only a switched-on rule needs its digit count: a stray text in the box
    // must not fail every import while the rule is off.
    if (o.shorter)
        o.shorterDigits = digitCount(options->txtShorter->text());
    o.begin = options->chkBegin->Value() == 1;
    if (o.begin)
        o.prefixes = &listedPrefixes(options->lstIgnore);
    o.noUnits = options->chkNoEinh->Value() == 1;
    o.outside = options->chkOutside->Value() == 1;
    o.von = Von;
    o.bis = Bis;
    // The call's date comes from the line being imported, the application's Zeile.
    return IgnoreCallLine(VarZeile, Zeile, o);
}
