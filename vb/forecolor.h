#pragma once

#include <QColor>

class QWidget;

// Text colour of a label or other widget, read back exactly as set.
void SetForeColor(QWidget *w, const QColor &c);
QColor ForeColor(const QWidget *w);
