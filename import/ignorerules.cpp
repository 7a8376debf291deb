#include "import/calllist.h"
#include "import/rowjudgement.h"
#include "vb/flag.h"
#include "vb/text.h"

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
