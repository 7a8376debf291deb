#pragma once

#include <QProgressBar>

// Min, Max and Value are floats, read back exactly as set. Max equal to Min is
// accepted and shows an empty bar; a Value outside Min..Max fails, and so do a Min
// above Max and a Max below Min. A Value left outside a changed range stays as it
// is (the bar shows it clamped), so that code can find it and repair it.
class VbProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit VbProgressBar(QWidget *parent = nullptr);
    float Min() const { return m_min; }
    float Max() const { return m_max; }
    float Value() const { return m_value; }
    void SetMin(float v);
    void SetMax(float v);
    void SetValue(float v);

private:
    void sync();
    float m_min = 0;
    float m_max = 100;
    float m_value = 0;
};
