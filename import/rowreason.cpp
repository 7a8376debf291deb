/*
 * Puts into German words why a row of the call list counts or not, for a row that an import
 * judged. RowReason fetches the row's judgement and its tag: without a judgement the text is
 * empty, a tag with any bit set leads to IgnoredReason, and a zero tag to CountedReason. The words
 * rest on the values kept with the row and not on the current options. Nothing here changes the
 * list or keeps state between calls.
 */
#include "import/rowreason.h"

#include "import/calllist.h"
#include "import/rowjudgement.h"
#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/flag.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <QStringList>

namespace {

QString quoted(const QString &s)
{
    return QStringLiteral("„") + s + QStringLiteral("“");
}

// "a", "a und b", "a, b und c".
QString listed(const QStringList &items)
{
    // The join below ends in items.last(), which needs an entry; value(0) gives an empty string
    // for an empty list.
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" und ")
           + items.last();
}

} // namespace

QString CountedReason(QByteArrayView duration)
{
    qint16 minutes = 0;
    // For "12:01,00" the length is 8, so the two characters from position 4, counted from 1, are
    // the seconds, "01".
    qint16 seconds = 0;
    try {
        minutes = CallMinutes(duration);
        // The seconds as CallMinutes reads them: only they round a call up.
        seconds = TextToInt16(TrimText(SubText(duration, int(duration.size()) - 4, 2)));
    } catch (const VbError &) {
        return {};
    }
    QString text = Decode1252(duration) + QStringLiteral(" → ") + GermanNumber(minutes)
                   + (minutes == 1 ? QStringLiteral(" Minute") : QStringLiteral(" Minuten"));
    if (seconds > 0)
        text += QStringLiteral(" (jede angefangene Minute zählt)");
    return text;
}

QString IgnoredReason(quint8 rules, const RowJudgement &j, QByteArrayView phone)
{
    QStringList lines{QStringLiteral("Nicht gezählt:")};
    if (rules & IgnoreRuleShorter)
        lines << QStringLiteral("Die Nummer hat höchstens %1 Zeichen.").arg(GermanNumber(j.shorterDigits));
    if (rules & IgnoreRulePrefix) {
        QStringList matched;
        // A prefix listed twice is named once: a number 0190123 with the list 0190, 01, 0190 gives
        // „0190“ und „01“.
        for (const QByteArray &prefix : j.prefixes) {
            const QString p = quoted(Decode1252(prefix));
            if (StartsWithPrefix(phone, prefix) && !matched.contains(p))
                matched << p;
        }
        if (matched.size() == 1)
            lines << QStringLiteral("Die Nummer beginnt mit dem gelisteten Nummernanfang %1.").arg(matched[0]);
        else
            lines << QStringLiteral("Die Nummer beginnt mit den gelisteten Nummernanfängen %1.").arg(listed(matched));
    }
    if (rules & IgnoreRuleNoUnits)
        lines << QStringLiteral("0 Einheiten.");
    if (rules & IgnoreRuleOutside) {
        QString line = QStringLiteral("Das Datum liegt außerhalb des Zeitraums %1 bis %2")
                           .arg(DateToText(j.von), DateToText(j.bis));
        // The period test counts no day at all then, the first one included.
        if (BetweenDates(j.von, j.bis, j.von) == vbFalse)
            line += QStringLiteral(", der keinen Tag umfasst, da er nicht nach seinem ersten Tag endet");
        lines << line + u'.';
    }
    return lines.join(u'\n');
}

const RowJudgement *RowJudgementOf(const ListView &list, int index)
{
    // Null both where the row has no context and where its context is of another type.
    return dynamic_cast<const RowJudgement *>(list.RowContext(index));
}

QString RowReason(const ListView &list, int index)
{
    const RowJudgement *j = RowJudgementOf(list, index);
    if (!j)
        return {};
    // Asked only once a judgement is there: without one, a zero tag would wrongly read as a
    // counted call.
    if (const quint8 rules = list.RowTag(index))
        return IgnoredReason(rules, *j, list.SubItemView(index, 1));
    return CountedReason(list.SubItemView(index, 5));
}
