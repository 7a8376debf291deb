#include "vb/optionbutton.h"

#include <QMouseEvent>

VbOptionButton::VbOptionButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    connect(this, &QAbstractButton::clicked, this, &VbOptionButton::Click);
}

void VbOptionButton::SetValue(bool v)
{
    if (v) {
        setChecked(true);
        emit Click();
        return;
    }
    // Qt refuses to clear the selected button of a group; leave the group empty.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

void VbOptionButton::mousePressEvent(QMouseEvent *e)
{
    emit MouseDown(e->button());
    QRadioButton::mousePressEvent(e);
}
