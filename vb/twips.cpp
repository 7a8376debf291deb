#include "vb/twips.h"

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
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}
