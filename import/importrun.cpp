#include "app/frmMain.h"

#include "import/calllist.h"
#include "import/callread.h"
#include "import/fileimport.h"
#include "import/importrun.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

#include <new>

const QString ImportQuestionText = QStringLiteral(
    "Es ist noch kein Abrechnungszeitraum geöffnet. Für diese Aktion muss ein neuer Abrechnungszeitraum "
    "geöffnet werden. \r\n\r\n"
    "Möchten Sie einen neuen Abrechnungszeitraum automatisch auf Grund des Datums des ersten Gesprächs in der "
    "zu importierenden Datei eröffnen?\r\n\r\n"
    "Bei Klick auf 'Nein' werden Sie zur manuellen Eingabe des Start- und Enddatums aufgefordert.");

const QString ImportFailureText = QStringLiteral(
    "Es ist ein allgemeiner Fehler aufgetreten. Wahrscheinlich hat die zu importierende Datei ein falsches "
    "Format oder ist beschädigt.");

const QString ImportMemoryText = QStringLiteral(
    "Es ist nicht genug Arbeitsspeicher frei, um die Datei zu importieren. Es wurde nichts importiert.");

const QString ImportTooManyText = QStringLiteral(
    "Es gibt zu viele Importe in diesem Zeitraum; die Liste nimmt keine weiteren Gespräche auf. Es wurde "
    "nichts importiert.");

namespace {
// Below this the list's own insertion takes no time worth the saving.
constexpr qint64 kAnnouncedRowsFrom = 50000;
constexpr qint64 kAnnouncedRowsUpTo = qint64(64) << 20;
} // namespace

void RunDisplayStep(frmDaten &daten, const std::function<void()> &step)
{
    try {
        step();
    } catch (const VbError &) {
        VbProgressBar *minutes = daten.barMinuten;
        if (minutes->Value() > minutes->Max())
            minutes->SetValue(minutes->Max());
        VbProgressBar *period = daten.barZeitraum;
        if (period->Value() > period->Max())
            period->SetValue(period->Max());
    }
}

namespace {

// The busy pointer while a file is read, taken back however the reading ends,
// so that no message box shows it.
class BusyPointer
{
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

// The general import failure: the period window goes with all its rows.
void importFailed(frmMain &main, CallListSource &file)
{
    main.CloseDaten();
    MsgBox(ImportFailureText, vbCritical, QStringLiteral("Fehler beim Importieren"), &main);
    main.flOpen = vbFalse;
    file.Close();
}

// A call list given by name that the import would fail on: it is refused
// instead, with a message of its own, and the run leaves everything as it was.
struct GivenRefused
{
    GivenFault fault;
    qint64 line = 0;
};

// The fault of a given file's calls that ReadCalls or the totals would fail on.
GivenRefused givenCallsFault(const CallListSource &file, qint64 from, const CallReadSetup &setup)
{
    const CallFailure f = LocateCallFailure(file, from, setup);
    const qint64 line = 3 + f.call;
    switch (f.kind) {
    case CallFailure::Line:     return {GivenFault::NoCallLine, line};
    case CallFailure::Duration: return {GivenFault::Duration, line};
    case CallFailure::SumAbove: return {GivenFault::SumAbove, line};
    case CallFailure::SumBelow: return {GivenFault::SumBelow, line};
    case CallFailure::None:     break;
    }
    return {GivenFault::NotWhole};
}

// What a run changes in an open period before its rows go in: the dates, the
// window's header and the displays it brings into their normal state.
struct OpenPeriod
{
    QPointer<frmDaten> window;
    QDate von, bis;
    QString title, minZeit, maxZeit;
    bool daysBarHidden = false, minutesBarHidden = false, overHidden = false, negHidden = false;
    QColor daysLeftColour, remainingColour;

