/*
 * Checks the window of an accounting period, frmDaten, from its bare layout arithmetic to its life
 * inside the main window's MDI area. LayoutDaten turns an outer window size into rectangles in
 * twips; rectsOf and controlsOf give these rectangles and the real controls the same names, so
 * verifyPlacedFor can compare them in pixels. Apart from the two tests of the bare layout, each
 * test builds its own frmMain and gets the window through main.Daten(). Today's date is the state
 * that outlives a window: the timeline tests set it, and cleanup takes it back.
 */
#include "qftest.h"

#include "app/frmMain.h"
#include "period/datenlayout.h"
#include "period/frmDaten.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/progressbar.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QAccessible>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

using Named = QList<QPair<QString, QRect>>;

// The names must match those of controlsOf, since verifyPlacedFor joins the two lists by name. The
// order counts as well: layoutBelowMinimum compares whole lists, entry by entry.
Named rectsOf(const DatenLayout &d)
{
    return {{"DESCR", d.DESCR},
            {"lvwGespr", d.lvwGespr},
            {"descSumme", d.descSumme},
            {"lblSumme", d.lblSumme},
            {"descRemTage", d.descRemTage},
            {"lblRemTage", d.lblRemTage},
            {"descRemaining", d.descRemaining},
            {"lblRemaining", d.lblRemaining},
            {"Line1", d.Line1},
            {"Line2", d.Line2},
            {"lblBereits", d.lblBereits},
            {"lblMin", d.lblMin},
            {"lblMax", d.lblMax},
            {"barMinuten", d.barMinuten},
            {"lblNeg", d.lblNeg},
            {"lblFortschritt", d.lblFortschritt},
            {"lblMinZeit", d.lblMinZeit},
            {"lblMaxZeit", d.lblMaxZeit},
            {"barZeitraum", d.barZeitraum},
            {"shpOver", d.shpOver}};
}

// Typed as QWidget so that labels, bars, lines and the list fit in one list; controls() casts back
// to QLabel where it needs the text. A control added here needs its rectangle in rectsOf too, or
// find returns an empty one and the placement check fails.
QList<QPair<QString, QWidget *>> controlsOf(frmDaten *f)
{
    return {{"DESCR", f->DESCR},
            {"lvwGespr", f->lvwGespr},
            {"descSumme", f->descSumme},
            {"lblSumme", f->lblSumme},
            {"descRemTage", f->descRemTage},
            {"lblRemTage", f->lblRemTage},
            {"descRemaining", f->descRemaining},
            {"lblRemaining", f->lblRemaining},
            {"Line1", f->Line1},
            {"Line2", f->Line2},
            {"lblBereits", f->lblBereits},
            {"lblMin", f->lblMin},
            {"lblMax", f->lblMax},
            {"barMinuten", f->barMinuten},
            {"lblNeg", f->lblNeg},
            {"lblFortschritt", f->lblFortschritt},
            {"lblMinZeit", f->lblMinZeit},
            {"lblMaxZeit", f->lblMaxZeit},
            {"barZeitraum", f->barZeitraum},
            {"shpOver", f->shpOver}};
}

// Returns the first entry with the name. An unknown name gives a default QRect of width and height
// 0, which no expected rectangle here equals, so a misspelt control fails its test and is not
// passed over.
QRect find(const Named &rects, const QString &name)
{
    for (const auto &[n, r] : rects)
        if (n == name)
            return r;
    return {};
}

// The controls of the window stand where the layout puts them for its outer size.
void verifyPlacedFor(frmDaten *f, int W, int H)
{
    // W and H are the outer size in twips, frame included, not the client area. By default a
    // failed check leaves just this helper: the test is marked as failed, but its caller runs on.
    const Named expected = rectsOf(LayoutDaten(W, H));
    const QList<QWidget *> captions = {f->DESCR, f->descSumme, f->descRemTage, f->descRemaining};
    for (const auto &[name, w] : controlsOf(f)) {
        const QRect r = find(expected, name);
        QRect px = TwipsRect(r.left(), r.top(), r.width(), r.height());
        // A caption grows to the right when the platform's font needs more room.
        if (captions.contains(w))
            px.setWidth(std::max(px.width(), w->sizeHint().width()));
        // The minutes' captions move left together, when their text would
        // reach the widest text of their values.
        if (w == f->descSumme || w == f->descRemaining) {
            // These two may stand left of their layout position but never right of it, and must
            // share one x. Moving the expected rectangle to the real x then leaves y, width and
            // height to the comparison below.
            QVERIFY2(w->x() <= px.x(), qPrintable(name));
            QCOMPARE(f->descSumme->x(), f->descRemaining->x());
            px.moveLeft(w->x());
        }
        QVERIFY2(w->geometry() == px, qPrintable(name));
    }
}

