#include "vb/optionbutton.h"

#include <QMouseEvent>

VbOptionButton::VbOptionButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
    // Being selected, in whatever way, runs the step; an assistive technology's
    // toggle action selects without any clicked().
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            emit Click();
    });
    // A click that selected the option has run the step already; a click on the
    // option that was selected before runs it again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_selectedByClick)
            emit Click();
        m_selectedByClick = false;
    });
}

void VbOptionButton::SetValue(bool v)
{
    if (v) {
        if (isChecked())
            emit Click();
        else
            setChecked(true);
        return;
    }
    // Qt refuses to clear the selected button of a group; leave the group empty.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

void VbOptionButton::nextCheckState()
{
    // Only a click that changes the selection comes here, right before its clicked().
    m_selectedByClick = true;
    QRadioButton::nextCheckState();
}

void VbOptionButton::mousePressEvent(QMouseEvent *e)
{
    emit MouseDown(e->button());
    QRadioButton::mousePressEvent(e);
}
