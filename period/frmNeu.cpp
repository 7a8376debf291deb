#include "frmNeu.h"

#include "frmMain.h"
#include "vbcontrols.h"

#include <QLabel>
#include <QPushButton>

frmNeu::frmNeu(frmMain &main)
    : QDialog(&main)
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Neuer Abrechnungszeitraum..."));
    Label1 = new QLabel(QStringLiteral("Von:"), this);
    mvwVon = new VbDatePicker(this);
    Label2 = new QLabel(QStringLiteral("Bis:"), this);
    mvwBis = new VbDatePicker(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    Form_Load();
}

void frmNeu::Form_Load()
{
}

void frmNeu::mvwVon_Change()
{
}

void frmNeu::cmdOK_Click()
{
}

void frmNeu::cmdCancel_Click()
{
}
