#include "app/pictures.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include <future>
#include <vector>

namespace {

// A picture of the program's own, read as the PNG it is: a reader left to guess
// would first load and ask every image plugin on the system at each start.
QImage pngImage(const QString &path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap png(const QString &path)
{
    return QPixmap::fromImage(pngImage(path));
}

} // namespace

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

std::vector<QImage> readIconImages()
{
    std::vector<QImage> images;
    for (int size : kIconSizes)
        images.push_back(pngImage(QStringLiteral(":/app/images/quotafon-total-%1.png").arg(size)));
    return images;
}

// The icon's pictures read on a thread of their own while the program starts:
// decoding them takes as long as the rest of the start before the first window.
std::future<std::vector<QImage>> g_iconImages;

} // namespace

void StartReadingProgramIcon()
{
    if (!g_iconImages.valid())
        g_iconImages = std::async(std::launch::async, readIconImages);
}

QIcon ProgramIcon()
{
    static std::vector<QImage> images;
    if (images.empty())
        images = g_iconImages.valid() ? g_iconImages.get() : readIconImages();
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

QPixmap SmallLogoPicture()
{
    return png(QStringLiteral(":/app/images/smalllogo.png"));
}

QPixmap BannerPicture()
{
    return png(QStringLiteral(":/app/images/banner.png"));
}

namespace {

// An icon drawn at whatever size it is asked for, in the program's colours,
// from a drawing laid out on a 32 x 32 grid.
class DrawnIconEngine : public QIconEngine
{
public:
    using Drawing = void (*)(QPainter &);

    explicit DrawnIconEngine(Drawing drawing)
        : m_drawing(drawing)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawImage(rect, image(rect.size() * ratio, mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        return QPixmap::fromImage(image(size, mode));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
    }

    QIconEngine *clone() const override { return new DrawnIconEngine(m_drawing); }
    QString key() const override { return QStringLiteral("quotafon-drawn"); }

private:
    QImage image(const QSize &size, QIcon::Mode mode) const
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(side / 32.0, side / 32.0);
            m_drawing(p);
        }
        if (mode == QIcon::Disabled) {
            // Grey and faint, as the style shows disabled icons.
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const int grey = qGray(line[x]);
                    const int alpha = qAlpha(line[x]) / 2;
                    line[x] = qRgba(grey * alpha / 255, grey * alpha / 255, grey * alpha / 255, alpha);
                }
            }
        }
        return image;
    }

    Drawing m_drawing;
};

const QColor kInk(0x33, 0x44, 0x5c);
const QColor kBlueTop(0x33, 0x66, 0xcc);
const QColor kBlueBottom(0x00, 0x33, 0x99);
const QColor kOrange(0xff, 0x99, 0x00);

// A white sheet with the program's blue band across its top, inside the
// sheet's outline.
void drawSheet(QPainter &p, const QRectF &sheet)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(sheet, 2, 2);
    const QRectF band(sheet.left() + 0.6, sheet.top() + 0.6, sheet.width() - 1.2, 5.4);
    QLinearGradient blue(0, sheet.top() + 0.5, 0, sheet.top() + 6.5);
    blue.setColorAt(0, kBlueTop);
    blue.setColorAt(1, kBlueBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    p.drawRect(band);
}

void drawCallList(QPainter &p)
{
    drawSheet(p, QRectF(4.5, 2.5, 23, 27));
    // Calls that count, and one the rules leave grey.
    const qreal rows[] = {12, 16.5, 21, 25.5};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 2 ? QColor(0xb8, 0xc0, 0xcc) : kBlueBottom);
        p.drawRoundedRect(QRectF(8, rows[i], 16, 2.2), 1, 1);
    }
}

void drawNewPeriod(QPainter &p)
{
    drawSheet(p, QRectF(2.5, 5.5, 25, 23));
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(8, 2.5, 2.6, 6.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(19.4, 2.5, 2.6, 6.5), 1.2, 1.2);
    // The days of the sheet.
    p.setBrush(QColor(0x9a, 0xa7, 0xb8));
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (row == 2 && col >= 2)
                continue; // room for the plus
            p.drawRect(QRectF(6 + col * 5, 14.5 + row * 4.5, 3, 2.6));
        }
    }
    p.setBrush(kOrange);
    p.setPen(QPen(Qt::white, 1.2));
    p.drawEllipse(QPointF(24, 24), 6.8, 6.8);
    p.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 20.3), QPointF(24, 27.7));
    p.drawLine(QPointF(20.3, 24), QPointF(27.7, 24));
}

} // namespace

QIcon PeriodWindowIcon()
{
    return QIcon(new DrawnIconEngine(drawCallList));
}

QIcon NewPeriodIcon()
{
    return QIcon(new DrawnIconEngine(drawNewPeriod));
}
