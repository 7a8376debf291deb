/*
 * Shows a float between float limits on an integer bar of 1000 steps; each setter checks its
 * argument, stores it and has sync() move the bar.
 */
#include "vb/progressbar.h"

#include "vb/error.h"

namespace {
constexpr int kBarSteps = 1000;
}

VbProgressBar::VbProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, kBarSteps);
    setTextVisible(false);
    QProgressBar::setValue(0);
}

void VbProgressBar::SetMin(float v)
{
    if (!(v <= m_max))
        throw VbError("invalid property value");
    m_min = v;
    sync();
}

void VbProgressBar::SetMax(float v)
{
    if (!(v >= m_min))
        throw VbError("invalid property value");
    m_max = v;
    sync();
}

void VbProgressBar::SetValue(float v)
{
    // The negated test also refuses NaN, which fails both comparisons.
    if (!(v >= m_min && v <= m_max))
        throw VbError("invalid property value");
    m_value = v;
    sync();
}

// Qt gets a fixed range; a value left outside a changed range shows clamped.
void VbProgressBar::sync()
{
    // Limits 50 and 150 with value 75 give 25 / 100 * 1000 = step 250.
    const double span = double(m_max) - double(m_min);
    int step = 0;
    if (span > 0)
        step = qRound(qBound(0.0, (double(m_value) - double(m_min)) / span, 1.0) * kBarSteps);
    QProgressBar::setValue(step);
}
