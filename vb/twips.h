#pragma once

#include <QRect>

class QWidget;

// 15 twips to a device-independent pixel (1440 twips per 96-dpi inch).
int Twips(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
void PlaceTwips(QWidget *w, int left, int top, int width, int height);
