#pragma once

#include <QDate>
#include <QDateEdit>

// Whole dates from 01.01.1601 to 31.12.9999 with a drop-down calendar.
// SetValue refuses a date before MinDate; Change is raised by the user's changes only.
class VbDatePicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit VbDatePicker(QWidget *parent = nullptr);
    QDate Value() const { return date(); }
    void SetValue(const QDate &d);
    QDate MinDate() const { return minimumDate(); }
    void SetMinDate(const QDate &d);

signals:
    void Change();

private:
    bool m_settingFromCode = false;
};