// Pixels are whole, so the result can differ from the twips that were asked for: at 15 twips to a
// pixel, a width of 9700 becomes 647 pixels and comes back as 9705.
QSize outerTwips(frmDaten *f)
{
    return QSize(PixelsToTwips(f->subWindow()->width()), PixelsToTwips(f->subWindow()->height()));
}

// A maximised window's frame and caption bar lie outside the workspace and
// still count in its outer size, as they do restored.
QSize maximisedOuterTwips(frmDaten *f, const QMargins &restoredFrame)
{
    // The frame has to be measured by the caller while the window is restored, and is added here
    // to the client size to rebuild the outer size.
    const QSize outer = f->size() + QSize(restoredFrame.left() + restoredFrame.right(),
                                          restoredFrame.top() + restoredFrame.bottom());
    return QSize(PixelsToTwips(outer.width()), PixelsToTwips(outer.height()));
}

// Margins of the client area around its controls: left, right and below the days bar.
QList<int> margins(frmDaten *f)
{
    // QRect::right() and bottom() name the last pixel inside the rectangle, hence the extra 1. In
    // a client area 100 wide, a control whose right() is 89 leaves 100 - 89 - 1 = 10 pixels.
    return {f->lvwGespr->x(), f->width() - f->lvwGespr->geometry().right() - 1,
            f->width() - f->barZeitraum->geometry().right() - 1, f->height() - f->barZeitraum->geometry().bottom() - 1};
}

// deleteLater() only posts an event, which normally waits for control to return to an event loop.
// Asking for this event type by name carries out the pending deletions at once, in the middle of a
// test.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the test of the same name, and cleanup runs after each test and after each
// row.
class tst_period : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void layout_data();
    void layout();
    void layoutBelowMinimum();

    void controls_data();
    void controls();
    void notices();
    void barsCoverTheirLabels();
    void etchedRule();
    void columns();
    void accessibility();

    void maximisedInWorkspace();
    void maximisedLooksAsRestored();
    void restoredSizeAndMinimum();
    void minimisedIsNotLaidOut();
    void smallMainWindow();

    void periodHeader();
    void timeline_data();
    void timeline();
    void timelineStepsGoThroughRunner();

    void oneWindowAtATime();
    void closeDiscardsRows();
    void userClose();
};

void tst_period::cleanup()
{
    // The date is set through a free function and not on a window, so without this step a date
    // pinned by one test would still hold in the next.
    SetTodayForTesting(QDate());
    flushDeletes();
}

