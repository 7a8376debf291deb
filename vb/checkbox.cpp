#include "vb/checkbox.h"

VbCheckBox::VbCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    // Every change of the value, whoever makes it, runs the same step once.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    connect(this, &QCheckBox::checkStateChanged, this, &VbCheckBox::Click);
#else
    connect(this, &QCheckBox::stateChanged, this, &VbCheckBox::Click);
#endif
}

int VbCheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

void VbCheckBox::SetValue(int v)
{
    if (v == Value())
        return;
    setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void VbCheckBox::nextCheckState()
{
    // A user's click only ever toggles between unchecked and checked.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
