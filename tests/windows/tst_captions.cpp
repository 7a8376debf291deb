// Every caption of every window shows its whole text, readable, at the fonts
// and in the colours a desktop may give: a light and a dark palette, 9, 11
// and 14 points, DejaVu Sans and Liberation Sans. Nothing is cut at its own
// edge, nothing covered by a control drawn over it or run into its neighbour,
// no text drawn in a colour its background swallows; the list's counted
// calls read clearly and its ignored ones stay apart from them.

#include "qftest.h"

#include "about/frmAbout.h"
#include "app/frmMain.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "period/verlaufdata.h"
#include "settings/frmAddIgnore.h"
#include "settings/frmOptions.h"
#include "vb/forecolor.h"
#include "vb/listview.h"
#include "vb/text.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGraphicsView>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// --- Looks: palette, font size and family -------------------------------------

// A dark palette as a dark desktop sets it, its selection a light blue under
// white text.
QPalette darkPalette()
{
    QPalette p;
    const QColor window(49, 54, 59), base(35, 38, 41), text(239, 240, 241), dim(127, 127, 127);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(49, 54, 59));
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dim);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 255, 255));
    p.setColor(QPalette::Light, QColor(70, 76, 82));
    p.setColor(QPalette::Midlight, QColor(60, 65, 70));
    p.setColor(QPalette::Mid, QColor(40, 44, 48));
    p.setColor(QPalette::Dark, QColor(25, 27, 29));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::HighlightedText, QColor(252, 252, 252));
    p.setColor(QPalette::Link, QColor(41, 128, 185));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dim);
    return p;
}

QPalette &lightPalette()
{
    static QPalette p; // the application's own, as it started
    return p;
}

QFont &startFont()
{
    static QFont f;
    return f;
}

// Every look as a row of the current _data table, and when a test has cases
// of its own (a bool column), each case in every look.
void addLooks(const char *caseColumn = nullptr, const QList<std::pair<QByteArray, bool>> &cases = {})
{
    QTest::addColumn<QString>("palette");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QString>("family");
    if (caseColumn)
        QTest::addColumn<bool>(caseColumn);
    for (const char *palette : {"light", "dark"}) {
        for (qreal points : {9.0, 11.0, 14.0}) {
            for (const char *family : {"DejaVu Sans", "Liberation Sans"}) {
                const QByteArray name = QByteArray(palette) + ' ' + QByteArray::number(points) + "pt " + family;
                const QString p = QString::fromLatin1(palette), f = QString::fromLatin1(family);
                if (!caseColumn)
                    QTest::newRow(name.constData()) << p << points << f;
                for (const auto &[tag, value] : cases)
                    QTest::newRow((name + ", " + tag).constData()) << p << points << f << value;
            }
        }
    }
}

// --- Colours ---------------------------------------------------------------------

double luminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colours of a drawn text in a rectangle of an image: the background is
// its most common colour, the text the one that stands out from it most.
struct Drawn
{
    QColor background, text;
};

Drawn drawnIn(const QImage &image, const QRect &r)
{
    QHash<QRgb, int> counts;
    const QRect area = r & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    Drawn d;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            d.background = QColor(it.key());
        }
    }
    d.text = d.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(QColor(it.key()), d.background) > contrast(d.text, d.background))
            d.text = QColor(it.key());
    }
    return d;
}

QString shownText(QString text)
{
    // An access key's ampersand takes no room; "&&" shows one.
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString captionOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->textFormat() == Qt::PlainText || !l->buddy() ? l->text() : shownText(l->text());
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

bool isCaption(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QCheckBox *>(w)
           || qobject_cast<const QRadioButton *>(w) || qobject_cast<const QPushButton *>(w);
}

// The part of the caption's place its text is drawn in, in the parent's
// coordinates: as wide as the text, as high as its lines.
QRect textRect(const QWidget *w)
{
    const QRect g = w->geometry();
    const int lineHeight = std::min(QFontMetrics(w->font()).height(), g.height());
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        const QSize need = l->wordWrap()
                               ? QSize(g.width(), std::min(l->heightForWidth(g.width()), g.height()))
                               : QSize(std::min(l->sizeHint().width(), g.width()), lineHeight);
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, g);
    }
    const int width = qobject_cast<const QPushButton *>(w) ? g.width() : std::min(w->sizeHint().width(), g.width());
    return QStyle::alignedRect(w->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, QSize(width, lineHeight), g);
}

