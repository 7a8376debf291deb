/*
 * Lets the user pick the first and last day of a billing period, then opens that period. A new
 * start date works out a new end date, which can still be altered by hand. OK hands both dates to
 * the main window, runs a pending import and fills the period window; cancelling drops the pending
 * import. Both ways out go through unload, which ends the dialog and deletes it.
 */
#include "period/frmNeu.h"

#include "app/frmMain.h"
#include "app/pictures.h"
#include "period/frmDaten.h"
#include "vb/datepicker.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/modal.h"
#include "vb/progressbar.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QLabel>
#include <QPushButton>

namespace {

frmNeu::ImportRun g_importRun;

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

void frmNeu::SetImportRunForTesting(ImportRun run)
{
    g_importRun = std::move(run);
}

frmNeu::frmNeu(frmMain &main)
    : QDialog(&main, FixedDialogFlags())
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Neuer Abrechnungszeitraum..."));
    setWindowIcon(NewPeriodIcon());

    Label1 = makeLabel(QStringLiteral("Von:"), this);
    mvwVon = new VbDatePicker(this);
    Label2 = makeLabel(QStringLiteral("Bis:"), this);
    mvwBis = new VbDatePicker(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);

    // The labels are right-aligned: -240 + 975 and -120 + 855 both give 735 twips, so the two
    // texts end in line, 225 twips before the fields at 960.
    PlaceTwips(Label1, -240, 195, 975, 255);
    PlaceTwips(mvwVon, 960, 120, 2175, 375);
    PlaceTwips(Label2, -120, 795, 855, 255);
    PlaceTwips(mvwBis, 960, 720, 2175, 375);
    PlaceTwips(cmdOK, 3360, 120, 1215, 375);
    PlaceTwips(cmdCancel, 3360, 720, 1215, 375);

    mvwVon->setToolTip(QStringLiteral("Legen Sie hier den Beginn des Abrechnungszeitraumes fest."));
    mvwBis->setToolTip(
        QStringLiteral("Legen Sie hier das (vorraussichtliche) Enddatum des Abrechnungszeitraumes fest."));
    mvwVon->setAccessibleName(QStringLiteral("Beginn des Abrechnungszeitraumes"));
    mvwBis->setAccessibleName(QStringLiteral("Ende des Abrechnungszeitraumes"));
    Label1->setBuddy(mvwVon);
    Label2->setBuddy(mvwBis);

    cmdOK->setDefault(true);
    setTabOrder(mvwVon, mvwBis);
    setTabOrder(mvwBis, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // The client area stands at a fixed place on the screen, not centred.
    const QRect client = TwipsRect(2340, 1935, 4725, 1260);
    setFixedSize(client.size());
    setGeometry(client);

    connect(mvwVon, &VbDatePicker::Change, this, &frmNeu::mvwVon_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmNeu::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmNeu::cmdCancel_Click);

    Form_Load();
}

void frmNeu::Form_Load()
{
    mvwVon->SetValue(Today());
    mvwVon_Change();
}

void frmNeu::mvwVon_Change()
{
    // The minimum goes first: when the start moves from 1 June back to 1 March, the new end would
    // otherwise lie below the old minimum. The end is one month on, less a day, so 1 March gives
    // 31 March.
    SkipOnError([this] { mvwBis->SetMinDate(mvwVon->Value()); });
    SkipOnError([this] { mvwBis->SetValue(AddMonths(mvwVon->Value(), 1)); });
    SkipOnError([this] { mvwBis->SetValue(AddDays(mvwBis->Value(), -1)); });
}

void frmNeu::cmdOK_Click()
{
    hide();
    m_main.flOpen = vbTrue;
    m_main.Von = mvwVon->Value();
    m_main.Bis = mvwBis->Value();
    // The dates are stored before this point because the run is handed nothing but the main
    // window. Clearing the flag before the call keeps one request from starting a second run.
    if (m_main.flImport == vbTrue) {
        m_main.flImport = vbFalse;
        if (g_importRun)
            g_importRun(m_main);
        else
            m_main.mnuImportTxt_Click();
    }
    // A failed import has closed the period window; the chosen period opens
    // all the same, in a fresh window.
    frmDaten *daten = m_main.Daten();
    daten->Show();
    daten->ShowPeriodHeader(mvwVon->Value(), mvwBis->Value());
    daten->barZeitraum->setVisible(true);
    daten->shpOver->setVisible(false);
    SetForeColor(daten->lblRemTage, QBColor(0));
    daten->ShowTimeline(m_main.Von, m_main.Bis);
    m_main.flOpen = vbTrue; // a period window is open
    unload(Accepted);
}

void frmNeu::cmdCancel_Click()
{
    m_main.flImport = vbFalse;
    unload(Rejected);
}

// The base version would close the dialog without clearing the import flag or calling ForgetNeu.
void frmNeu::reject()
{
    cmdCancel_Click();
}

void frmNeu::unload(int result)
{
    m_main.ForgetNeu();
    done(result);
    // Deletion waits for the event loop, because this can run inside a click of the dialog's own
    // button.
    deleteLater();
}