// Rectangles are x, y, width and height in twips. Two sizes are needed to tell fixed offsets from
// those that follow the window: a value equal in both blocks is fixed, one that grows by 5300
// follows W, and one that grows by 3690 follows H.
void tst_period::layout_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("expected");

    // The row name joins size and control, as in "9700x6310 DESCR", so a failure names the
    // rectangle at fault.
    auto add = [](int W, int H, const char *name, QRect r) {
        QTest::addRow("%dx%d %s", W, H, name) << W << H << QString::fromLatin1(name) << r;
    };
    // The smallest window.
    add(9700, 6310, "DESCR", {120, 120, 3255, 255});
    // The list takes up the room left over: W - 420 wide and H - 3200 high, here 9280 by 3110.
    // What stands below it keeps its height and moves down with H.
    add(9700, 6310, "lvwGespr", {120, 480, 9280, 3110});
    add(9700, 6310, "lblSumme", {7465, 3810, 1815, 255});
    // The caption ends at 5885 + 1815 = 7700 and so overlaps its value, which starts at 7465.
    // Their texts keep apart because the caption is aligned left and the value right.
    add(9700, 6310, "descSumme", {5885, 3810, 1815, 255});
    add(9700, 6310, "lblRemaining", {7465, 4110, 1815, 255});
    add(9700, 6310, "descRemaining", {5885, 4110, 1815, 255});
    add(9700, 6310, "lblRemTage", {1920, 4110, 3015, 255});
    add(9700, 6310, "descRemTage", {120, 4110, 2175, 255});
    // Both rules start left of the window and end at 100000 twips whatever W is, so they cross the
    // full width of the window without being resized.
    add(9700, 6310, "Line1", {-240, 4415, 100240, 15});
    add(9700, 6310, "Line2", {-600, 4435, 100600, 15});
    add(9700, 6310, "lblBereits", {120, 4540, 9250, 255});
    add(9700, 6310, "lblMin", {120, 4540, 735, 255});
    add(9700, 6310, "lblMax", {8465, 4540, 855, 255});
    add(9700, 6310, "barMinuten", {120, 4795, 9280, 300});
    // The same rectangle as barMinuten: the notice lies under the bar and appears when the bar is
    // hidden.
    add(9700, 6310, "lblNeg", {120, 4795, 9280, 300});
    add(9700, 6310, "lblFortschritt", {120, 5156, 9250, 255});
    add(9700, 6310, "lblMinZeit", {120, 5156, 1455, 255});
    add(9700, 6310, "lblMaxZeit", {8105, 5156, 1215, 255});
    add(9700, 6310, "barZeitraum", {120, 5411, 9280, 300});
    // Starts 6 twips above barZeitraum, which is less than half a pixel at 15 twips to a pixel.
    add(9700, 6310, "shpOver", {120, 5405, 9280, 300});
    // A larger one.
    add(15000, 10000, "DESCR", {120, 120, 3255, 255});
    // For W = 15000 and H = 10000 the list gets 15000 - 420 = 14580 by 10000 - 3200 = 6800.
    add(15000, 10000, "lvwGespr", {120, 480, 14580, 6800});
    add(15000, 10000, "lblSumme", {12765, 7500, 1815, 255});
    add(15000, 10000, "descSumme", {11185, 7500, 1815, 255});
    add(15000, 10000, "lblRemaining", {12765, 7800, 1815, 255});
    add(15000, 10000, "descRemaining", {11185, 7800, 1815, 255});
    add(15000, 10000, "lblRemTage", {1920, 7800, 3015, 255});
    add(15000, 10000, "descRemTage", {120, 7800, 2175, 255});
    add(15000, 10000, "Line1", {-240, 8105, 100240, 15});
    add(15000, 10000, "Line2", {-600, 8125, 100600, 15});
    add(15000, 10000, "lblBereits", {120, 8230, 14550, 255});
    add(15000, 10000, "lblMin", {120, 8230, 735, 255});
    add(15000, 10000, "lblMax", {13765, 8230, 855, 255});
    add(15000, 10000, "barMinuten", {120, 8485, 14580, 300});
    add(15000, 10000, "lblNeg", {120, 8485, 14580, 300});
    add(15000, 10000, "lblFortschritt", {120, 8846, 14550, 255});
    add(15000, 10000, "lblMinZeit", {120, 8846, 1455, 255});
    add(15000, 10000, "lblMaxZeit", {13405, 8846, 1215, 255});
    add(15000, 10000, "barZeitraum", {120, 9101, 14580, 300});
    add(15000, 10000, "shpOver", {120, 9095, 14580, 300});
}

// Compares exact twips without creating a window, so fonts, frames and rounding to pixels have no
// part in the result.
void tst_period::layout()
{
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(QString, control);
    QFETCH(QRect, expected);
    QCOMPARE(find(rectsOf(LayoutDaten(W, H)), control), expected);
}

void tst_period::layoutBelowMinimum()
{
    // Each dimension on its own falls back to the minimum.
    QCOMPARE(rectsOf(LayoutDaten(5000, 3000)), rectsOf(LayoutDaten(9700, 6310)));
    // A width of 5000 is raised to 9700 while the height of 10000 is kept; the next line is the
    // reverse case, with a height of 0.
    QCOMPARE(rectsOf(LayoutDaten(5000, 10000)), rectsOf(LayoutDaten(9700, 10000)));
    QCOMPARE(rectsOf(LayoutDaten(15000, 0)), rectsOf(LayoutDaten(15000, 6310)));
    for (const auto &[name, r] : rectsOf(LayoutDaten(0, 0)))
        QVERIFY2(r.width() > 0 && r.height() > 0, qPrintable(name));
}