// Why the caption's text is not shown whole, or empty text.
QString fault(const QWidget *w)
{
    const QString text = captionOf(w);
    if (text.trimmed().isEmpty())
        return {};
    const QFontMetrics fm(w->font());
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->wordWrap()) {
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                return QStringLiteral("needs %1 px in height, has %2").arg(need).arg(l->height());
        } else if (l->sizeHint().width() > l->width()) {
            return QStringLiteral("needs %1 px, has %2").arg(l->sizeHint().width()).arg(l->width());
        } else if (fm.height() > l->contentsRect().height()) {
            return QStringLiteral("needs %1 px in height, has %2").arg(fm.height()).arg(l->contentsRect().height());
        }
    } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
        const int need = fm.horizontalAdvance(shownText(b->text()))
                         + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (need > b->width())
            return QStringLiteral("needs %1 px, has %2").arg(need).arg(b->width());
    } else if (w->sizeHint().width() > w->width()) {
        return QStringLiteral("needs %1 px, has %2").arg(w->sizeHint().width()).arg(w->width());
    }
    if (!qobject_cast<const QLabel *>(w) && fm.height() > w->height())
        return QStringLiteral("needs %1 px in height, has %2").arg(fm.height()).arg(w->height());

    // A sibling drawn later covers the text where it overlaps it. A bar stands
    // in the place of the notice that replaces it, and a label only covers with
    // its text, which keeps a gap from this one on its line, so that the two
    // never read as one (a minus sign as a caption's colon).
    const QRect mine = textRect(w);
    const int gap = 2;
    const QObjectList siblings = w->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
        auto *other = qobject_cast<QWidget *>(siblings.at(i));
        if (!other || other->isHidden() || other->isWindow() || qobject_cast<QProgressBar *>(other))
            continue;
        if (qobject_cast<QLabel *>(other) && captionOf(other).trimmed().isEmpty())
            continue;
        const QRect theirs = isCaption(other) ? textRect(other) : other->geometry();
        if (theirs.intersects(isCaption(other) ? mine.adjusted(-gap, 0, gap, 0) : mine)) {
            return QStringLiteral("covered by %1 (%2 over %3)")
                .arg(other->objectName().isEmpty() ? QString::fromLatin1(other->metaObject()->className())
                                                   : other->objectName())
                .arg(QDebug::toString(theirs), QDebug::toString(mine));
        }
    }
    return {};
}

// Labels whose text hardly stands out from what it is drawn on. Red, the
// colour of a warning, stays red; a disabled label is meant to be dim.
QStringList unreadable(QWidget *window)
{
    QStringList found;
    const QImage image = window->grab().toImage();
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (l->text().trimmed().isEmpty() || !l->isVisibleTo(window) || !l->isEnabled()
            || ForeColor(l) == QBColor(12))
            continue;
        // A notice under the bar that stands in its place is not seen.
        const QObjectList siblings = l->parentWidget()->children();
        const bool underBar = std::any_of(siblings.begin() + siblings.indexOf(l) + 1, siblings.end(), [l](QObject *o) {
            auto *bar = qobject_cast<QProgressBar *>(o);
            return bar && !bar->isHidden() && bar->geometry().contains(l->geometry());
        });
        if (underBar)
            continue;
        const QRect r = textRect(l).translated(l->parentWidget()->mapTo(window, QPoint(0, 0)));
        const Drawn d = drawnIn(image, r);
        if (contrast(d.text, d.background) < 3.0) {
            found << QStringLiteral("\"%1\": %2 on %3, contrast %4")
                         .arg(l->text(), d.text.name(), d.background.name())
                         .arg(contrast(d.text, d.background), 0, 'f', 2);
        }
    }
    return found;
}

QStringList faults(QWidget *window)
{
    window->ensurePolished();
    QStringList found = unreadable(window);
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!isCaption(w) || w->window() != window->window())
            continue;
        w->ensurePolished();
        const QString f = fault(w);
        if (!f.isEmpty()) {
            found << QStringLiteral("\"%1\" [%2, %3]: %4")
                         .arg(captionOf(w), QFontInfo(w->font()).family())
                         .arg(w->font().pointSizeF())
                         .arg(f);
        }
    }
    return found;
}

void name(QWidget *window)
{
    // Member names make a failure readable.
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->objectName().isEmpty() && !captionOf(w).isEmpty())
            w->setObjectName(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(':') + captionOf(w));
}

} // namespace

