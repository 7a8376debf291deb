#pragma once

#include <QRect>

#include <initializer_list>

class QWidget;

// 15 twips to a device-independent pixel (1440 twips per 96-dpi inch) with a
// desktop font of up to 9 points, the size the windows were laid out for. A
// larger desktop font makes the twip larger in proportion, as a larger font
// setting does on Windows, so that every window keeps its proportions.
double TwipsScale();
int Twips(int twips);
int PixelsToTwips(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
void PlaceTwips(QWidget *w, int left, int top, int width, int height);

// A caption (label, check box, option button) keeps its place unless the
// font in use needs more room for its text: it then grows (to the right, or
// to the left when right-aligned), and the controls that follow it on its
// line move right just far enough to leave its text uncovered.
void FitCaption(QWidget *caption, std::initializer_list<QWidget *> following = {});