// The state of a new window, before a period is shown. The 0 and 120 at the ends of the bars are
// starting texts; ShowPeriodHeader replaces those of lblMinZeit and lblMaxZeit with dates.
void tst_period::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("align");

    // Kept as int because the column is int; controls() reduces the label's alignment to its
    // horizontal part before comparing.
    const int L = Qt::AlignLeft, R = Qt::AlignRight, C = Qt::AlignHCenter;
    QTest::newRow("DESCR") << "DESCR" << "Geführte Gespräche:" << true << L;
    QTest::newRow("descSumme") << "descSumme" << "Summe:" << true << L;
    QTest::newRow("lblSumme") << "lblSumme" << "00 Minuten" << true << R;
    QTest::newRow("descRemTage") << "descRemTage" << "Verbleibende Tage:" << false << L;
    QTest::newRow("lblRemTage") << "lblRemTage" << "0" << false << L;
    QTest::newRow("descRemaining") << "descRemaining" << "Verbleibende Minuten:" << false << L;
    QTest::newRow("lblRemaining") << "lblRemaining" << "00 Minuten" << false << R;
    QTest::newRow("lblBereits") << "lblBereits" << "Bereits vertelefonierte Minuten" << true << C;
    QTest::newRow("lblMin") << "lblMin" << "0" << false << L;
    QTest::newRow("lblMax") << "lblMax" << "120" << false << R;
    QTest::newRow("lblNeg") << "lblNeg" << "Gesprächskontingent überschritten!" << true << C;
    QTest::newRow("lblFortschritt") << "lblFortschritt" << "Zeitlicher Ablauf des Abrechnungszeitraumes" << true << C;
    QTest::newRow("lblMinZeit") << "lblMinZeit" << "0" << false << L;
    QTest::newRow("lblMaxZeit") << "lblMaxZeit" << "120" << false << R;
    QTest::newRow("shpOver") << "shpOver" << "Zeitraum überschritten!" << true << C;
}

void tst_period::controls()
{
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    QFETCH(int, align);

    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    QLabel *label = nullptr;
    for (const auto &[name, w] : controlsOf(f))
        if (name == control)
            label = qobject_cast<QLabel *>(w);
    // Stays null when the name is unknown or the control is not a QLabel, so the checks below
    // never reach a null pointer.
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(text)); // the whole text shows
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(int(label->alignment() & Qt::AlignHorizontal_Mask), align);
    // White is for the two notices, which have a coloured face of their own; the other labels are
    // black.
    QCOMPARE(ForeColor(label), control == "lblNeg" || control == "shpOver" ? QColor(255, 255, 255) : QBColor(0));
    QVERIFY(!label->isHidden());
}

void tst_period::notices()
{
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    const QString minutesTip = QStringLiteral(
        "Zeigt Ihnen graphisch den Fortschritt Ihrer Gesprächsminuten innerhalb des Abrechnungszeitraumes an.");
    const QString periodTip = QStringLiteral(
        "Zeigt Ihnen graphisch den zeitlichen Fortschritt des aktuellen Abrechnungszeitraumes an.");
    // Bar and notice carry the same tip because they share one place, so the user gets the same
    // help whichever of them shows.
    QCOMPARE(f->barMinuten->toolTip(), minutesTip);
    QCOMPARE(f->lblNeg->toolTip(), minutesTip);
    QCOMPARE(f->barZeitraum->toolTip(), periodTip);
    QCOMPARE(f->shpOver->toolTip(), periodTip);

    const QList<QPair<QLabel *, QColor>> notices = {{f->lblNeg, QColor(240, 0, 0)}, {f->shpOver, QColor(128, 128, 128)}};
    for (const auto &[label, colour] : notices) {
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->palette().color(QPalette::Window), colour);
        // A single dark line round the opaque face.
        label->show();
        label->raise();
        const QImage image = label->grab().toImage();
        QCOMPARE(image.pixelColor(0, 0), QColor(0, 0, 0));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() / 2), QColor(0, 0, 0));
        // Three pixels in is past the border and still left of the centred text, so this samples
        // the plain face.
        QCOMPARE(image.pixelColor(3, image.height() / 2), colour);
    }
    // The other labels are transparent, so the three texts of a line all show.
    for (QLabel *label : {f->lblMin, f->lblBereits, f->lblMax, f->lblMinZeit, f->lblFortschritt, f->lblMaxZeit})
        QVERIFY(!label->autoFillBackground());

    // Both bars start empty and visible.
    QCOMPARE(f->barMinuten->Value(), 0.0f);
    QCOMPARE(f->barZeitraum->Value(), 0.0f);
    QCOMPARE(f->barMinuten->value(), f->barMinuten->minimum());
    QVERIFY(!f->barMinuten->isHidden());
    QVERIFY(!f->barZeitraum->isHidden());
}

void tst_period::barsCoverTheirLabels()
{
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    // Taken while the bars are visible; the same points are probed again once they are hidden.
    const QPoint minutes = f->barMinuten->geometry().center();
    const QPoint period = f->barZeitraum->geometry().center();
    // childAt returns the topmost visible child at a point, so this checks the stacking order and
    // not just the positions.
    QCOMPARE(f->childAt(minutes), f->barMinuten);
    QCOMPARE(f->childAt(period), f->barZeitraum);
    // Not a pixel of the label below shows, not even at a bar's corners.
    const QImage face = f->grab(f->barMinuten->geometry()).toImage();
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            QVERIFY(face.pixelColor(x, y) != QColor(240, 0, 0) && face.pixelColor(x, y) != QColor(0, 0, 0));
    // Hiding a bar is enough to bring up its notice; nothing has to be shown or raised.
    f->barMinuten->hide();
    f->barZeitraum->hide();
    QCOMPARE(f->childAt(minutes), f->lblNeg);
    QCOMPARE(f->childAt(period), f->shpOver);
}

