#include "app/importrun.h"

#include "app/frmMain.h"
#include "import/pipeline.h"
#include "period/datenextras.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "vb/backgroundwork.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <new>
#include <optional>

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

// The period window's displays in their normal state, before the totals show.
void prepareDisplays(frmDaten &d)
{
    d.barZeitraum->setVisible(true);
    d.barMinuten->setVisible(true);
    d.shpOver->setVisible(false);
    d.lblNeg->setVisible(false);
    SetForeColor(d.lblRemTage, QBColor(0));
    SetForeColor(d.lblRemaining, QBColor(0));
}

// The period window's part while the calls are read: a window that is not
// there yet is built meanwhile (on many cores the reading takes no longer than
// that), and the list makes ready for the rows. A given file's displays and
// header wait until it has been judged, and an open list announces no rows
// for it that would show until they came.
class ImportWindow
{
public:
    ImportWindow(frmMain &main, bool given)
        : m_main(main)
        , m_given(given)
        , m_daten(main.DatenExists() ? main.Daten() : nullptr)
    {
    }

    const ListView *Earlier() const { return m_daten ? m_daten->lvwGespr : nullptr; }

    ImportHooks Hooks()
    {
        ImportHooks hooks;
        // The run reads on a thread of its own; what touches the windows runs on theirs.
        hooks.reserveKeys = [this](qint64 keys) {
            qint64 first = frmDaten::FirstKeyNumber;
            RunOnWindowsThread([&] {
                if (m_daten)
                    first = m_daten->ReserveKeyNumbers(keys);
            });
            return first;
        };
        // Begun at once, so that the windows' part goes on while the reading starts.
        hooks.onReading = [this](const ImportReading &r) {
            m_reading = std::make_unique<WindowsThreadCall>([this, r] { reading(r); });
        };
        hooks.awaitReading = [this] {
            if (m_reading)
                m_reading->Wait();
        };
        return hooks;
    }

    // The rows into the list, at positions 1, 2, 3 ... ahead of the earlier ones.
    void ShowRows(const ImportResult &result, bool windowBefore)
    {
        if (m_given) {
            if (windowBefore)
                prepareDisplays(*m_daten);
            if (result.periodTaken)
                m_daten->ShowPeriodHeader(m_main.Von, m_main.Bis);
        }
        if (!result.parts.empty()) {
            const std::vector<ListBatch *> batches = result.Batches();
            m_daten->lvwGespr->AddBatches(1, batches.data(), int(batches.size()));
        }
        if (!m_daten)
            Build();
    }

private:
    void reading(const ImportReading &r)
    {
        m_main.Von = r.von;
        m_main.Bis = r.bis;
        const bool built = !m_daten;
        if (built) {
            Build();
            m_daten->ReserveKeyNumbers(r.keys);
        }
        if ((built || !m_given) && r.announcedRows > 0)
            m_daten->lvwGespr->PrepareRows(1, r.announcedRows);
        if (r.periodTaken && !m_given)
            m_daten->ShowPeriodHeader(r.von, r.bis);
    }

    void Build()
    {
        m_daten = m_main.Daten();
        prepareDisplays(*m_daten);
    }

    frmMain &m_main;
    bool m_given;
    frmDaten *m_daten;
    std::unique_ptr<WindowsThreadCall> m_reading;
};

// The general import failure: the period window goes with all its rows.
void importFailed(frmMain &main, ImportResult &result)
{
    main.CloseDaten();
    MsgBox(ImportFailureText, vbCritical, QStringLiteral("Fehler beim Importieren"), &main);
    main.flOpen = vbFalse;
    result.Close();
}

// An import refused for a cause that is not the file's (short of memory, or
// of room in the list): the open period stays as it was, with all its rows,
// and the message names the cause. A window made for this run goes again, as
// with the general failure.
void importRefused(frmMain &main, ImportResult &result, const OpenPeriod &before, const QString &why)
{
    result.Close();
    if (before.window && main.DatenExists() && main.Daten() == before.window.data()) {
        // Rows the list made ready for will not come.
        before.window->lvwGespr->WithdrawPreparedRows();
        before.restore(main);
    } else {
        main.CloseDaten();
        main.flOpen = vbFalse;
    }
    MsgBox(why, vbCritical, QStringLiteral("Fehler beim Importieren"), &main);
}

// A call list given by name that the import would fail on: refused with a
// message of its own, and the run leaves everything as it found it. Only a
// window made for this file goes, empty; whatever was open stays.
struct GivenBefore
{
    QDate von, bis;
    QByteArray zeile;
    qint16 zeitSumme, flOpen;
    bool window;

    explicit GivenBefore(const frmMain &main)
        : von(main.Von), bis(main.Bis), zeile(main.Zeile), zeitSumme(main.ZeitSumme), flOpen(main.flOpen)
        , window(main.DatenExists())
    {
    }

