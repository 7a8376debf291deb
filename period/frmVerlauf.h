#pragma once

// The picture of the period: the minutes counted per day, week or month as
// bars, their running sum against the allowance with the day it was exceeded,
// the even pace from nothing to the allowance, today and the projection on to
// the period's end. A modal dialog of the main window, opened from the list's
// menu; built into a library of its own (see period/verlaufdata.h).

#include "period/verlaufaxis.h"
#include "period/verlaufdata.h"
#include "period/verlaufexport.h"
#include "period/verlaufsummary.h"

#include <QDialog>

#include <vector>

class QAreaSeries;
class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QWidget;

class QF_VERLAUF_EXPORT frmVerlauf : public QDialog
{
    Q_OBJECT
public:
    frmVerlauf(const VerlaufData &data, QWidget *owner);
    ~frmVerlauf() override;

    QChartView *chtVerlauf = nullptr;
    QWidget *fraLegende = nullptr;
    QLabel *lblBalken = nullptr; // the bar pointed at or chosen with the keys
    QLabel *lblInfo = nullptr;
    QPushButton *cmdClose = nullptr;

    QChart *chart() const { return m_chart; }
    const std::vector<VerlaufBin> &Bins() const { return m_bins; }
    int SelectedBar() const { return m_selected; }
    // The bar under a point of the chart view's viewport, or -1.
    int BarAt(const QPoint &viewportPos) const;
    // Where a bar stands in the chart view's viewport (its middle, half way up).
    QPoint BarPosition(int bar) const;

    void cmdClose_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildChart();
    void applyColours();
    void buildLegend();
    void updateTicks();
    void selectBar(int bar, const QPoint &globalTip);
    void keepSize();

    VerlaufData m_data;
    std::vector<VerlaufBin> m_bins;
    qint64 m_days = 0;
    bool m_withYear = true;
    int m_selected = -1;
    bool m_shown = false;

    QChart *m_chart = nullptr;
    QAreaSeries *m_bars = nullptr;
    QAreaSeries *m_focus = nullptr;
    QAreaSeries *m_over = nullptr;
    QLineSeries *m_sum = nullptr;
    QLineSeries *m_allowance = nullptr;
    QLineSeries *m_pace = nullptr;
    QLineSeries *m_today = nullptr;
    QLineSeries *m_projection = nullptr;
    QScatterSeries *m_crossing = nullptr;
    QCategoryAxis *m_x = nullptr;
    QCategoryAxis *m_y = nullptr;
    QCategoryAxis *m_yBars = nullptr;
};

// The entry point the program looks up by name when the picture is first opened.
extern "C" QF_VERLAUF_EXPORT QDialog *qf_MakeVerlauf(const VerlaufData &data, QWidget *owner);