void tst_period::etchedRule()
{
    frmMain main;
    main.show();
    main.resize(1000, 800);
    frmDaten *f = main.Daten();
    QCOMPARE(f->Line1->palette().color(QPalette::Window), QColor(128, 128, 128));
    QCOMPARE(f->Line2->palette().color(QPalette::Window), QColor(255, 255, 255));
    for (QFrame *line : {f->Line1, f->Line2}) {
        QVERIFY(line->autoFillBackground());
        // The height of 15 twips is one pixel.
        QCOMPARE(line->height(), 1);
        QVERIFY(line->x() < 0);
        QVERIFY(line->geometry().right() > f->width());
    }
    // White directly below grey, above the minutes block.
    QCOMPARE(f->Line2->y(), f->Line1->y() + 1);
    QVERIFY(f->Line2->geometry().bottom() < f->lblBereits->y());
}

void tst_period::columns()
{
    frmMain main;
    main.show();
    ListView *lvw = main.Daten()->lvwGespr;
    // Key, header text and width in twips, in display order.
    const QList<std::tuple<QString, QString, int>> expected = {
        {"comNr", "#", 360},       {"colTelNr", "Telefonnummer", 3500}, {"colDate", "Datum", 1440},
        {"colTime", "Zeit", 1440}, {"colEinh", "Einh.", 650},          {"colDuration", "Dauer", 1440},
        {"colCost", "Kosten", 1000}};
    QCOMPARE(lvw->ColumnCount(), 7);
    for (int c = 0; c < 7; ++c) {
        const auto &[key, header, width] = expected[c];
        // ColumnKey counts from 1, the model and columnWidth from 0.
        QCOMPARE(lvw->ColumnKey(c + 1), key);
        QCOMPARE(lvw->model()->headerData(c, Qt::Horizontal).toString(), header);
        QCOMPARE(lvw->columnWidth(c), Twips(width));
    }
    QVERIFY(!lvw->isSortingEnabled());
    QVERIFY(!lvw->header()->sectionsClickable());
    QCOMPARE(lvw->Count(), 0);

    // Rows stay where they were inserted, also after a header click.
    lvw->Add(1, QStringLiteral("qf1"), QStringLiteral("2"));
    lvw->Add(1, QStringLiteral("qf2"), QStringLiteral("1"));
    // Five pixels into the first column's header, halfway down, which is a real click on the
    // header section and not on the border between two sections.
    QTest::mouseClick(lvw->header()->viewport(), Qt::LeftButton, {},
                      QPoint(lvw->header()->sectionViewportPosition(0) + 5, lvw->header()->height() / 2));
    QCOMPARE(lvw->Key(1), QStringLiteral("qf2"));
    QCOMPARE(lvw->Key(2), QStringLiteral("qf1"));
}

void tst_period::accessibility()
{
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    QCOMPARE(f->lvwGespr->accessibleName(), QStringLiteral("Geführte Gespräche"));
    QVERIFY(!f->barMinuten->accessibleName().isEmpty());
    QVERIFY(!f->barZeitraum->accessibleName().isEmpty());
    // The buddy ties a caption to its value for assistive tools. The values get no accessible name
    // of their own, since such a name would be announced in place of the changing text.
    QCOMPARE(f->descSumme->buddy(), f->lblSumme);
    QCOMPARE(f->descRemaining->buddy(), f->lblRemaining);
    QCOMPARE(f->descRemTage->buddy(), f->lblRemTage);
    // Value labels are read by their text.
    for (QLabel *value : {f->lblSumme, f->lblRemaining, f->lblRemTage, f->lblMinZeit, f->lblMaxZeit})
        QVERIFY(value->accessibleName().isEmpty());
    // A caption with a buddy still shows its whole text.
    QCOMPARE(f->descRemTage->text(), QStringLiteral("Verbleibende Tage:"));
}

