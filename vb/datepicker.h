#pragma once

#include <QDate>
#include <QDateEdit>

// Whole dates from 01.01.1601 to 31.12.9999 with a drop-down calendar.
// SetValue refuses a date before MinDate; Change is raised by the user's changes only.
//
// Typing: a day or month that the picker completes by itself moves on to the
// next part, and a separator typed right after that is taken as that move, so
// "15.10.2004", "1.10.2004" and "15102004" all give the date typed. ",", "/",
// "-" and the space separate as "." does (the keypad's decimal key gives ","
// on a German keyboard). A two-digit year counts as typed when the user leaves
// the picker or presses Enter or another key than a digit, and is read as the
// program reads two-digit years elsewhere. A day that the month shown has not
// ("30" in February) is kept until a month that has it is typed. The earliest
// date holds for the date typed, not for the parts on the way to it; a date
// typed before it is refused. F4 and Alt+Down open the calendar.
class VbDatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit VbDatePicker(QWidget *parent = nullptr);
    QDate Value() const { return date(); }
    void SetValue(const QDate &d);
    QDate MinDate() const { return m_minDate; }
    void SetMinDate(const QDate &d);

    // Opens the drop-down calendar, as a click on the picker's arrow does.
    void ShowCalendar();

    void stepBy(int steps) override;

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString partText(int part) const;
    bool partWhollySelected(int part) const;
    void takeTypedDay(int day);
    void restoreTypedDay();
    void takeTwoDigitYear(const QString &yy);
    void beginTyping();
    void endTyping();
    void dropTyping();

    bool m_settingFromCode = false;
    QDate m_minDate{1601, 1, 1};
    // A date is being typed: the earliest date waits for its end.
    bool m_typing = false;
    QDate m_valueBeforeTyping;
    // The last key typed a digit that completed its part and moved on to the next.
    bool m_movedOnByItself = false;
    // The digits typed into the day and into the year since each was entered.
    QString m_dayDigits;
    QString m_yearDigits;
    // A day typed that the month shown has not, kept until a month that has it is typed.
    int m_typedDay = 0;
};
