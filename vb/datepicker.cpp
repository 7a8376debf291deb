/*
 * A date edit with a fixed outer range that raises Change only for changes made outside its two
 * setters, which hold a flag while Qt emits dateChanged synchronously.
 */
#include "vb/datepicker.h"

#include "vb/error.h"

namespace {
const QDate kFirstDate(1601, 1, 1);
const QDate kLastDate(9999, 12, 31);
}

VbDatePicker::VbDatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setDateRange(kFirstDate, kLastDate);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingFromCode)
            emit Change();
    });
}

void VbDatePicker::SetValue(const QDate &d)
{
    // Both limits are inclusive; a refused date leaves the value as it was.
    if (!d.isValid() || d < minimumDate() || d > maximumDate())
        throw VbError("invalid property value");
    m_settingFromCode = true;
    setDate(d);
    m_settingFromCode = false;
}

void VbDatePicker::SetMinDate(const QDate &d)
{
    if (!d.isValid() || d < kFirstDate || d > maximumDate())
        throw VbError("invalid property value");
    // A value before the new earliest date moves up to it.
    m_settingFromCode = true;
    // This can itself emit dateChanged, so the flag must already be set.
    setMinimumDate(d);
    m_settingFromCode = false;
}