class tst_captions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        lightPalette() = QApplication::palette();
        startFont() = QApplication::font();
    }
    void init();
    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setPalette(lightPalette());
        QApplication::setFont(startFont());
    }

    void mainWindow_data() { addLooks(); }
    void mainWindow();
    void periodWindow_data();
    void periodWindow();
    void listColours_data() { addLooks(); }
    void listColours();
    void cutCellsTellTheirText_data() { addLooks(); }
    void cutCellsTellTheirText();
    void newPeriodDialog_data() { addLooks(); }
    void newPeriodDialog();
    void optionsDialog_data() { addLooks(); }
    void optionsDialog();
    void addPrefixDialog_data() { addLooks(); }
    void addPrefixDialog();
    void aboutDialog_data() { addLooks(); }
    void aboutDialog();
    void verlaufDialog_data() { addLooks(); }
    void verlaufDialog();
};

void tst_captions::init()
{
    QFETCH(QString, palette);
    QFETCH(qreal, points);
    QFETCH(QString, family);
    if (!QFontDatabase::hasFamily(family))
        QSKIP("The family is not on this machine.");
    QApplication::setPalette(palette == QLatin1String("dark") ? darkPalette() : lightPalette());
    QFont f(family);
    f.setPointSizeF(points);
    QApplication::setFont(f);
    QCOMPARE(QFontInfo(QApplication::font()).family(), family);
}

void tst_captions::mainWindow()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    QVERIFY2(faults(&main).isEmpty(), qPrintable(faults(&main).join(QLatin1Char('\n'))));
}

void tst_captions::periodWindow_data()
{
    addLooks("maximised", {{"maximised", true}, {"restored", false}});
}

// Sets the window's values to the widest texts they show: an exceeded period,
// a large sum and a large negative remainder.
void showWidestValues(frmDaten *daten)
{
    daten->ShowPeriodHeader(QDate(2004, 10, 1), QDate(2004, 10, 31));
    daten->ShowTimeline(QDate(2004, 10, 1), QDate(2004, 10, 31));
    daten->lblSumme->setText(QStringLiteral("32767 Minuten"));
    daten->lblRemaining->setText(QStringLiteral("-29352 Minuten"));
    daten->lblMax->setText(QStringLiteral("32767"));
}

void tst_captions::periodWindow()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    QFETCH(bool, maximised);
    frmMain main;
    main.resize(1024, 768);
    main.show();
    frmDaten *daten = main.Daten();
    auto *sub = qobject_cast<QMdiSubWindow *>(daten->parentWidget());
    QVERIFY(sub);
    if (!maximised)
        sub->showNormal();
    QCoreApplication::processEvents();
    showWidestValues(daten);
    name(daten);
    QVERIFY2(faults(daten).isEmpty(), qPrintable(faults(daten).join(QLatin1Char('\n'))));
    daten->lblRemaining->setText(QStringLiteral("-32768 Minuten"));
    QVERIFY2(faults(daten).isEmpty(), qPrintable(faults(daten).join(QLatin1Char('\n'))));
}

// A counted call reads clearly on the list, selected or not; an ignored one
// stands apart from it and less out from the background, and on a light list
// keeps its light grey.
void tst_captions::listColours()
{
    QFETCH(QString, palette);
    frmMain main;
    main.resize(1024, 768);
    main.show();
    ListView *list = main.Daten()->lvwGespr;
    list->setFocusPolicy(Qt::NoFocus); // no focus frame over the cells
    QFont f = list->font();
    f.setStyleStrategy(QFont::NoAntialias); // each pixel of a letter in the text's colour
    list->setFont(f);
    for (int row = 1; row <= 2; ++row) {
        list->Add(row, QStringLiteral("qf%1").arg(row), QString::number(row));
        for (int j = 1; j <= 6; ++j)
            list->SetSubItem(row, j, QStringLiteral("0301234567"));
    }
    for (int j = 0; j <= 6; ++j)
        list->SetForeColor(2, j, QBColor(7));
    QCoreApplication::processEvents();

    for (bool selected : {false, true}) {
        Drawn cell[2];
        for (int row = 0; row < 2; ++row) {
            if (selected)
                list->selectRow(row);
            else
                list->clearSelection();
            const QImage image = list->viewport()->grab().toImage();
            cell[row] = drawnIn(image, list->visualRect(list->model()->index(row, 1)).adjusted(2, 2, -2, -2));
        }
        const Drawn &counted = cell[0], &ignored = cell[1];
        const QString where = QStringLiteral(" (%1) counted %2 on %3, ignored %4 on %5")
                                  .arg(selected ? QStringLiteral("selected") : QStringLiteral("not selected"),
                                       counted.text.name(), counted.background.name(), ignored.text.name(),
                                       ignored.background.name());
        QVERIFY2(contrast(counted.text, counted.background) >= 4.5, qPrintable(QStringLiteral("counted unreadable") + where));
        QVERIFY2(contrast(ignored.text, counted.text) >= 1.5, qPrintable(QStringLiteral("ignored as counted") + where));
        QVERIFY2(contrast(ignored.text, ignored.background) >= 1.3, qPrintable(QStringLiteral("ignored invisible") + where));
        QVERIFY2(contrast(ignored.text, ignored.background) < contrast(counted.text, counted.background),
                 qPrintable(QStringLiteral("ignored stands out more than counted") + where));
        if (palette == QLatin1String("light") && !selected)
            QCOMPARE(ignored.text, QColor(192, 192, 192));
    }
    // What the totals read stays as it was stored.
    QCOMPARE(list->ForeColor(1), QBColor(0));
    QCOMPARE(list->ForeColor(2), QBColor(7));
}

