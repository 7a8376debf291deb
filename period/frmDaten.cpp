#include "period/frmDaten.h"

#include "app/frmMain.h"
#include "app/pictures.h"
#include "import/rowreason.h"
#include "period/datenextras.h"
#include "period/datenlayout.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/progressbar.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

// The frame of the period window in the workspace. Its own resize handling runs
// first, so the window state read afterwards is the settled one.
class DatenSubWindow : public QMdiSubWindow
{
public:
    explicit DatenSubWindow(frmDaten *form)
        : m_form(form)
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QMdiSubWindow::resizeEvent(event);
        if (m_form)
            m_form->Form_Resize();
    }

    void closeEvent(QCloseEvent *event) override
    {
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted() && m_form)
            m_form->Form_Unload();
    }

private:
    QPointer<frmDaten> m_form;
};

namespace {

QLabel *makeLabel(const QString &text, QWidget *parent, Qt::Alignment align = Qt::AlignLeft, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(align | Qt::AlignVCenter);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    return label;
}

// A label standing in for a hidden bar: opaque, white text, and a single black
// line as its border (a plain frame would take the white of the text).
class NoticeLabel : public QLabel
{
public:
    NoticeLabel(const QString &text, const QColor &background, QWidget *parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        QFont f = font();
        f.setBold(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        p.setColor(QPalette::WindowText, QColor(255, 255, 255));
        setPalette(p);
        setAutoFillBackground(true);
        setContentsMargins(1, 1, 1, 1);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(QColor(0, 0, 0));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QFrame *makeLine(const QColor &colour, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, colour);
    line->setPalette(p);
    line->setAutoFillBackground(true);
    return line;
}

void placeTwips(QWidget *w, const QRect &r)
{
    PlaceTwips(w, r.left(), r.top(), r.width(), r.height());
}

// A caption keeps its design width unless the platform's font needs more
// room for its text; it then grows to the right, over the transparent gap.
void placeCaption(QLabel *label, const QRect &r)
{
    placeTwips(label, r);
    FitCaption(label);
}

// A value keeps its design place unless its widest text needs more room; it
// then grows away from the side it is aligned to.
void placeValue(QLabel *label, const QRect &r, const QString &widest)
{
    placeTwips(label, r);
    const int need = label->fontMetrics().horizontalAdvance(widest) + label->contentsMargins().left()
                     + label->contentsMargins().right();
    if (need <= label->width())
        return;
    if (label->alignment() & Qt::AlignRight)
        label->setGeometry(label->geometry().right() + 1 - need, label->y(), need, label->height());
    else
        label->resize(need, label->height());
}

// Where the widest text of a right-aligned value begins.
int valueTextLeft(const QLabel *value, const QString &widest)
{
    return value->geometry().right() + 1 - value->contentsMargins().right()
           - value->fontMetrics().horizontalAdvance(widest);
}

// The widest texts the values can show: a 16-bit number of minutes, a date.
const QString WidestMinutes = QStringLiteral("-32768 Minuten");
const QString WidestNumber = QStringLiteral("-32768");
const QString WidestDate = QStringLiteral("00.00.0000");

} // namespace

frmDaten::frmDaten(frmMain &main)
    : m_main(main)
{
    InstallListMenuAccessibility();
    // Later siblings are drawn on top: each bar is created after the label it covers.
    DESCR = makeLabel(QStringLiteral("Geführte Gespräche:"), this, Qt::AlignLeft, true);
    lvwGespr = new ListView(this);
    descSumme = makeLabel(QStringLiteral("Summe:"), this, Qt::AlignLeft, true);
    lblSumme = makeLabel(QStringLiteral("00 Minuten"), this, Qt::AlignRight, true);
    descRemTage = makeLabel(QStringLiteral("Verbleibende Tage:"), this);
    lblRemTage = makeLabel(QStringLiteral("0"), this);
    descRemaining = makeLabel(QStringLiteral("Verbleibende Minuten:"), this);
    lblRemaining = makeLabel(QStringLiteral("00 Minuten"), this, Qt::AlignRight);
    Line1 = makeLine(QColor(128, 128, 128), this);
    Line2 = makeLine(QColor(255, 255, 255), this);
    lblBereits = makeLabel(QStringLiteral("Bereits vertelefonierte Minuten"), this, Qt::AlignHCenter, true);
    lblMin = makeLabel(QStringLiteral("0"), this);
    lblMax = makeLabel(QStringLiteral("120"), this, Qt::AlignRight);
    lblNeg = new NoticeLabel(QStringLiteral("Gesprächskontingent überschritten!"), QColor(240, 0, 0), this);
    barMinuten = new VbProgressBar(this);
    lblFortschritt = makeLabel(QStringLiteral("Zeitlicher Ablauf des Abrechnungszeitraumes"), this, Qt::AlignHCenter, true);
    lblMinZeit = makeLabel(QStringLiteral("0"), this);
    lblMaxZeit = makeLabel(QStringLiteral("120"), this, Qt::AlignRight);
    shpOver = new NoticeLabel(QStringLiteral("Zeitraum überschritten!"), QColor(128, 128, 128), this);
    barZeitraum = new VbProgressBar(this);

    // Opaque, so the rounded corners of a bar do not let the label below show through.
    barMinuten->setAutoFillBackground(true);
    barZeitraum->setAutoFillBackground(true);

    const QString minutesTip = QStringLiteral(
        "Zeigt Ihnen graphisch den Fortschritt Ihrer Gesprächsminuten innerhalb des Abrechnungszeitraumes an.");
    const QString periodTip = QStringLiteral(
        "Zeigt Ihnen graphisch den zeitlichen Fortschritt des aktuellen Abrechnungszeitraumes an.");
    barMinuten->setToolTip(minutesTip);
    lblNeg->setToolTip(minutesTip);
    barZeitraum->setToolTip(periodTip);
    shpOver->setToolTip(periodTip);

    lvwGespr->header()->setMinimumSectionSize(1); // "#" is narrower than the style's least width
    lvwGespr->AddColumns({
        {QStringLiteral("comNr"), QStringLiteral("#"), 360},
        {QStringLiteral("colTelNr"), QStringLiteral("Telefonnummer"), 3500},
        {QStringLiteral("colDate"), QStringLiteral("Datum"), 1440},
        {QStringLiteral("colTime"), QStringLiteral("Zeit"), 1440},
        {QStringLiteral("colEinh"), QStringLiteral("Einh."), 650},
        {QStringLiteral("colDuration"), QStringLiteral("Dauer"), 1440},
        {QStringLiteral("colCost"), QStringLiteral("Kosten"), 1000},
    });
    // The import addresses rows by the position it inserted them at: no
    // sorting, and a header click does nothing.
    lvwGespr->setSortingEnabled(false);
    lvwGespr->header()->setSectionsClickable(false);
    lvwGespr->header()->setSectionsMovable(false);
    lvwGespr->header()->setStretchLastSection(false);
    lvwGespr->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    lvwGespr->setAccessibleName(QStringLiteral("Geführte Gespräche"));
    // Each cell tells why its call counts or not.
    lvwGespr->SetRowDescriber([list = lvwGespr](int index) { return RowReason(*list, index); });
    barMinuten->setAccessibleName(QStringLiteral("Bereits vertelefonierte Minuten"));
    barZeitraum->setAccessibleName(QStringLiteral("Zeitlicher Ablauf des Abrechnungszeitraumes"));
    descSumme->setBuddy(lblSumme);
    descRemaining->setBuddy(lblRemaining);
    descRemTage->setBuddy(lblRemTage);

    place(DesignLayoutDaten());
    setWindowTitle(QStringLiteral("Abrechnungszeitraum von...bis..."));

    auto *sub = new DatenSubWindow(this);
    sub->setWidget(this);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(PeriodWindowIcon());
    m_sub = main.mdiArea->addSubWindow(sub);

    // The restored window: client area 10380 x 7740 twips, starting at 60, 345
    // in the workspace (its frame no further up or left than the workspace's edge).
    const QMargins frame = m_sub->contentsMargins();
    m_decoration = QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect client = TwipsRect(60, 345, 10380, 7740);
    m_sub->setGeometry(std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
                       client.width() + frame.left() + frame.right(), client.height() + frame.top() + frame.bottom());
    m_sub->showMaximized();
    Form_Resize();
    new DatenExtras(*this, main);
}

frmDaten::~frmDaten()
{
    Form_Unload();
}

void frmDaten::Show()
{
    m_sub->show();
    m_sub->raise();
    m_main.mdiArea->setActiveSubWindow(m_sub);
}

void frmDaten::Form_Unload()
{
    // Once only: after the user's close the frame is deleted later, when a new
    // period window may already be open.
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_main.flOpen = vbFalse;
    m_main.DatenClosed(this);
}

void frmDaten::Form_Resize()
{
    if (!m_sub || m_sub->isMinimized())
        return;
    if (!m_sub->isMaximized()) {
        if (PixelsToTwips(m_sub->height()) <= DatenMinHeight)
            m_sub->resize(m_sub->width(), Twips(DatenMinHeight));
        if (PixelsToTwips(m_sub->width()) <= DatenMinWidth)
            m_sub->resize(Twips(DatenMinWidth), m_sub->height());
    }
    // Maximised, the frame and caption bar lie outside the workspace: the
    // window is laid out for its outer size as if they were there, so that it
    // looks as it does restored.
    const QSize outer = m_sub->isMaximized() ? size() + m_decoration : m_sub->size();
    place(LayoutDaten(PixelsToTwips(outer.width()), PixelsToTwips(outer.height())));
}

void frmDaten::place(const DatenLayout &d)
{
    placeCaption(DESCR, d.DESCR);
    placeTwips(lvwGespr, d.lvwGespr);
    placeCaption(descSumme, d.descSumme);
    placeValue(lblSumme, d.lblSumme, WidestMinutes);
    placeCaption(descRemTage, d.descRemTage);
    placeTwips(lblRemTage, d.lblRemTage);
    placeCaption(descRemaining, d.descRemaining);
    placeValue(lblRemaining, d.lblRemaining, WidestMinutes);
    placeTwips(Line1, d.Line1);
    placeTwips(Line2, d.Line2);
    placeTwips(lblBereits, d.lblBereits);
    placeValue(lblMin, d.lblMin, WidestNumber);
    placeValue(lblMax, d.lblMax, WidestNumber);
    placeTwips(barMinuten, d.barMinuten);
    placeTwips(lblNeg, d.lblNeg);
    placeTwips(lblFortschritt, d.lblFortschritt);
    placeValue(lblMinZeit, d.lblMinZeit, WidestDate);
    placeValue(lblMaxZeit, d.lblMaxZeit, WidestDate);
    placeTwips(barZeitraum, d.barZeitraum);
    placeTwips(shpOver, d.shpOver);

    // The etched rule is two lines of one pixel each, at any font.
    Line1->resize(Line1->width(), 1);
    Line2->resize(Line2->width(), 1);

    // The days left follow their caption with a gap, however wide it is.
    FitCaption(descRemTage, {lblRemTage});
    // The minutes' captions stand in one column left of their values, which
    // end at the window's right edge: when a caption would reach the widest
    // text of its value, the column moves left so that a gap stays between
    // them, and a minus sign is never read as the caption's colon.
    const int gap = Twips(60);
    const int room = std::min(valueTextLeft(lblSumme, WidestMinutes), valueTextLeft(lblRemaining, WidestMinutes)) - gap;
    const int reach = std::max(descSumme->x() + descSumme->sizeHint().width(),
                               descRemaining->x() + descRemaining->sizeHint().width());
    if (reach > room) {
        for (QLabel *caption : {descSumme, descRemaining})
            caption->move(caption->x() - (reach - room), caption->y());
    }
}

void frmDaten::ShowPeriodHeader(const QDate &Von, const QDate &Bis)
{
    setWindowTitle(QStringLiteral("Abrechnungszeitraum von ") + DateToText(Von) + QStringLiteral(" bis ")
                   + DateToText(Bis));
    lblMinZeit->setText(DateToText(Von));
    lblMaxZeit->setText(DateToText(Bis));
}

void frmDaten::ShowTimeline(const QDate &Von, const QDate &Bis, const StepRunner &step)
{
    auto run = [&step](const std::function<void()> &f) {
        if (step)
            step(f);
        else
            f();
    };

    run([&] { barZeitraum->SetMin(0); });
    run([&] { barZeitraum->SetMax(float(DaysBetween(Von, Bis))); });
    qint16 inside = vbFalse;
    run([&] { inside = BetweenDates(Von, Bis, Today()); });
    if (inside == vbTrue) {
        run([&] { barZeitraum->SetValue(barZeitraum->Max() - float(DaysBetween(Today(), Bis))); });
        // A period may run for thousands of years: the days left are shown whole,
        // never cut to a 16-bit number.
        run([&] {
            lblRemTage->setText(QString::number(RoundToInt32(double(barZeitraum->Max()) - double(barZeitraum->Value()))));
        });
    } else {
        // Over, or not yet begun.
        run([&] { shpOver->setVisible(true); });
        run([&] { barZeitraum->setVisible(false); });
        run([&] { lblRemTage->setText(QStringLiteral("Zeitraum überschritten!")); });
        run([&] { SetForeColor(lblRemTage, QBColor(12)); });
    }
}
