#pragma once

#include <QColor>

class QWidget;

// Text colour of a label or other widget, read back exactly as set. What is
// drawn follows the desktop's colours: black, the colour of plain text, is
// drawn in the palette's own text colour, light or dark; any other colour
// (the red of a warning) as it is.
void SetForeColor(QWidget *w, const QColor &c);
QColor ForeColor(const QWidget *w);
