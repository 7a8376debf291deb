/*
 * Works out where the period window's controls stand, as plain numbers in twips, without touching
 * a widget. LayoutDaten starts from the rectangles of DesignLayoutDaten and moves or stretches
 * them for the given outer size, so whatever it leaves alone keeps its design value. Most
 * positions hang on the bottom and right edges, and captions take theirs from a neighbour that
 * must be placed first.
 */
#include "period/datenlayout.h"

#include <algorithm>

namespace {

// The etched rule's lines reach far beyond both sides of the window so that
// they always span its full width; only their height ever changes.
constexpr int kLineRight = 100000;
constexpr int kLine1Left = -240;
constexpr int kLine2Left = -600;
constexpr int kLineThickness = 15;

// The width is counted from left, so both lines end at kLineRight: from -240 it is 100240.
QRect lineAt(int left, int top)
{
    return QRect(left, top, kLineRight - left, kLineThickness);
}

} // namespace

DatenLayout DesignLayoutDaten()
{
    DatenLayout d;
    d.DESCR = QRect(120, 120, 3255, 255);
    d.lvwGespr = QRect(120, 480, 10095, 4815);
    d.descSumme = QRect(5640, 5400, 1815, 255);
    d.lblSumme = QRect(8400, 5400, 1815, 255);
    d.descRemTage = QRect(120, 5400, 2175, 255);
    d.lblRemTage = QRect(1920, 5400, 3015, 255);
    d.descRemaining = QRect(5640, 5760, 1815, 255);
    d.lblRemaining = QRect(8400, 5760, 1815, 255);
    d.Line1 = lineAt(kLine1Left, 6240);
    d.Line2 = lineAt(kLine2Left, 6255);
    d.lblBereits = QRect(120, 6360, 10095, 255);
    d.lblMin = QRect(120, 6360, 735, 255);
    d.lblMax = QRect(9360, 6360, 855, 255);
    d.barMinuten = QRect(120, 6600, 10095, 300);
    d.lblNeg = QRect(120, 6600, 10095, 300);
    d.lblFortschritt = QRect(120, 7080, 10095, 255);
    d.lblMinZeit = QRect(120, 7080, 1455, 255);
    d.lblMaxZeit = QRect(9000, 7080, 1215, 255);
    d.barZeitraum = QRect(120, 7320, 10095, 300);
    d.shpOver = QRect(120, 7320, 10095, 300);
    return d;
}

DatenLayout LayoutDaten(int W, int H)
{
    // Clamping first keeps the sizes below positive: at the smallest height of 6310 the list is
    // still 6310 - 3200 = 3110 high.
    W = std::max(W, DatenMinWidth);
    H = std::max(H, DatenMinHeight);

    DatenLayout d = DesignLayoutDaten();
    auto setTop = [](QRect &r, int top) { r.moveTop(top); };
    auto setLeft = [](QRect &r, int left) { r.moveLeft(left); };

    d.lvwGespr.setSize(QSize(W - 420, H - 3200));

    setTop(d.lblSumme, H - 2500);
    setTop(d.lblRemaining, H - 2200);
    // A caption copies the top of its value only after that has moved; taken earlier, it would
    // still be the design top.
    setTop(d.descSumme, d.lblSumme.top());
    setTop(d.descRemaining, d.lblRemaining.top());
    setTop(d.lblRemTage, d.descRemaining.top());
    setTop(d.descRemTage, d.lblRemTage.top());

    setLeft(d.lblSumme, W - 420 - d.lblSumme.width());
    setLeft(d.lblRemaining, W - 420 - d.lblRemaining.width());
    setLeft(d.descSumme, W - 2000 - d.descSumme.width());
    setLeft(d.descRemaining, W - 2000 - d.descRemaining.width());

    setTop(d.barZeitraum, H - 899);
    d.barZeitraum.setWidth(W - 420);
    setTop(d.shpOver, H - 905);
    d.shpOver.setWidth(W - 420);

    setTop(d.lblMinZeit, d.barZeitraum.top() - d.lblMinZeit.height());
    setTop(d.lblMaxZeit, d.lblMinZeit.top());
    setLeft(d.lblMaxZeit, W - 380 - d.lblMaxZeit.width());
    setTop(d.lblFortschritt, d.lblMinZeit.top());
    d.lblFortschritt.setWidth(W - 450);

    setTop(d.barMinuten, H - 1515);
    d.barMinuten.setWidth(W - 420);
    setTop(d.lblNeg, H - 1515);
    d.lblNeg.setWidth(W - 420);

    // At H = 6310 the bar's top is 4795, which puts these labels at 4795 - 255 = 4540 and the two
    // lines at 4415 and 4435.
    setTop(d.lblMin, d.barMinuten.top() - d.lblMin.height());
    setTop(d.lblMax, d.lblMin.top());
    setLeft(d.lblMax, W - 380 - d.lblMax.width());
    setTop(d.lblBereits, d.lblMin.top());
    d.lblBereits.setWidth(W - 450);

    setTop(d.Line1, d.lblBereits.top() - 125);
    setTop(d.Line2, d.lblBereits.top() - 105);
    return d;
}