// A cell too narrow for its text (the number of a call from the hundredth
// on) shows it whole in its tooltip.
void tst_captions::cutCellsTellTheirText()
{
    frmMain main;
    main.resize(1024, 768);
    main.show();
    ListView *list = main.Daten()->lvwGespr;
    list->Add(1, QStringLiteral("qf1"), QStringLiteral("12345"));
    list->SetSubItem(1, 1, QStringLiteral("0301234567"));
    QCoreApplication::processEvents();
    const QRect number = list->visualRect(list->model()->index(0, 0));
    QVERIFY(list->fontMetrics().horizontalAdvance(QStringLiteral("12345")) > number.width());
    QHelpEvent tip(QEvent::ToolTip, number.center(), list->viewport()->mapToGlobal(number.center()));
    QCoreApplication::sendEvent(list->viewport(), &tip);
    QVERIFY2(QToolTip::text().startsWith(QStringLiteral("12345")), qPrintable(QToolTip::text()));
    QToolTip::hideText();
}

void tst_captions::newPeriodDialog()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    frmNeu *dlg = main.Neu();
    dlg->show();
    name(dlg);
    QVERIFY2(faults(dlg).isEmpty(), qPrintable(faults(dlg).join(QLatin1Char('\n'))));
}

void tst_captions::optionsDialog()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    frmOptions *o = main.Options();
    o->show();
    name(o);
    QVERIFY2(faults(o).isEmpty(), qPrintable(faults(o).join(QLatin1Char('\n'))));
    // One font for the whole program: the desktop's.
    QCOMPARE(o->font(), QApplication::font());
}

void tst_captions::addPrefixDialog()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    frmAddIgnore dlg(*main.Options());
    dlg.show();
    name(&dlg);
    QVERIFY2(faults(&dlg).isEmpty(), qPrintable(faults(&dlg).join(QLatin1Char('\n'))));
}

void tst_captions::aboutDialog()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    frmAbout about(main, &main);
    about.show();
    name(&about);
    QVERIFY2(faults(&about).isEmpty(), qPrintable(faults(&about).join(QLatin1Char('\n'))));
    QCOMPARE(about.font(), QApplication::font());
}

// The picture's panel is drawn in the palette's colours, not a white panel in
// a dark dialog.
void tst_captions::verlaufDialog()
{
    frmMain main;
    main.show();
    VerlaufData data;
    data.Von = QDate(2004, 10, 1);
    data.Bis = QDate(2004, 10, 31);
    data.Today = QDate(2004, 10, 15);
    data.Allowance = 120;
    data.Days.PerDay = {{QDate(2004, 10, 2), 14}, {QDate(2004, 10, 9), 87}};
    data.Days.InsideMinutes = 101;
    std::unique_ptr<QDialog> dlg(MakeVerlaufDialog(data, &main));
    QVERIFY(dlg);
    dlg->show();
    name(dlg.get());
    QVERIFY2(faults(dlg.get()).isEmpty(), qPrintable(faults(dlg.get()).join(QLatin1Char('\n'))));
    auto *view = dlg->findChild<QGraphicsView *>();
    QVERIFY(view);
    const QImage image = view->grab().toImage();
    const QColor panel = drawnIn(image, image.rect()).background;
    QVERIFY2(contrast(panel, QApplication::palette().color(QPalette::Base)) < 1.2,
             qPrintable(QStringLiteral("panel %1 on a base of %2")
                            .arg(panel.name(), QApplication::palette().color(QPalette::Base).name())));
}

QF_TEST_MAIN(tst_captions)
#include "tst_captions.moc"
