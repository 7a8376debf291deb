#pragma once

#include <QRect>

// The period window's smallest outer size in twips; a restored window springs
// back to it, and a smaller window is laid out as if it had it.
constexpr int DatenMinWidth = 9700;
constexpr int DatenMinHeight = 6310;

// The period window's controls in twips, relative to its client area
// (left, top, width, height).
struct DatenLayout
{
    QRect DESCR;
    QRect lvwGespr;
    QRect descSumme;
    QRect lblSumme;
    QRect descRemTage;
    QRect lblRemTage;
    QRect descRemaining;
    QRect lblRemaining;
    QRect Line1;
    QRect Line2;
    QRect lblBereits;
    QRect lblMin;
    QRect lblMax;
    QRect barMinuten;
    QRect lblNeg;
    QRect lblFortschritt;
    QRect lblMinZeit;
    QRect lblMaxZeit;
    QRect barZeitraum;
    QRect shpOver;
};

// The controls where the window was designed.
DatenLayout DesignLayoutDaten();

// The controls for an outer window size of W x H twips (frame and caption bar
// included). Below the minimum size the minimum is laid out.
DatenLayout LayoutDaten(int W, int H);
