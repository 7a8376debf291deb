/*
 * Converts between twips and pixels at a scale taken from the application font, and places widgets
 * by it. The font is read again on each call, so positions set before a font change keep the old
 * scale.
 */
#include "vb/twips.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QWidget>

#include <cmath>

namespace {

// The windows were laid out for a 9-point desktop font, at 15 twips a pixel.
constexpr double kDesignPoints = 9.0;

} // namespace

double TwipsScale()
{
    const QFont f = QApplication::font();
    double points = f.pointSizeF();
    // A font set in pixels reports -1 points; QFontInfo gives the size in use.
    if (points <= 0)
        points = QFontInfo(f).pointSizeF();
    return points > kDesignPoints ? points / kDesignPoints : 1.0;
}

int Twips(int twips)
{
    return qRound(twips * TwipsScale() / 15.0);
}

int PixelsToTwips(int pixels)
{
    const double scale = TwipsScale();
    return scale == 1.0 ? pixels * 15 : int(std::lround(pixels * 15 / scale));
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}

void FitCaption(QWidget *caption, std::initializer_list<QWidget *> following)
{
    const int need = caption->sizeHint().width();
    if (need > caption->width()) {
        const auto *label = qobject_cast<const QLabel *>(caption);
        const bool right = label && (label->alignment() & Qt::AlignRight);
        // Right-aligned text keeps its right edge: x 100, width 50 and need 70 give x 80.
        caption->setGeometry(right ? caption->x() + caption->width() - need : caption->x(), caption->y(), need,
                             caption->height());
    }
    if (following.size() == 0)
        return;
    const int gap = Twips(60);
    // Measured to the first control; the others move by the same amount, which keeps their
    // spacing.
    const int shift = caption->x() + need + gap - (*following.begin())->x();
    if (shift > 0) {
        for (QWidget *w : following)
            w->move(w->x() + shift, w->y());
    }
}
