#pragma once

// The picture of the period: the minutes counted per day, their running sum
// against the allowance, the even pace from nothing to the allowance, and
// today. A modal dialog of the main window, opened from the list's menu; built
// into a library of its own (see period/verlaufdata.h).

#include "period/verlaufdata.h"

#include <QDialog>

// What the library gives out: the dialog, its summary and the entry point the
// program resolves. The rest stays inside.
#ifdef QF_VERLAUF_BUILD
#  define QF_VERLAUF_EXPORT Q_DECL_EXPORT
#else
#  define QF_VERLAUF_EXPORT Q_DECL_IMPORT
#endif

class QChart;
class QChartView;
class QLabel;
class QPushButton;

// The summary under the picture, also the picture's accessible description.
QF_VERLAUF_EXPORT QString VerlaufSummary(const VerlaufData &data);

class QF_VERLAUF_EXPORT frmVerlauf : public QDialog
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

// The entry point the program looks up by name when the picture is first opened.
extern "C" QF_VERLAUF_EXPORT QDialog *qf_MakeVerlauf(const VerlaufData &data, QWidget *owner);
