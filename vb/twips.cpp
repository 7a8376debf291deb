/*
 * Converts layout measures at 15 twips to the pixel, positions widgets with them, and makes room
 * for captions whose text outgrows its place.
 */
#include "vb/twips.h"

#include <QLabel>
#include <QWidget>

int Twips(int twips)
{
    return qRound(twips / 15.0);
}

int PixelsToTwips(int pixels)
{
    return pixels * 15;
}

QRect TwipsRect(int left, int top, int width, int height)
{
    // Each value rounds separately, so left 8 plus width 8 ends at pixel 2, though 16 twips alone
    // give 1.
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
        // Moving x left by the growth keeps the right edge fixed.
        caption->setGeometry(right ? caption->x() + caption->width() - need : caption->x(), caption->y(), need,
                             caption->height());
    }
    if (following.size() == 0)
        return;
    const int gap = Twips(60);
    // The first follower sets one shift for all, preserving their spacing.
    const int shift = caption->x() + need + gap - (*following.begin())->x();
    if (shift > 0) {
        for (QWidget *w : following)
            w->move(w->x() + shift, w->y());
    }
}
