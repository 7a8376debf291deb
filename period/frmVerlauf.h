#pragma once

// The picture of the period: the minutes counted per day, their running sum
// against the allowance, the even pace from nothing to the allowance, and
// today. A modal dialog of the main window, opened from the list's menu; built
// into a library of its own (see period/verlaufdata.h).

#include "period/verlaufdata.h"

#include <QDialog>

class QChart;
class QChartView;
class QLabel;
class QPushButton;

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
