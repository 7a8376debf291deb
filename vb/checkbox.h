#pragma once

#include <QCheckBox>

// A check box whose value is 0 (unchecked), 1 (checked) or 2 (greyed). A click
// of the user toggles between 0 and 1. Click is raised whenever the value
// changes: by a click, the keyboard, an assistive technology's toggle action
// or code; setting the value it already has raises nothing.
class VbCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit VbCheckBox(const QString &text, QWidget *parent = nullptr);
    int Value() const;
    void SetValue(int v);

signals:
    void Click();

protected:
    void nextCheckState() override;
};
