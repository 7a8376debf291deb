#include "app/frmMain.h"

#include "import/calllist.h"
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

// While the file is read, Zeile looks into the file's buffer instead of
// copying every line; when reading ends, however it ends, Zeile takes its own
// copy of the last line, so it never outlives the buffer.
class BorrowedLine
{
public:
    explicit BorrowedLine(QByteArray &zeile)
        : m_zeile(zeile)
    {
    }
    ~BorrowedLine() { m_zeile = QByteArray(m_zeile.constData(), m_zeile.size()); }
    BorrowedLine(const BorrowedLine &) = delete;
    BorrowedLine &operator=(const BorrowedLine &) = delete;

    void set(QByteArrayView line) { m_zeile = QByteArray::fromRawData(line.data(), line.size()); }

private:
    QByteArray &m_zeile;
};

// The general import failure: the period window goes with all its rows.
void importFailed(frmMain &main, CallListFile &file)
{
    main.CloseDaten();
    MsgBox(ImportFailureText, vbCritical, QStringLiteral("Fehler beim Importieren"), &main);
    main.flOpen = vbFalse;
    file.Close();
}

} // namespace

void frmMain::mnuImportTxt_Click()
{
    bool automaticPeriod = false;
    CallListFile file;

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

        // A file from the command line or a drop stands in for the dialog's answer.
        QByteArray given;
        comdlgImportTxt.FileName.clear();
        const bool isGiven = TakePendingImport(comdlgImportTxt.FileName, given);
        if (!isGiven)
            comdlgImportTxt.ShowOpen(this);
        const QString path = comdlgImportTxt.FileName;
        if (path.isEmpty())
            return;

        {
            BusyPointer busy;

            if (isGiven)
                file.OpenBuffer(given);
            else
                file.Open(path);
            for (int header = 0; header < 3; ++header)
                file.ReadLine();

            frmDaten *daten = Daten();
            daten->barZeitraum->setVisible(true);
            daten->barMinuten->setVisible(true);
            daten->shpOver->setVisible(false);
            daten->lblNeg->setVisible(false);
            SetForeColor(daten->lblRemTage, QBColor(0));
            SetForeColor(daten->lblRemaining, QBColor(0));

            // The rows are built apart and go in at positions 1, 2, 3 ... in one
            // step once the file is read: the same list in the end, since a
            // failure on the way discards the whole window anyway.
            ListBatch batch(file.Buffer());
            const QColor grey = QBColor(7);
            // What the rows are judged against, taken at the first line, once an
            // automatic period is in place: nothing can change the options while
            // the file is read, so it holds for every row of the batch.
            std::shared_ptr<const RowJudgement> judgement;
            {
                BorrowedLine zeile(Zeile);
                for (;;) {
                    const QByteArrayView line = file.ReadLine();
                    zeile.set(line);
                    if (Zeile.isEmpty())
                        break;
                    const CallLine call = CutCallLine(line);
                    // A counter of the window's own: a key never repeats, however
                    // quickly imports follow one another.
                    const QByteArrayView cells[7] = {call.Entry, call.Phone,    call.Date, call.Time,
                                                     call.Units, call.Duration, call.Cost};
                    const int row = batch.AddRow(daten->NextKeyNumber(), cells);
                    if (automaticPeriod) {
                        Von = TextToDate(call.Date);
                        Bis = AddMonths(Von, 1);
                        Bis = AddDays(Bis, -1);
                        automaticPeriod = false;
                        daten->ShowPeriodHeader(Von, Bis);
                    }
                    // Ignorieren, with the rules that matched kept beside the grey.
                    const IgnoreOptions options = IgnorierenOptions();
                    if (!judgement) {
                        judgement = MakeRowJudgement(options);
                        batch.SetJudgement(judgement);
                    }
                    if (const quint8 matched = IgnoreCallLineRules(Zeile, Zeile, options)) {
                        batch.SetRowForeColor(row, grey);
                        batch.SetRowRules(row, matched);
                    }
                    if (file.AtEnd())
                        break;
                }
            }
            daten->lvwGespr->AddBatch(1, batch);
            file.Close();

            // Every row that is not grey counts, those of earlier imports included.
            ListView *list = daten->lvwGespr;
            const int rows = list->Count();
            for (int i = 1; i <= rows; ++i) {
                if (list->IsForeColor(i, 0, grey))
                    continue;
                ZeitSumme = AddInt16(ZeitSumme, CallMinutes(list->SubItemView(i, 5)));
            }
        }
    } catch (const VbError &) {
        importFailed(*this, file);
        return;
    } catch (const std::bad_alloc &) {
        importFailed(*this, file);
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
    ShowProjection(d, ZeitSumme, quotafon);
    flOpen = vbTrue;
}