// Here the maximised window fills the viewport, so its outer size as the layout counts it has to
// be worked out from the client size and the frame.
void tst_period::maximisedInWorkspace()
{
    QF_SKIP_UNDER_WINE("places the captions and values for Arial's widths");
    frmMain main;
    main.resize(1000, 800);
    main.show();
    frmDaten *f = main.Daten();
    QMdiSubWindow *sub = f->subWindow();
    QVERIFY(sub->isMaximized());
    QVERIFY(sub->isVisible());
    QCOMPARE(sub->widget(), f);
    QVERIFY(QfTest::IconOfItsOwn(sub->windowIcon()));
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
    QCOMPARE(sub->size(), main.mdiArea->viewport()->size());
    // A short detour through the restored state, the one in which the frame can be measured. The
    // window must be maximised again before the placement is checked.
    sub->showNormal();
    const QMargins frame = sub->contentsMargins();
    sub->showMaximized();
    // The top margin includes the caption bar, so it exceeds the bottom one; equal margins would
    // mean that no restored frame was measured.
    QVERIFY(frame.top() > frame.bottom());
    verifyPlacedFor(f, maximisedOuterTwips(f, frame).width(), maximisedOuterTwips(f, frame).height());

    // Following the main window.
    main.resize(1200, 900);
    // No events are pumped between the resize and this check, so the child has to follow at once.
    QCOMPARE(sub->size(), main.mdiArea->viewport()->size());
    verifyPlacedFor(f, maximisedOuterTwips(f, frame).width(), maximisedOuterTwips(f, frame).height());
}

// The list ends 300 twips short of the outer width, and in a restored window the frame takes its
// share of that gap. Laying out a maximised window for its bare client size would leave the full
// 300 and shift the controls on each change of state.
void tst_period::maximisedLooksAsRestored()
{
    frmMain main;
    main.resize(1200, 900);
    main.show();
    frmDaten *f = main.Daten();
    QVERIFY(f->subWindow()->isMaximized());
    const QList<int> maximised = margins(f);
    f->subWindow()->showNormal();
    const QList<int> restored = margins(f);
    QCOMPARE(maximised, restored);
}

void tst_period::restoredSizeAndMinimum()
{
    QF_SKIP_UNDER_WINE("places the captions and values for Arial's widths");
    frmMain main;
    main.resize(1200, 900);
    main.show();
    frmDaten *f = main.Daten();
    QMdiSubWindow *sub = f->subWindow();

    sub->showNormal();
    // 10380 by 7740 twips are 692 by 516 pixels, and they measure the client area, not the outer
    // window.
    QCOMPARE(f->size(), TwipsRect(0, 0, 10380, 7740).size());
    const QPoint client = f->mapTo(main.mdiArea->viewport(), QPoint(0, 0));
    const QMargins frame = sub->contentsMargins();
    // The client area starts 60 and 345 twips into the workspace, 4 and 23 pixels. A thicker frame
    // pushes it further in, so that the frame itself does not begin outside the workspace.
    QCOMPARE(client.x(), std::max(Twips(60), frame.left()));
    QCOMPARE(client.y(), std::max(Twips(345), frame.top()));
    verifyPlacedFor(f, outerTwips(f).width(), outerTwips(f).height());

    // Too small springs back, each dimension on its own.
    sub->resize(300, 600);
    // The width of 300 is raised to 647 pixels, while 600 pixels are 9000 twips, above the minimum
    // of 6310, and stay. The layout then works with the real width, 647 * 15 = 9705, and not with
    // 9700.
    QCOMPARE(sub->size(), QSize(Twips(9700), 600));
    verifyPlacedFor(f, 9705, 9000);
    sub->resize(800, 200);
    // The reverse case: 800 pixels are 12000 twips and stay, and the height of 200 is raised to
    // 421 pixels, or 6315 twips.
    QCOMPARE(sub->size(), QSize(800, Twips(6310)));
    verifyPlacedFor(f, 12000, 6315);
    sub->resize(100, 100);
    QCOMPARE(sub->size(), QSize(Twips(9700), Twips(6310)));
    verifyPlacedFor(f, outerTwips(f).width(), outerTwips(f).height());
}

void tst_period::minimisedIsNotLaidOut()
{
    frmMain main;
    main.resize(1200, 900);
    main.show();
    frmDaten *f = main.Daten();
    QMdiSubWindow *sub = f->subWindow();
    sub->showNormal();
    sub->resize(900, 700);
    // Remembered for the restored size of 900 by 700, to be found unchanged while minimised and
    // again after restoring.
    const QRect list = f->lvwGespr->geometry();
    const QRect bar = f->barZeitraum->geometry();

    sub->showMinimized();
    QVERIFY(sub->isMinimized());
    QCOMPARE(f->lvwGespr->geometry(), list);
    QCOMPARE(f->barZeitraum->geometry(), bar);
    QVERIFY(sub->height() < Twips(6310)); // the minimum is not forced on a minimised window

    // Displaced on purpose: the controls kept their places while minimised, so without this the
    // last check would pass even if restoring laid nothing out.
    f->lvwGespr->setGeometry(0, 0, 10, 10);
    sub->showNormal();
    QCOMPARE(sub->size(), QSize(900, 700));
    QCOMPARE(f->lvwGespr->geometry(), list);
}

