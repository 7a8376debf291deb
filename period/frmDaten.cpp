#include "frmDaten.h"

#include "frmMain.h"
#include "vbcontrols.h"

#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

frmDaten::frmDaten(frmMain &main)
    : m_main(main)
{
    DESCR = new QLabel(QStringLiteral("Geführte Gespräche:"), this);
    lvwGespr = new ListView(this);
    descSumme = new QLabel(QStringLiteral("Summe:"), this);
    lblSumme = new QLabel(QStringLiteral("00 Minuten"), this);
    descRemTage = new QLabel(QStringLiteral("Verbleibende Tage:"), this);
    lblRemTage = new QLabel(QStringLiteral("0"), this);
    descRemaining = new QLabel(QStringLiteral("Verbleibende Minuten:"), this);
    lblRemaining = new QLabel(QStringLiteral("00 Minuten"), this);
    Line1 = new QFrame(this);
    Line2 = new QFrame(this);
    lblBereits = new QLabel(QStringLiteral("Bereits vertelefonierte Minuten"), this);
    lblMin = new QLabel(QStringLiteral("0"), this);
    lblMax = new QLabel(QStringLiteral("120"), this);
    lblNeg = new QLabel(QStringLiteral("Gesprächskontingent überschritten!"), this);
    barMinuten = new VbProgressBar(this);
    lblFortschritt = new QLabel(QStringLiteral("Zeitlicher Ablauf des Abrechnungszeitraumes"), this);
    lblMinZeit = new QLabel(QStringLiteral("0"), this);
    lblMaxZeit = new QLabel(QStringLiteral("120"), this);
    shpOver = new QLabel(QStringLiteral("Zeitraum überschritten!"), this);
    barZeitraum = new VbProgressBar(this);
    setWindowTitle(QStringLiteral("Abrechnungszeitraum von...bis..."));

    m_sub = main.mdiArea->addSubWindow(this);
    m_sub->showMaximized();
}

frmDaten::~frmDaten()
{
    m_main.flOpen = vbFalse;
}

void frmDaten::ShowPeriodHeader(const QDate &, const QDate &)
{
}

void frmDaten::ShowTimeline(const QDate &, const QDate &, const StepRunner &)
{
}