    void refuse(frmMain &main, ImportResult &result, const QString &path) const
    {
        result.Close();
        if (!window)
            main.CloseDaten();
        main.Von = von;
        main.Bis = bis;
        main.Zeile = zeile;
        main.ZeitSumme = zeitSumme;
        main.flOpen = flOpen;
        MsgBox(GivenFileRefusal(path, result.fault, result.line), vbCritical,
               QStringLiteral("Fehler beim Importieren"), &main);
    }
};

// A run cancelled while the file was read: everything stays as the run found
// it, without a message. A window made for this run goes; an open one gets
// back its header, its displays and its list as they were.
void importCancelled(frmMain &main, ImportResult &result, const GivenBefore &before, const OpenPeriod &period)
{
    result.Close();
    result = ImportResult(); // the rows read so far go now
    if (period.window && main.DatenExists() && main.Daten() == period.window.data()) {
        period.window->lvwGespr->WithdrawPreparedRows();
        period.restore(main);
    } else {
        main.CloseDaten();
    }
    main.Von = before.von;
    main.Bis = before.bis;
    main.Zeile = before.zeile;
    main.ZeitSumme = before.zeitSumme;
    main.flOpen = before.flOpen;
}

// Whatever ends a run before its totals show: false for a run whose totals
// are there to show.
bool importEnded(frmMain &main, ImportResult &result, const GivenBefore &before, const OpenPeriod &period,
                 const QString &path)
{
    switch (result.outcome) {
    case ImportResult::Imported:
        if (!result.totalsFail)
            return false;
        importFailed(main, result);
        return true;
    case ImportResult::Failed:
        importFailed(main, result);
        return true;
    case ImportResult::Refused:
        before.refuse(main, result, path);
        return true;
    case ImportResult::OutOfMemory:
        importRefused(main, result, period, ImportMemoryText);
        return true;
    case ImportResult::ListFull:
        importRefused(main, result, period, ImportTooManyText);
        return true;
    case ImportResult::Cancelled:
        importCancelled(main, result, before, period);
        return true;
    }
    return true;
}

// The sum, the minutes left, the bars and the timeline; from here on a
// failing display step is repaired and passed over.
void ShowTotals(frmMain &main)
{
    const qint16 ZeitSumme = main.ZeitSumme;
    const qint16 quotafon = main.quotafon;
    frmDaten &d = *main.Daten();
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
    d.ShowTimeline(main.Von, main.Bis, display);
    display([&] { d.lblMax->setText(Int16ToText(quotafon)); });
    ShowProjection(d, quotafon);
    main.flOpen = vbTrue;
}

} // namespace

void frmMain::mnuImportTxt_Click()
{
    const GivenBefore before(*this);
    bool automaticPeriod = false;
    bool isGiven = false;
    QString path;
    OpenPeriod period;
    ImportResult result;
    std::optional<PaintingHold> painting;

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
        // answer; it is judged whole before the window takes anything of it.
        comdlgImportTxt.FileName.clear();
        isGiven = TakePendingImport(comdlgImportTxt.FileName);
        if (!isGiven)
            comdlgImportTxt.ShowOpen(this);
        path = comdlgImportTxt.FileName;
        if (path.isEmpty())
            return;

        // The calls read, judged and summed; the window shows the result.
        const OverridePointer busy(Qt::WaitCursor); // while the file is read
        if (DatenExists()) {
            period.keep(*this);
            if (!isGiven)
                prepareDisplays(*Daten());
        }
        ImportWindow window(*this, isGiven);
        ImportOptions options{Von, Bis, automaticPeriod, isGiven, [this] {
                                  IgnoreOptions rules;
                                  RunOnWindowsThread([&] { rules = IgnorierenOptions(); });
                                  return rules;
                              }};
        // Read on a thread of its own. The windows are painted once the rows
        // and figures are there, or, for a slow read, with the progress window
        // that shows how far it has come and can cancel it.
        const QString text =
            QStringLiteral("Die Gespräche aus \u201E%1\u201C werden gelesen.").arg(QFileInfo(path).fileName());
        painting.emplace();
        const BackgroundOutcome outcome = RunInBackground(
            this, QStringLiteral("Importieren"), text,
            [&](BackgroundProgress &progress) {
                options.progress = &progress;
                result = ImportCallList({path, std::nullopt}, options, window.Earlier(), window.Hooks());
            },
            &*painting);
        if (outcome == BackgroundOutcome::Cancelled)
            result.outcome = ImportResult::Cancelled;
        Von = result.von;
        Bis = result.bis;
        if (result.lastLine)
            Zeile = *result.lastLine;
        if (result.outcome == ImportResult::Imported) {
            window.ShowRows(result, before.window);
            result.Close();
            ZeitSumme = result.sum;
        }
    } catch (const ListFullError &) {
        result.outcome = ImportResult::ListFull;
    } catch (const VbError &) {
        result.outcome = ImportResult::Failed;
    } catch (const std::bad_alloc &) {
        result.outcome = ImportResult::OutOfMemory;
    }
    painting.reset();
    if (result.outcome == ImportResult::Cancelled) {
        importCancelled(*this, result, before, period);
        return;
    }
    if (!importEnded(*this, result, before, period, path))
        ShowTotals(*this);
}