// A maximised window follows the workspace below the minimum, where a restored one would spring
// back. The controls are still placed for 9700 by 6310, so part of them lies beyond the visible
// area.
void tst_period::smallMainWindow()
{
    QF_SKIP_UNDER_WINE("places the captions and values for Arial's widths");
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    main.resize(300, 200);
    QVERIFY(f->subWindow()->isMaximized());
    QVERIFY(f->subWindow()->width() < Twips(9700));
    verifyPlacedFor(f, 9700, 6310);
}

void tst_period::periodHeader()
{
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    QCOMPARE(f->windowTitle(), QStringLiteral("Abrechnungszeitraum von...bis..."));
    f->ShowPeriodHeader(QDate(2004, 10, 1), QDate(2004, 10, 31));
    QCOMPARE(f->windowTitle(), QStringLiteral("Abrechnungszeitraum von 01.10.2004 bis 31.10.2004"));
    // The title the user sees belongs to the subwindow, so it has to follow that of the form
    // inside it.
    QCOMPARE(f->subWindow()->windowTitle(), f->windowTitle());
    QCOMPARE(f->lblMinZeit->text(), QStringLiteral("01.10.2004"));
    QCOMPARE(f->lblMaxZeit->text(), QStringLiteral("31.10.2004"));
}

// The maximum is the number of days from the first to the last, so October with its 31 days gives
// 30. The value is the days since the start and the rest is the difference: on the 15th, 14 have
// passed and 30 - 14 = 16 remain. Value and remaining text are not compared in rows marked as
// exceeded.
void tst_period::timeline_data()
{
    QTest::addColumn<QDate>("von");
    QTest::addColumn<QDate>("bis");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<float>("max");
    QTest::addColumn<bool>("exceeded");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("remaining");

    const QDate d1(2004, 10, 1), d31(2004, 10, 31);
    // A day before the period counts as exceeded just like a day after it.
    QTest::newRow("day before") << d1 << d31 << QDate(2004, 9, 30) << 30.f << true << 0.f << "";
    QTest::newRow("first day") << d1 << d31 << d1 << 30.f << false << 0.f << "30";
    QTest::newRow("inside") << d1 << d31 << QDate(2004, 10, 15) << 30.f << false << 14.f << "16";
    QTest::newRow("last day") << d1 << d31 << d31 << 30.f << false << 30.f << "0";
    QTest::newRow("day after") << d1 << d31 << QDate(2004, 11, 1) << 30.f << true << 0.f << "";
    // With one and the same first and last day the maximum is 0, and the exceeded notice shows
    // even on that day.
    QTest::newRow("one day, that day") << d1 << d1 << d1 << 0.f << true << 0.f << "";
    QTest::newRow("one day, day after") << d1 << d1 << QDate(2004, 10, 2) << 0.f << true << 0.f << "";
}

void tst_period::timeline()
{
    QFETCH(QDate, von);
    QFETCH(QDate, bis);
    QFETCH(QDate, today);
    QFETCH(float, max);
    QFETCH(bool, exceeded);
    QFETCH(float, value);
    QFETCH(QString, remaining);

    // Must come before ShowTimeline, whose result depends on this date.
    SetTodayForTesting(today);
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    // The callers' reset of the timeline controls.
    f->barZeitraum->setVisible(true);
    // A new window starts with the notice unhidden, and the steps of the normal display do not
    // hide it. Without this reset the rows inside the period would fail.
    f->shpOver->setVisible(false);
    SetForeColor(f->lblRemTage, QBColor(0));

    f->ShowTimeline(von, bis);
    QCOMPARE(f->barZeitraum->Min(), 0.f);
    QCOMPARE(f->barZeitraum->Max(), max);
    QCOMPARE(f->barZeitraum->isHidden(), exceeded);
    QCOMPARE(f->shpOver->isHidden(), !exceeded);
    // The two displays exclude each other: the notice replaces the bar, and lblRemTage shows the
    // same warning in red in place of a number.
    if (exceeded) {
        QCOMPARE(f->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
        QCOMPARE(ForeColor(f->lblRemTage), QColor(255, 0, 0));
        QCOMPARE(f->childAt(f->shpOver->geometry().center()), f->shpOver);
    } else {
        QCOMPARE(f->barZeitraum->Value(), value);
        QCOMPARE(f->lblRemTage->text(), remaining);
        QCOMPARE(ForeColor(f->lblRemTage), QColor(0, 0, 0));
    }
}

void tst_period::timelineStepsGoThroughRunner()
{
    frmMain main;
    main.show();
    frmDaten *f = main.Daten();
    int steps = 0;
    // ShowTimeline hands its work over in single steps, and the runner decides whether and how
    // each is carried out. This one counts them and runs them all.
    const frmDaten::StepRunner count = [&steps](const std::function<void()> &step) {
        ++steps;
        step();
    };
    SetTodayForTesting(QDate(2004, 10, 15));
    f->ShowTimeline(QDate(2004, 10, 1), QDate(2004, 10, 31), count);
    QCOMPARE(steps, 5); // minimum, maximum, test, value, remaining days
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("16"));

    // A runner that passes over failures lets the remaining steps run.
    steps = 0;
    SetTodayForTesting(QDate(2004, 11, 1));
    const frmDaten::StepRunner failFirst = [&steps](const std::function<void()> &step) {
        // Leaves out the first step, the one that sets the minimum, but still counts it. The later
        // steps must not depend on it having run.
        if (++steps == 1)
            return; // as if the step had failed and been passed over
        step();
    };
    f->ShowTimeline(QDate(2004, 10, 1), QDate(2004, 10, 31), failFirst);
    // Three common steps and four for the exceeded display make 7, against 3 + 2 = 5 inside the
    // period; the choice is made in the third step.
    QCOMPARE(steps, 7); // minimum, maximum, test, four steps of the exceeded display
    QVERIFY(f->barZeitraum->isHidden());
    QCOMPARE(f->lblRemTage->text(), QStringLiteral("Zeitraum überschritten!"));
}

