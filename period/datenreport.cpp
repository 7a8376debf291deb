#include "period/datenextras.h"

// The period on paper from the list's context menu: the report read from the
// list's rows as its pages are painted, beside the windows, to a PDF or a
// printer, with the preview for reports of a sensible length.

#include "app/frmMain.h"
#include "import/calllist.h"
#include "import/counted.h"
#include "import/rowreason.h"
#include "period/frmDaten.h"
#include "period/report.h"
#include "period/verlaufdata.h"
#include "vb/backgroundwork.h"
#include "vb/listview.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

#include <functional>
#include <memory>

namespace {

// Row i (1-based) of the list as the report shows it.
ReportRow listReportRow(const ListView &list, int i)
{
    ReportRow row;
    row.Cells << list.Text(i);
    for (int j = 1; j < list.ColumnCount(); ++j)
        row.Cells << list.SubItem(i, j);
    // The same test as the totals.
    row.Counted = IsCounted(list, i);
    if (!row.Counted)
        row.Reason = ReportReason(RowReason(list, i));
    return row;
}

// The totals of the report's last line, from the list's rows; false when
// progress (rows done) stopped it.
bool countReport(ReportData &r, const ListView &list, bool known, const std::function<bool(qint64)> &progress)
{
    r.CountedCalls = 0;
    r.CountedMinutes = 0;
    r.LeftOutCalls = 0;
    for (int i = 1; i <= list.Count(); ++i) {
        if (IsCounted(list, i)) {
            ++r.CountedCalls;
            try {
                r.CountedMinutes += CallMinutes(list.SubItemView(i, 5));
            } catch (const VbError &) {
                // A duration the totals cannot read counts no minutes here.
            }
        } else {
            ++r.LeftOutCalls;
        }
        if (progress && i % 4096 == 0 && !progress(i))
            return false;
    }
    // The window's sum adds up the same rows by the same rule.
    r.Minutes = known ? r.CountedMinutes : 0;
    return !progress || progress(list.Count());
}

bool paintReport(QPagedPaintDevice &device, const ReportData &report, int *pages = nullptr)
{
    return PaintReport(device, report, [&report](QPainter &painter, const QRectF &target) {
        return RenderVerlauf(report.Verlauf, painter, target);
    }, pages);
}

// The picture for pages painted off the windows' thread: its library draws
// only there, so it is drawn there, while the painting thread waits.
ReportChartPainter windowsThreadChart(const VerlaufData &verlauf)
{
    return [&verlauf](QPainter &painter, const QRectF &target) {
        bool drawn = false;
        RunOnWindowsThread([&] { drawn = RenderVerlauf(verlauf, painter, target); });
        return drawn;
    };
}

} // namespace

ReportData DatenExtras::Report()
{
    ReportData r;
    r.Von = m_main.Von;
    r.Bis = m_main.Bis;
    r.Today = Today();
    r.Program = QStringLiteral("quotafon total ") + frmMain::VersionText();
    r.Allowance = m_known ? m_allowance : m_main.quotafon;
    const ListView &list = *m_daten.lvwGespr;
    for (int c = 0; c < list.ColumnCount(); ++c)
        r.Headers << list.model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    // The rows stay in the list, which does not change while the report is made.
    r.RowCount = list.Count();
    r.ReadRow = [&list](int index) { return listReportRow(list, index + 1); };
    r.Verlauf = Verlauf();
    return r;
}

bool DatenExtras::paintInBackground(QPagedPaintDevice &device, ReportData &report, const QString &title,
                                    const QString &text, bool &painted)
{
    const ListView &list = *m_daten.lvwGespr;
    const bool known = m_known;
    painted = false;
    const BackgroundOutcome outcome = RunInBackground(&m_main, title, text, [&](BackgroundProgress &progress) {
        // Counted, laid out and painted: three times the rows.
        const qint64 rows = ReportRowCount(report);
        progress.total = 3 * rows;
        if (!countReport(report, list, known, [&progress](qint64 done) {
                progress.done = done;
                return !progress.cancelled;
            }))
            return;
        painted = PaintReport(device, report, windowsThreadChart(report.Verlauf), nullptr,
                              [&progress, rows](qint64 done, qint64) {
                                  progress.done = rows + done;
                                  return !progress.cancelled;
                              });
    });
    return outcome == BackgroundOutcome::Done;
}

void DatenExtras::mnuBerichtDrucken_Click()
{
    const QString title = QStringLiteral("Bericht drucken");
    ReportData report = Report();
    QPrinter printer(QPrinter::HighResolution);
    SetReportPageLayout(printer);
    printer.setDocName(ReportTitle(report));
    printer.setCreator(report.Program);
    if (ReportRowCount(report) <= ReportPreviewCalls) {
        countReport(report, *m_daten.lvwGespr, m_known, {});
        auto *preview = new QPrintPreviewDialog(&printer, &m_main);
        preview->setWindowTitle(title);
        connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                [&report](QPrinter *p) { paintReport(*p, report); });
        const std::unique_ptr<QPrintPreviewDialog> owned(preview);
        ShowModal(preview, &m_main);
        return;
    }
    // The preview paints every page at once and holds them all: a longer
    // report goes to the printer, painted off the windows' thread.
    const auto dialog = std::make_unique<QPrintDialog>(&printer, &m_main);
    dialog->setWindowTitle(title);
    // The report is A4 and whole: no page size and no range of pages to pick.
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    dialog->setResult(QDialog::Rejected);
    ShowModal(dialog.get(), &m_main);
    if (dialog->result() != QDialog::Accepted)
        return;
    // Printed to a file, the report is saved as a PDF is: whole or not at all.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        writePdf(printer.outputFileName(), report, title);
        return;
    }
    bool painted = false;
    if (paintInBackground(printer, report, title, QStringLiteral("Der Bericht wird gedruckt..."), painted) && !painted)
        MsgBox(QStringLiteral("Der Bericht konnte nicht gedruckt werden."), 16, title, &m_main);
}

void DatenExtras::mnuBerichtPdf_Click()
{
    const QString title = QStringLiteral("Bericht als PDF speichern");
    const QString path = askSavePath(title, QStringLiteral("PDF-Datei (*.pdf)|*.pdf"), QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    ReportData report = Report();
    writePdf(path, report, title);
}

void DatenExtras::writePdf(const QString &path, ReportData &report, const QString &title)
{
    // Painted off the windows' thread into the save's own file beside the
    // target, which takes the target's place only once the report is whole.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    bool done = true;
    if (written) {
        QPdfWriter pdf(&file);
        SetReportPageLayout(pdf);
        pdf.setTitle(ReportTitle(report));
        pdf.setCreator(report.Program);
        done = paintInBackground(pdf, report, title, QStringLiteral("Der Bericht wird gespeichert..."), written);
    }
    if (!done) {
        file.cancelWriting();
        return;
    }
    // A full disk may still let the commit succeed: the file must be there whole.
    if (written) {
        const qint64 size = file.size();
        written = file.commit() && QFileInfo(path).size() == size;
    }
    if (!written)
        notWritten(path, title);
}
