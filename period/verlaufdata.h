#pragma once

// What the picture of the period shows, worked out without a widget, and the
// way to the picture itself: a dialog in a library of its own, loaded the first
// time it is opened, so that the chart library it draws with costs the
// program's start nothing.

#include "period/projection.h"

#include <QDate>
#include <QString>

#include <vector>

class QDialog;
class QPainter;
class QRectF;
class QWidget;
class ListView;

// The calls that the totals count (every row that is not grey), with their date
// and minutes as the totals take them. A row whose date or duration cannot be
// read is left out and counted in *unreadable.
std::vector<CountedCall> CountedCalls(const ListView &list, int *unreadable = nullptr);
// The same for rows first to last (1-based), added straight into the minutes
// per day of the period von to bis.
void CountRows(const ListView &list, int first, int last, const QDate &von, const QDate &bis, DayMinutes &days,
               int &unreadable);

// The figures the dialog shows, worked out without a widget.
struct VerlaufData
{
    QDate Von;
    QDate Bis;
    QDate Today;
    qint64 Allowance = 0;
    DayMinutes Days;
    int Unreadable = 0;
};

// The picture's dialog for the figures, or null when its library cannot be
// loaded. The dialog is the caller's, to show and to delete.
QDialog *MakeVerlaufDialog(const VerlaufData &data, QWidget *owner);
// The same picture drawn into a rectangle of a painter (a page of the
// report); false when its library cannot be loaded.
bool RenderVerlauf(const VerlaufData &data, QPainter &painter, const QRectF &target);
// Tests: the library's path, tried first.
void SetVerlaufLibraryForTesting(const QString &path);
