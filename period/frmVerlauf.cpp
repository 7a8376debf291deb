/*
 * Shows the course of a period as a chart with legend and text in a resizable dialog, and paints
 * the same chart on to a page. The constructor creates the widgets, has the chart built and
 * coloured, and takes up the size the last dialog left; keepSize stores that size when the dialog
 * is hidden. qf_RenderVerlauf builds a dialog it does not show, just to borrow its chart.
 */
#include "period/frmVerlauf.h"

#include "period/verlauflegend.h"
#include "vb/twips.h"

#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The dialog's size for the rest of the run: it opens again as it was left.
QSize g_size;
// Held apart from g_size, so a dialog reopened maximised can still be restored to its normal size.
bool g_maximized = false;

} // namespace

frmVerlauf::frmVerlauf(const VerlaufData &data, QWidget *owner)
    : QDialog(owner)
    , m_data(data)
{
    setWindowTitle(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    // A window the user sizes: maximise and close, no help.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);

    m_chart = new QChart;
    m_chart->legend()->setVisible(false); // the legend below wraps instead of cutting
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    chtVerlauf = new QChartView(m_chart, this);
    chtVerlauf->setRenderHint(QPainter::Antialiasing);
    chtVerlauf->setFocusPolicy(Qt::StrongFocus);
    chtVerlauf->viewport()->setMouseTracking(true);
    // Both objects are watched because mouse events arrive at the viewport, while keys go to the
    // view that has the focus.
    chtVerlauf->viewport()->installEventFilter(this);
    chtVerlauf->installEventFilter(this);

    fraLegende = new QWidget(this);
    fraLegende->setAccessibleName(QStringLiteral("Legende"));
    new VerlaufLegendLayout(fraLegende);

    lblBalken = new QLabel(this);
    lblBalken->setTextFormat(Qt::PlainText);
    lblBalken->setWordWrap(true);

    lblInfo = new QLabel(this);
    lblInfo->setTextFormat(Qt::PlainText);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    cmdClose = new QPushButton(QStringLiteral("Schließen"), this);
    cmdClose->setDefault(true);
    cmdClose->setMinimumWidth(Twips(1440));
    connect(cmdClose, &QPushButton::clicked, this, &frmVerlauf::cmdClose_Click);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Twips(120), Twips(120), Twips(120), Twips(120));
    layout->setSpacing(Twips(90));
    layout->addWidget(chtVerlauf, 1);
    layout->addWidget(fraLegende);
    layout->addWidget(lblBalken);
    layout->addWidget(lblInfo);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);

    const QString summary = VerlaufSummary(data);
    lblInfo->setText(summary);
    chtVerlauf->setAccessibleName(QStringLiteral("Verlauf des Abrechnungszeitraumes"));
    chtVerlauf->setAccessibleDescription(summary);

    buildChart();
    applyColours();

    // g_size starts out invalid, so the first dialog takes the default, widened where its contents
    // need more. The size is set before maximising, so that it remains as the normal size
    // underneath.
    resize(g_size.isValid() ? g_size : QSize(Twips(9600), Twips(7260)).expandedTo(minimumSizeHint()));
    if (g_maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

frmVerlauf::~frmVerlauf()
{
    // A dialog deleted while still visible is hidden by the base destructor, when this class's
    // hideEvent is no longer reached, so the size is saved here.
    if (isVisible())
        keepSize();
}

void frmVerlauf::cmdClose_Click()
{
    close();
}

void frmVerlauf::keepSize()
{
    // A dialog that was not shown, such as the one built for a page, must not overwrite the size
    // the user chose.
    if (!m_shown)
        return;
    g_maximized = isMaximized();
    const QSize size = g_maximized ? normalGeometry().size() : this->size();
    if (size.isValid() && !size.isEmpty())
        g_size = size;
}

void frmVerlauf::showEvent(QShowEvent *event)
{
    m_shown = true;
    QDialog::showEvent(event);
}

void frmVerlauf::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Words that wrap take more lines in a narrower dialog; it never squeezes them.
    const int need = layout()->totalMinimumHeightForWidth(width());
    // Raising the minimum can resize the dialog and bring control back here. The width is then
    // unchanged, the need matches the minimum, and the repetition ends.
    if (need != minimumHeight())
        setMinimumHeight(need);
}

void frmVerlauf::hideEvent(QHideEvent *event)
{
    keepSize();
    QToolTip::hideText();
    QDialog::hideEvent(event);
}

void frmVerlauf::changeEvent(QEvent *event)
{
    // qf_RenderVerlauf depends on this: its setPalette sends a PaletteChange, which recolours the
    // chart for white paper before it is painted.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyColours();
    QDialog::changeEvent(event);
}

QDialog *qf_MakeVerlauf(const VerlaufData &data, QWidget *owner)
{
    return new frmVerlauf(data, owner);
}

// The picture drawn into a rectangle of a page: laid out for the size the
// rectangle would have on a screen of 96 dpi, as the dialog lays it out, and
// painted three times as fine.
extern "C" QF_VERLAUF_EXPORT bool qf_RenderVerlauf(const VerlaufData &data, QPainter *painter, const QRectF &target)
{
    if (!painter || !painter->device() || target.isEmpty() || painter->device()->logicalDpiX() <= 0)
        return false;
    frmVerlauf dialog(data, nullptr);
    // Paper is white whatever the desktop's colours: the style's own light palette.
    dialog.setPalette(dialog.style()->standardPalette());
    QChart *chart = dialog.chart();
    // At 300 dpi a target of 2400 x 1500 dots gives a chart of 768 x 480 and, three times as fine,
    // an image of 2304 x 1440 pixels.
    const QSizeF size = target.size() * 96.0 / painter->device()->logicalDpiX();
    chart->resize(size);
    // The dialog is not shown, so the layout is carried out at once instead of waiting for an
    // event.
    if (chart->layout())
        chart->layout()->activate();
    constexpr int fine = 3;
    QImage image((size * fine).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter onImage(&image);
    onImage.setRenderHint(QPainter::Antialiasing);
    onImage.setRenderHint(QPainter::TextAntialiasing);
    chart->scene()->render(&onImage, QRectF(QPointF(0, 0), size * fine), chart->sceneBoundingRect());
    onImage.end();
    painter->drawImage(target, image);
    return true;
}
