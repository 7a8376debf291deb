/*
 * Puts the chart's data into German sentences, added one after another to a single string. The
 * opening sentence depends on whether the period has any day; the sentences on bars, allowance and
 * projection follow only if it has. Calls left out of the picture and today's date are reported
 * either way. Each later sentence brings its own leading space, so that any of them can be missing
 * without leaving a double one.
 */
#include "period/verlaufsummary.h"

#include "vb/text.h"

#include <algorithm>
#include <vector>

namespace {

// Keeps what stands before the first ": " of the bin's text. Without that separator indexOf()
// gives -1, and left(-1) returns the whole text.
QString binWhen(const VerlaufBin &bin)
{
    const QString text = BinText(bin);
    return text.left(text.indexOf(QStringLiteral(": ")));
}

QString outsideText(const DayMinutes &d)
{
    return QStringLiteral("Außerhalb des Zeitraums gezählt: ") + CallsText(d.OutsideCalls) + QStringLiteral(", ")
           + MinutesText(d.OutsideMinutes);
}

} // namespace

QString BinsWord(BinSize size)
{
    switch (size) {
    case BinSize::Day:
        // Day leaves the switch for the return at the end, which also gives every path a value.
        break;
    case BinSize::Week:
        return QStringLiteral("Woche");
    case BinSize::Month:
        return QStringLiteral("Monat");
    }
    return QStringLiteral("Tag");
}

QString BarsName(BinSize size)
{
    return QStringLiteral("Minuten pro ") + BinsWord(size);
}

QString VerlaufSummary(const VerlaufData &d)
{
    const qint64 days = PeriodDays(d.Von, d.Bis);
    // Days that have an entry in PerDay, not the length of the period: 3 entries in a period of 30
    // days read "an 3 Tagen von 30".
    const auto periodDays = qsizetype(d.Days.PerDay.size());
    QString s;
    if (days == 0) {
        s = NoDayText(d.Von, d.Bis) + QLatin1Char('.');
    } else {
        s = QStringLiteral("Gezählt vom ") + DateToText(d.Von) + QStringLiteral(" bis ") + DateToText(d.Bis)
            + QStringLiteral(": ") + MinutesText(d.Days.InsideMinutes) + QStringLiteral(" an ") + GermanNumber(periodDays)
            + (periodDays == 1 ? QStringLiteral(" Tag") : QStringLiteral(" Tagen")) + QStringLiteral(" von ")
            + GermanNumber(days) + QStringLiteral("; Kontingent ") + MinutesText(d.Allowance) + QStringLiteral(".");
    }
    if (d.Days.OutsideCalls > 0)
        s += QLatin1Char(' ') + outsideText(d.Days) + QStringLiteral(" (nicht im Bild).");
    if (d.Unreadable > 0)
        s += QStringLiteral(" Ohne lesbares Datum oder Dauer: ") + GermanNumber(d.Unreadable)
             + QStringLiteral(" Zeilen (nicht im Bild).");
    if (days > 0) {
        // What the bars, the sum and its dotted continuation show.
        const std::vector<VerlaufBin> bins = VerlaufBins(d.Days, d.Von, d.Bis);
        // Among equal bins max_element takes the first: with 30, 45 and 45 minutes the second bin
        // is named.
        const auto most = std::max_element(bins.begin(), bins.end(), [](const VerlaufBin &a, const VerlaufBin &b) {
            return a.Minutes < b.Minutes;
        });
        s += QStringLiteral(" Balken je ") + BinsWord(BinSizeFor(days));
        // The end test must come first, as an empty list has nothing to read. If all bins are at
        // zero, no bar is named as the highest.
        if (most != bins.end() && most->Minutes > 0)
            s += QStringLiteral("; am meisten: ") + binWhen(*most) + QStringLiteral(", ") + MinutesText(most->Minutes)
                 + QStringLiteral(", ") + CallsText(most->Calls);
        s += QLatin1Char('.');
        // While today lies in the period, the wording says "bisher", since the allowance may still
        // be exceeded.
        const bool running = InPeriod(d.Von, d.Bis, d.Today);
        if (const auto crossing = AllowanceCrossing(d.Days, d.Von, d.Bis, d.Allowance))
            s += QLatin1Char(' ') + CrossingText(*crossing) + QLatin1Char('.');
        else
            s += running ? QStringLiteral(" Kontingent bisher nicht überschritten.")
                         : QStringLiteral(" Kontingent nicht überschritten.");
        // No projection, no sentence; a capped one is worded as an upper limit, "höchstens",
        // instead of "etwa".
        if (const auto p = ProjectedMinutes(d.Days, d.Von, d.Bis, d.Today))
            s += QStringLiteral(" Hochrechnung bis ") + DateToText(d.Bis) + QStringLiteral(" (gepunktet): ")
                 + (p->Capped ? QStringLiteral("höchstens ") : QStringLiteral("etwa ")) + MinutesText(p->Minutes)
                 + QLatin1Char('.');
    }
    if (d.Today.isValid()) {
        s += QStringLiteral(" Heute ist der ") + DateToText(d.Today);
        // Without days there is no period to be outside of, so only the date is given.
        if (days > 0 && (d.Today < d.Von || d.Today > d.Bis))
            s += QStringLiteral(", außerhalb des Zeitraums");
        s += QLatin1Char('.');
    }
    return s;
}
