#pragma once

// The picture of the period: the minutes counted per day, their running sum
// against the allowance, the even pace from nothing to the allowance, and
// today. A modal dialog of the main window, opened from the list's menu.

#include "period/projection.h"

#include <QDate>
#include <QDialog>

#include <vector>

class ListView;
class QChart;
class QChartView;
class QLabel;
class QPushButton;

// The calls that the totals count (every row that is not grey), with their date
// and minutes as the totals take them. A row whose date or duration cannot be
// read is left out and counted in *unreadable.
std::vector<CountedCall> CountedCalls(const ListView &list, int *unreadable = nullptr);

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

// The summary under the picture, also the picture's accessible description.
QString VerlaufSummary(const VerlaufData &data);

class frmVerlauf : public QDialog
{
    Q_OBJECT
public:
    frmVerlauf(const VerlaufData &data, QWidget *owner);

    QChartView *chtVerlauf = nullptr;
    QLabel *lblInfo = nullptr;
    QPushButton *cmdClose = nullptr;

    QChart *chart() const { return m_chart; }

    void cmdClose_Click();

private:
    void buildChart(const VerlaufData &data);
    QChart *m_chart = nullptr;
};