void tst_period::oneWindowAtATime()
{
    frmMain main;
    main.show();
    // Asking whether the window exists must not create it; the first call of Daten() does, and
    // later calls return the same window.
    QVERIFY(!main.DatenExists());
    QVERIFY(main.mdiArea->subWindowList().isEmpty());
    frmDaten *f = main.Daten();
    QCOMPARE(main.Daten(), f);
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
    f->Show();
    QCOMPARE(main.mdiArea->activeSubWindow(), f->subWindow());
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
}

void tst_period::closeDiscardsRows()
{
    frmMain main;
    main.show();
    // QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<frmDaten> f = main.Daten();
    f->lvwGespr->Add(1, QStringLiteral("qf1"), QStringLiteral("1"));
    f->ShowPeriodHeader(QDate(2004, 10, 1), QDate(2004, 10, 31));
    // Set by hand, since filling in the window does not go through the code that opens a period.
    main.flOpen = vbTrue;
    main.Von = QDate(2004, 10, 1);

    main.CloseDaten();
    // There is no flushDeletes() before this check: CloseDaten has to delete the window before it
    // returns, unlike a close by the user.
    QVERIFY(f.isNull());
    QCOMPARE(main.flOpen, vbFalse);
    QCOMPARE(main.Von, QDate(2004, 10, 1)); // the period's dates stay
    QVERIFY(!main.DatenExists());

    // Created anew, so rows, title and date labels are back at their starting values.
    frmDaten *fresh = main.Daten();
    QCOMPARE(fresh->lvwGespr->Count(), 0);
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Abrechnungszeitraum von...bis..."));
    QCOMPARE(fresh->lblMinZeit->text(), QStringLiteral("0"));
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
}

void tst_period::userClose()
{
    frmMain main;
    main.show();
    QPointer<frmDaten> old = main.Daten();
    old->lvwGespr->Add(1, QStringLiteral("qf1"), QStringLiteral("1"));
    main.flOpen = vbTrue;

    // The title bar's close button.
    QVERIFY(old->subWindow()->close());
    QCOMPARE(main.flOpen, vbFalse);
    QVERIFY(!main.DatenExists()); // at once, before the deferred deletion

    frmDaten *fresh = main.Daten();
    // The old window may still be alive here, waiting for its deletion, and must not be handed out
    // again.
    QVERIFY(fresh != old.data());
    QCOMPARE(fresh->lvwGespr->Count(), 0);
    // Raised again for the new window, so that a late reset by the old one would show up after the
    // flush.
    main.flOpen = vbTrue;

    // Ends the old window while its successor is already in use, the moment at which clean-up tied
    // to its destruction could hit the wrong window.
    flushDeletes();
    QVERIFY(old.isNull());
    QCOMPARE(main.flOpen, vbTrue); // the old window's end does not close the new period
    QCOMPARE(main.Daten(), fresh);
    QCOMPARE(main.mdiArea->subWindowList().size(), 1);
}

// Because the class with Q_OBJECT is defined in a source file, its moc file is included at the
// end, after the full definition.
QF_TEST_MAIN(tst_period)
#include "tst_period.moc"
