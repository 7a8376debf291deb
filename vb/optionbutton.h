#pragma once

#include <QRadioButton>

// An option button of a group. Click is raised when the user selects it (mouse,
// arrow keys, access key, an assistive technology's toggle action; a click even
// when it was selected already) and when code selects it with SetValue(true).
// MouseDown is raised for a press of any mouse button, before a left click
// selects it; other buttons never select it.
class VbOptionButton : public QRadioButton
{
    Q_OBJECT
public:
    explicit VbOptionButton(const QString &text, QWidget *parent = nullptr);
    bool Value() const { return isChecked(); }
    void SetValue(bool v);

signals:
    void Click();
    void MouseDown(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void nextCheckState() override;

private:
    bool m_selectedByClick = false;
};