    void keep(frmMain &main)
    {
        frmDaten &d = *main.Daten();
        window = &d;
        von = main.Von;
        bis = main.Bis;
        title = d.windowTitle();
        minZeit = d.lblMinZeit->text();
        maxZeit = d.lblMaxZeit->text();
        daysBarHidden = d.barZeitraum->isHidden();
        minutesBarHidden = d.barMinuten->isHidden();
        overHidden = d.shpOver->isHidden();
        negHidden = d.lblNeg->isHidden();
        daysLeftColour = ForeColor(d.lblRemTage);
        remainingColour = ForeColor(d.lblRemaining);
    }

    void restore(frmMain &main) const
    {
        main.Von = von;
        main.Bis = bis;
        frmDaten &d = *window;
        d.setWindowTitle(title);
        d.lblMinZeit->setText(minZeit);
        d.lblMaxZeit->setText(maxZeit);
        d.barZeitraum->setVisible(!daysBarHidden);
        d.barMinuten->setVisible(!minutesBarHidden);
        d.shpOver->setVisible(!overHidden);
        d.lblNeg->setVisible(!negHidden);
        SetForeColor(d.lblRemTage, daysLeftColour);
        SetForeColor(d.lblRemaining, remainingColour);
    }
};

// An import refused for a cause that is not the file's (short of memory, or
// of room in the list): the open period stays as it was, with all its rows,
// and the message names the cause. A window made for this run goes again, as
// with the general failure.
void importRefused(frmMain &main, CallListSource &file, const OpenPeriod &before, const QString &why)
{
    file.Close();
    if (before.window && main.DatenExists() && main.Daten() == before.window.data()) {
        before.restore(main);
    } else {
        main.CloseDaten();
        main.flOpen = vbFalse;
    }
    MsgBox(why, vbCritical, QStringLiteral("Fehler beim Importieren"), &main);
}

} // namespace

void frmMain::mnuImportTxt_Click()
{
    bool automaticPeriod = false;
    CallListSource file;
    OpenPeriod period;

    // What a refused given file leaves as it found it.
    struct Before
    {
        QDate von, bis;
        QByteArray zeile;
        qint16 zeitSumme, flOpen;
        bool window;
    };
    const Before before{Von, Bis, Zeile, ZeitSumme, flOpen, DatenExists()};
    bool isGiven = false;
    QString path;

    ZeitSumme = 0;

    try {
        // Choice of mode.
        if (Quick == vbTrue) {
            Quick = vbFalse;
            automaticPeriod = true;
        } else if (flOpen == vbFalse) {
            const int answer = MsgBox(ImportQuestionText, vbYesNoCancel + vbQuestion, QStringLiteral("Frage"), this);
            if (answer == vbNo) {
                // The dialog's OK runs an import of its own; this one ends here.
                flImport = vbTrue;
                ShowModal(Neu(), this);
                return;
            } else if (answer == vbYes) {
                automaticPeriod = true;
            } else if (answer == vbCancel) {
                return;
            }
        }

        // A provisional period; an automatic one replaces it at the first call.
        if (flOpen == vbFalse) {
            Von = Neu()->mvwVon->Value();
            Bis = Neu()->mvwBis->Value();
        }

        // A file from the command line or a drop stands in for the dialog's
        // answer. It is read as the dialog's file is, but judged before the
        // window takes anything of it: one that the import would fail on is
        // refused (GivenRefused) and the open period stays.
        comdlgImportTxt.FileName.clear();
        isGiven = TakePendingImport(comdlgImportTxt.FileName);
        if (!isGiven)
            comdlgImportTxt.ShowOpen(this);
        path = comdlgImportTxt.FileName;
        if (path.isEmpty())
            return;
        const auto refuseIfGiven = [isGiven](GivenFault fault, qint64 line = 0) {
            if (isGiven)
                throw GivenRefused{fault, line};
        };

        {
            BusyPointer busy;

            try {
                file.Open(path);
            } catch (const VbError &) {
                refuseIfGiven(GivenFault::Unreadable);
                throw;
            }
            CallLineCursor head(file, 0, 4096);
            QByteArrayView line;
            for (int header = 0; header < 3; ++header) {
                if (!head.Next(line)) {
                    refuseIfGiven(GivenFault::EndsBeforeCalls);
                    throw VbError("input past end of file");
                }
            }

            // A period window that is not there yet is built while the calls are
            // read (below): on many cores the reading takes no longer than that.
            frmDaten *daten = DatenExists() ? Daten() : nullptr;
            if (daten)
                period.keep(*this);
            const auto prepare = [](frmDaten &d) {
                d.barZeitraum->setVisible(true);
                d.barMinuten->setVisible(true);
                d.shpOver->setVisible(false);
                d.lblNeg->setVisible(false);
                SetForeColor(d.lblRemTage, QBColor(0));
                SetForeColor(d.lblRemaining, QBColor(0));
            };
            const auto build = [&] {
                daten = Daten();
                prepare(*daten);
            };
            // A given file's displays are reset once it has been judged.
            if (daten && !isGiven)
                prepare(*daten);

            // The minutes of the rows already in the window, in runs of about equal
            // size with their running low and high, for the totals below. A second
            // import of a million rows ahead of a first would otherwise spend a
            // tenth of its time here: the runs are added up on this thread while
            // the helpers read the new calls (the rows do not change meanwhile),
            // and those left afterwards on several threads.
            const QColor grey = QBColor(7);
            struct alignas(64) Run
            {
                CallMinutesRun m;
                int first = 0, last = -1; // the rows, as the list numbers them now
            };
            std::vector<Run> earlierRuns;
            int earlierDone = 0; // the runs added up, in list order
            const auto addUp = [](CallMinutesRun &m, bool isGrey, QByteArrayView duration) {
                if (!isGrey)
                    m.Add(duration);
            };
            // Rows first..last cut into runs from run `from` on, as ScanCells cuts them.
            const auto cutEarlier = [&earlierRuns](size_t from, int first, int last) {
                const int rows = last - first + 1;
                const size_t parts = earlierRuns.size() - from;
                for (size_t p = 0; p < parts; ++p) {
                    earlierRuns[from + p].first = first + int(qint64(rows) * qint64(p) / qint64(parts));
                    earlierRuns[from + p].last = first + int(qint64(rows) * qint64(p + 1) / qint64(parts)) - 1;
                }
            };
            const auto startEarlier = [&](int first) {
                const int earlier = daten->lvwGespr->Count() - first + 1;
                if (earlier <= 0)
                    return;
                earlierRuns.resize(size_t(std::min(earlier, CallReadThreads(qint64(earlier) * 100))));
                cutEarlier(0, first, daten->lvwGespr->Count());
            };

            // The first call line on its own: it gives the automatic period, which
            // every call is then judged against.
            const qint64 firstCallAt = head.Offset();
            if (!head.Next(line)) {
                refuseIfGiven(GivenFault::EndsBeforeCalls);
                throw VbError("input past end of file");
            }
            Zeile = line.toByteArray();
            CallRead read;
            CallReadSetup setup;
            bool periodTaken = false;
            if (!Zeile.isEmpty()) {
                if (automaticPeriod) {
                    try {
                        Von = TextToDate(CallFieldBytes(line, CallField::Date));
                    } catch (const VbError &) {
                        refuseIfGiven(GivenFault::NoCallLine, 4);
                        throw;
                    }
                    Bis = AddMonths(Von, 1);
                    Bis = AddDays(Bis, -1);
                    automaticPeriod = false;
                    periodTaken = true;
                }
                // Ignorieren's options, read once here: nothing changes them while
                // the file is read, and the threads that judge the calls touch no window.
                setup.rules = IgnorierenOptions();
                // One current year for the whole file, asked of the clock once.
                setup.rules.currentYear = CurrentYear();
                setup.judgement = MakeRowJudgement(setup.rules);
                setup.rules.prefixes = &setup.judgement->prefixes;
                setup.grey = QBColor(7);
                setup.firstLine = Zeile;
                setup.hasFirstLine = true;
                const qint64 keys = std::max<qint64>(0, file.Size() - head.Offset()) + 1;
                setup.firstKey = daten ? daten->ReserveKeyNumbers(keys) : frmDaten::FirstKeyNumber;

                // The rows are built apart, from the first call on, and go in at
                // positions 1, 2, 3 ... in one step once the file is read: the same
                // list in the end, since a failure on the way discards the whole
                // window anyway.
                {
                    CallReading reading(file, head.Offset(), setup);
                    // The lines of a call list are of one length: the window's
                    // list makes ready for about as many rows as the file has
                    // lines of the first one's, while they are read.
                    const auto prepareRows = [&] {
                        const qint64 lineBytes = std::max<qint64>(1, head.Offset() - firstCallAt);
                        const qint64 expected = 1 + (file.Size() - head.Offset()) / lineBytes;
                        if (expected >= kAnnouncedRowsFrom)
                            daten->lvwGespr->PrepareRows(1, int(std::min<qint64>(expected, kAnnouncedRowsUpTo)));
                    };
                    if (!daten) {
                        // A given file's window goes again if the file is refused:
                        // it holds nothing yet.
                        build();
                        daten->ReserveKeyNumbers(keys);
                        prepareRows();
                    } else {
                        // Rows announced to the list would show until they came.
                        if (!isGiven)
                            prepareRows();
                        startEarlier(1);
                        for (Run &run : earlierRuns) {
                            if (!reading.HelpersHaveWorkLeft())
                                break;
                            // One part: walked on this thread.
                            daten->lvwGespr->ScanCells(
                                run.first, run.last, 5, grey, 1,
                                [&](int, bool isGrey, QByteArrayView duration) { addUp(run.m, isGrey, duration); });
                            ++earlierDone;
                        }
                    }
                    if (periodTaken && !isGiven)
                        daten->ShowPeriodHeader(Von, Bis);
                    read = reading.Finish();
                }
                Zeile = read.lastLine;
                if (read.failed) {
                    if (isGiven)
                        throw givenCallsFault(file, head.Offset(), setup);
                    throw VbError("a call line could not be read");
                }
                if (read.outOfMemory)
                    throw std::bad_alloc();
            }

            // A given file is judged whole before the window takes it: the totals
            // below fail exactly when a run of rows, new ones first, holds a
            // duration that gives no minutes or leaves the 16-bit range from
            // where the sum stands. The earlier rows are added up for that now,
            // numbered as they stand before the new rows come.
            if (isGiven) {
                if (daten && earlierRuns.empty())
                    startEarlier(1);
                const size_t left = earlierRuns.size() - size_t(earlierDone);
                if (left > 0) {
                    ListView *list = daten->lvwGespr;
                    list->ScanCells(earlierRuns[size_t(earlierDone)].first, list->Count(), 5, grey, int(left),
                                    [&](int part, bool isGrey, QByteArrayView duration) {
                                        addUp(earlierRuns[size_t(earlierDone + part)].m, isGrey, duration);
                                    });
                    earlierDone = int(earlierRuns.size());
                }
                const auto fails = [](qint64 sum, const CallMinutesRun &m) {
                    return m.unreadable || sum + m.low < -32768 || sum + m.high > 32767;
                };
                qint64 sum = 0;
                for (const CallReadPart &part : read.parts) {
                    if (fails(sum, part.minutes))
                        throw givenCallsFault(file, head.Offset(), setup);
                    sum += part.minutes.sum;
                }
                for (const Run &run : earlierRuns) {
                    if (fails(sum, run.m))
                        throw GivenRefused{sum + run.m.high > 32767 ? GivenFault::PeriodSumAbove
                                                                    : GivenFault::PeriodSumBelow};
                    sum += run.m.sum;
                }
                if (before.window)
                    prepare(*daten);
                if (periodTaken)
                    daten->ShowPeriodHeader(Von, Bis);
            }

            if (!read.parts.empty()) {
                std::vector<ListBatch *> batches;
                for (CallReadPart &part : read.parts)
                    batches.push_back(part.batch.get());
                daten->lvwGespr->AddBatches(1, batches.data(), int(batches.size()));
            }
            if (!daten)
                build();
            file.Close();

            // Every row that is not grey counts, those of earlier imports included,
            // in list order. A part's minutes are added at once when its running
            // sum stays within 16 bits from where the sum stands; otherwise its
            // rows are added one by one, to fail where that sum fails.
            ListView *list = daten->lvwGespr;
            const auto addRows = [&](int first, int last) {
                for (int i = first; i <= last; ++i) {
                    if (list->IsForeColor(i, 0, grey))
                        continue;
                    ZeitSumme = AddInt16(ZeitSumme, CallMinutes(list->SubItemView(i, 5)));
                }
            };
            const auto addRun = [&](const CallMinutesRun &m, int first, int last) {
                if (!m.unreadable && ZeitSumme + m.low >= -32768 && ZeitSumme + m.high <= 32767)
                    ZeitSumme = qint16(ZeitSumme + m.sum);
                else
                    addRows(first, last);
            };
            int next = 1;
            for (const CallReadPart &part : read.parts) {
                addRun(part.minutes, next, next + part.rows - 1);
                next += part.rows;
            }
            // The rows of earlier imports likewise, after the new ones: those not
            // added up yet on several threads now.
            if (earlierRuns.empty()) {
                startEarlier(next);
            } else {
                for (Run &run : earlierRuns) {
                    run.first += next - 1;
                    run.last += next - 1;
                }
            }
            const size_t left = earlierRuns.size() - size_t(earlierDone);
            if (left > 0) {
                cutEarlier(size_t(earlierDone), earlierRuns[size_t(earlierDone)].first, list->Count());
                list->ScanCells(earlierRuns[size_t(earlierDone)].first, list->Count(), 5, grey, int(left),
                                [&](int part, bool isGrey, QByteArrayView duration) {
                                    addUp(earlierRuns[size_t(earlierDone + part)].m, isGrey, duration);
                                });
            }
            for (const Run &run : earlierRuns)
                addRun(run.m, run.first, run.last);
        }
    } catch (const GivenRefused &refused) {
        file.Close();
        // Only a window made for this file goes, empty; whatever was open stays.
        if (!before.window)
            CloseDaten();
        Von = before.von;
        Bis = before.bis;
        Zeile = before.zeile;
        ZeitSumme = before.zeitSumme;
        flOpen = before.flOpen;
        MsgBox(GivenFileRefusal(path, refused.fault, refused.line), vbCritical,
               QStringLiteral("Fehler beim Importieren"), this);
        return;
    } catch (const ListFullError &) {
        importRefused(*this, file, period, ImportTooManyText);
        return;
    } catch (const VbError &) {
        importFailed(*this, file);
        return;
    } catch (const std::bad_alloc &) {
        importRefused(*this, file, period, ImportMemoryText);
        return;
    }

    // From here on a failing display step is repaired and passed over.
    frmDaten &d = *Daten();
    const auto display = [&d](const std::function<void()> &step) { RunDisplayStep(d, step); };
    const QString minutes = QStringLiteral(" Minuten");

    display([&] { d.lblSumme->setText(Int16ToText(ZeitSumme) + minutes); });
    // A difference out of the 16-bit range fails the test, and the steps of an
    // exceeded allowance run.
    qint16 exceeded = vbTrue;
    display([&] { exceeded = SubInt16(quotafon, ZeitSumme) < 0 ? vbTrue : vbFalse; });
    if (exceeded == vbTrue) {
        display([&] { SetForeColor(d.lblRemaining, QBColor(12)); });
        display([&] { d.barMinuten->setVisible(false); });
        display([&] { d.lblNeg->setVisible(true); });
    }
    display([&] { d.lblRemaining->setText(Int16ToText(SubInt16(quotafon, ZeitSumme)) + minutes); });
    display([&] { d.barMinuten->SetMin(0); });
    display([&] { d.barMinuten->SetMax(quotafon); });
    display([&] { d.barMinuten->SetValue(ZeitSumme); });
    d.ShowTimeline(Von, Bis, display);
    display([&] { d.lblMax->setText(Int16ToText(quotafon)); });
    ShowProjection(d, quotafon);
    flOpen = vbTrue;
}
