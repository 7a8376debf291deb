/*
 * Stores the colour asked for as a property of the widget, since the palette may hold another one
 * when black is set. ForeColor reads that property and turns to the palette only for a widget
 * without it.
 */
#include "vb/forecolor.h"

#include "vb/text.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kForeColor[] = "qfForeColor";
constexpr QPalette::ColorRole kRoles[] = {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
} // namespace

void SetForeColor(QWidget *w, const QColor &c)
{
    w->setProperty(kForeColor, c);
    QPalette p = w->palette();
    if (c == QBColor(0)) {
        // The roles take the colours the widget inherits again.
        const QPalette inherited = w->parentWidget() ? w->parentWidget()->palette() : QPalette();
        for (QPalette::ColorRole role : kRoles) {
            // Group by group, since disabled text may have its own inherited colour.
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                p.setColor(group, role, inherited.color(group, role));
        }
    } else {
        for (QPalette::ColorRole role : kRoles)
            p.setColor(role, c);
    }
    w->setPalette(p);
}

QColor ForeColor(const QWidget *w)
{
    const QVariant stored = w->property(kForeColor);
    return stored.isValid() ? stored.value<QColor>() : w->palette().color(QPalette::WindowText);
}
