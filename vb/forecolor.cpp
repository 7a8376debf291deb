/*
 * Writes the colour to three palette roles, since widgets draw text with different ones, and reads
 * back WindowText.
 */
#include "vb/forecolor.h"

#include <QPalette>
#include <QWidget>

void SetForeColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QColor ForeColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}
