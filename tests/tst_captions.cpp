// Every caption of every window shows its whole text at the fonts this machine
// has: nothing cut at its own edge, nothing covered by a control drawn over it.

#include "qftest.h"

#include "about/frmAbout.h"
#include "app/frmMain.h"
#include "period/frmDaten.h"
#include "period/frmNeu.h"
#include "settings/frmAddIgnore.h"
#include "settings/frmOptions.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// The pairs are parked as \x01 first, because removing the single ampersands would otherwise
// delete both halves of a pair. "&Save && quit" becomes "&Save \x01 quit", then "Save \x01 quit",
// and ends as "Save & quit".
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
    // An ampersand counts as an access key only in a label that has a buddy and is not plain text;
    // in other labels it stays part of the text.
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->textFormat() == Qt::PlainText || !l->buddy() ? l->text() : shownText(l->text());
    // Buttons give their raw text, ampersands included, so a caller that measures it has to pass
    // it through shownText first, as fault does for push buttons.
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    return {};
}

// Other buttons are not captions here, although captionOf returns their text. They are not
// measured themselves, and as a covering sibling they count with their whole geometry.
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
    // Limited to the widget's own height, so the text's rectangle never reaches outside the
    // widget: a 16 px line in a 13 px label counts as 13 px.
    const int lineHeight = std::min(QFontMetrics(w->font()).height(), g.height());
    if (auto *l = qobject_cast<const QLabel *>(w)) {
        // A wrapping label takes its full width and the height its lines need; another takes its
        // hint's width and one line. A 200 x 40 label with an 80 px hint and 16 px lines, aligned
        // left and centred vertically, gives an 80 x 16 rectangle 12 px below its top.
        const QSize need = l->wordWrap()
                               ? QSize(g.width(), std::min(l->heightForWidth(g.width()), g.height()))
                               : QSize(std::min(l->sizeHint().width(), g.width()), lineHeight);
        return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, g);
    }
    // A push button centres its text, so its whole width is taken. A check box or radio button
    // starts at the left, and its hint includes the indicator.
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
            // Measured at the width the label has now, because wrapping turns missing width into
            // extra lines: 45 px needed where 30 are there is a fault.
            const int need = l->heightForWidth(l->width());
            if (need > l->height())
                return QStringLiteral("needs %1 px in height, has %2").arg(need).arg(l->height());
        } else if (l->sizeHint().width() > l->width()) {
            return QStringLiteral("needs %1 px, has %2").arg(l->sizeHint().width()).arg(l->width());
        }
    } else if (auto *b = qobject_cast<const QPushButton *>(w)) {
        // The hint of a push button also holds the style's padding, so the text is measured
        // directly with one frame on each side. A 70 px text with a 2 px frame needs 74 px, and a
        // button of 73 fails.
        const int need = fm.horizontalAdvance(shownText(b->text()))
                         + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
        if (need > b->width())
            return QStringLiteral("needs %1 px, has %2").arg(need).arg(b->width());
    } else if (w->sizeHint().width() > w->width()) {
        return QStringLiteral("needs %1 px, has %2").arg(w->sizeHint().width()).arg(w->width());
    }

    // A sibling drawn later covers the text where it overlaps it. A bar stands
    // in the place of the notice that replaces it, and a label only covers with its text.
    const QRect mine = textRect(w);
    // Qt keeps sibling widgets in stacking order in this list, with a raised one moved to the end,
    // so the search starts just after w.
    const QObjectList siblings = w->parentWidget()->children();
    for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
        auto *other = qobject_cast<QWidget *>(siblings.at(i));
        // The cast gives null for children that are no widgets, such as layouts. Windows are
        // passed over because their geometry is not in the parent's coordinates.
        if (!other || other->isHidden() || other->isWindow() || qobject_cast<QProgressBar *>(other))
            continue;
        if (qobject_cast<QLabel *>(other) && captionOf(other).trimmed().isEmpty())
            continue;
        const QRect theirs = isCaption(other) ? textRect(other) : other->geometry();
        if (theirs.intersects(mine)) {
            return QStringLiteral("covered by %1 (%2 over %3)")
                .arg(other->objectName().isEmpty() ? QString::fromLatin1(other->metaObject()->className())
                                                   : other->objectName())
                .arg(QDebug::toString(theirs), QDebug::toString(mine));
        }
    }
    return {};
}

// Gives one line for each faulty caption, and an empty list means the window passes. Hidden
// captions are measured too, as nothing here asks whether w is visible.
QStringList faults(QWidget *window)
{
    window->ensurePolished();
    QStringList found;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // The search also enters child dialogs, which are windows of their own and are left out.
        // Both sides go through window() because a form inside an MDI area is not itself the
        // top-level window.
        if (!isCaption(w) || w->window() != window->window())
            continue;
        // Polishing lets the style set its font before anything is measured; a widget that was
        // never shown may not have been polished yet.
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

// Has to run before faults, which prints the object name of a covering sibling and falls back to
// the bare class name. A nameless push button "&OK" becomes "QPushButton:&OK"; existing names are
// kept.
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
    // Objects given to deleteLater normally wait for the event loop; sending their events here
    // removes them before the next test builds its windows.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void mainWindow();
    void periodWindow_data();
    void periodWindow();
    void newPeriodDialog();
    void optionsDialog();
    void addPrefixDialog();
    void aboutDialog();
};

void tst_captions::mainWindow()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    frmMain main;
    main.show();
    QVERIFY2(faults(&main).isEmpty(), qPrintable(faults(&main).join(QLatin1Char('\n'))));
}

void tst_captions::periodWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("maximised") << true;
    QTest::newRow("restored") << false;
}

void tst_captions::periodWindow()
{
    QF_SKIP_UNDER_WINE("measures captions in Arial's widths");
    QFETCH(bool, maximised);
    frmMain main;
    main.resize(1024, 768);
    main.show();
    frmDaten *daten = main.Daten();
    // The form's parent has to be its MDI sub window. If the cast gives null, the check ends the
    // test before showNormal is called on it.
    auto *sub = qobject_cast<QMdiSubWindow *>(daten->parentWidget());
    QVERIFY(sub);
    // The other row measures the sub window in the state in which it was opened.
    if (!maximised)
        sub->showNormal();
    // Pending resize and layout events are handled first, so the measured geometry is the final
    // one.
    QCoreApplication::processEvents();
    daten->ShowPeriodHeader(QDate(2004, 10, 1), QDate(2004, 10, 31));
    name(daten);
    QVERIFY2(faults(daten).isEmpty(), qPrintable(faults(daten).join(QLatin1Char('\n'))));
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
    // Declared after main, so it is destroyed first and has left its parent's child list by the
    // time main deletes its children.
    frmAbout about(main, &main);
    about.show();
    name(&about);
    QVERIFY2(faults(&about).isEmpty(), qPrintable(faults(&about).join(QLatin1Char('\n'))));
}

QF_TEST_MAIN(tst_captions)
#include "tst_captions.moc"
