#include "vb/datepicker.h"

#include "vb/error.h"
#include "vb/text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace {
const QDate kFirstDate(1601, 1, 1);
const QDate kLastDate(9999, 12, 31);

bool isDigitKey(const QKeyEvent *e)
{
    return e->text().size() == 1 && e->text().at(0).isDigit();
}

// A key typed between two parts of a date; the display's own separator is ".".
bool isSeparatorKey(const QKeyEvent *e)
{
    if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return false;
    const QString t = e->text();
    return t.size() == 1 && QStringLiteral(".,/- ").contains(t.at(0));
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

bool opensCalendar(const QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    return (e->key() == Qt::Key_F4 && mods == Qt::NoModifier)
        || (e->key() == Qt::Key_Down && mods == Qt::AltModifier);
}
} // namespace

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
    if (!d.isValid() || d < m_minDate || d > maximumDate())
        throw VbError("invalid property value");
    dropTyping();
    m_settingFromCode = true;
    setDate(d);
    m_settingFromCode = false;
}

void VbDatePicker::SetMinDate(const QDate &d)
{
    if (!d.isValid() || d < kFirstDate || d > maximumDate())
        throw VbError("invalid property value");
    dropTyping();
    m_minDate = d;
    // A value before the new earliest date moves up to it.
    m_settingFromCode = true;
    setMinimumDate(d);
    m_settingFromCode = false;
}

void VbDatePicker::ShowCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    endTyping();
    // The calendar opens from a press on the arrow: that press, on the arrow's place.
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    const QPointF at = arrow.center();
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QDateEdit::mousePressEvent(&press);
}

void VbDatePicker::keyPressEvent(QKeyEvent *event)
{
    if (isModifierKey(event->key())) {
        // Shift on its own, before the "/" or "-" it shifts, leaves the typing as it was.
        QDateEdit::keyPressEvent(event);
        return;
    }
    const bool digit = isDigitKey(event);
    const bool separator = isSeparatorKey(event);
    const int key = event->key();
    const bool edits = digit || separator || key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool movesWithin = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
    if (edits)
        beginTyping();
    else if (!movesWithin)
        endTyping();
    const bool movedOn = m_movedOnByItself;
    m_movedOnByItself = false;
    if (!digit && !separator)
        m_typedDay = 0;

    const Section section = currentSection();
    // A day digit that moved on because the month shown is too short for any day it
    // begins ("3" in February): the next digit completes the day all the same.
    if (digit && movedOn && section == MonthSection && m_dayDigits.size() == 1) {
        const int day = m_dayDigits.toInt() * 10 + event->text().toInt();
        m_dayDigits.clear();
        if (day <= 31) {
            event->accept();
            takeTypedDay(day);
            return;
        }
    }
    if (!digit || section != DaySection || partWhollySelected(0))
        m_dayDigits.clear();
    if (!digit || section != YearSection || partWhollySelected(2))
        m_yearDigits.clear();

    if (opensCalendar(event)) {
        event->accept();
        ShowCalendar();
        return;
    }
    if (separator) {
        event->accept();
        if (movedOn)
            return; // the part has moved on already
        if (event->text() != QLatin1String(".")) {
            QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, event->modifiers(), QStringLiteral("."),
                          event->isAutoRepeat(), ushort(event->count()));
            QDateEdit::keyPressEvent(&dot);
            return;
        }
    }
    if (digit && section == DaySection) {
        m_typedDay = 0;
        m_dayDigits += event->text();
    } else if (digit && section == YearSection) {
        m_yearDigits += event->text();
    }
    QDateEdit::keyPressEvent(event);
    if (!digit)
        return;
    m_movedOnByItself = currentSection() != section;
    // Two digits refused by the picker: a day that the month shown has not ("30"
    // in February), or a year that no year of four from 1601 on begins with ("04").
    if (m_dayDigits.size() == 2 && partText(0) != m_dayDigits) {
        const int day = m_dayDigits.toInt();
        m_dayDigits.clear();
        if (day >= 1 && day <= 31)
            takeTypedDay(day);
    }
    if (m_yearDigits.size() == 2 && partText(2) != m_yearDigits)
        takeTwoDigitYear(m_yearDigits);
    restoreTypedDay();
}

void VbDatePicker::stepBy(int steps)
{
    // The arrows, the wheel and the context menu step from the date typed, within the range.
    endTyping();
    QDateEdit::stepBy(steps);
}

void VbDatePicker::focusOutEvent(QFocusEvent *event)
{
    endTyping();
    QDateEdit::focusOutEvent(event);
}

void VbDatePicker::mousePressEvent(QMouseEvent *event)
{
    endTyping();
    QDateEdit::mousePressEvent(event);
}

// While a date is typed its parts may pass through dates before the earliest
// one ("05.01." on the way to 05.01.2005 after a start of 15.10.2004): the
// earliest date holds for the date typed, once the typing ends.
void VbDatePicker::beginTyping()
{
    if (m_typing)
        return;
    m_typing = true;
    m_valueBeforeTyping = date();
    if (m_minDate > kFirstDate) {
        m_settingFromCode = true;
        setMinimumDate(kFirstDate);
        m_settingFromCode = false;
    }
}

// The typing ends (Enter, another key, the focus or the mouse elsewhere): a
// two-digit year counts, and a date before the earliest one is refused.
void VbDatePicker::endTyping()
{
    takeTwoDigitYear(partText(2));
    if (m_typing && date() < m_minDate)
        setDate(std::max(m_valueBeforeTyping, m_minDate)); // the user's change, undone: Change is raised
    dropTyping();
}

void VbDatePicker::dropTyping()
{
    m_movedOnByItself = false;
    m_dayDigits.clear();
    m_yearDigits.clear();
    m_typedDay = 0;
    if (!m_typing)
        return;
    m_typing = false;
    m_settingFromCode = true;
    setMinimumDate(m_minDate);
    m_settingFromCode = false;
}

// Part 0 is the day, 1 the month, 2 the year, as the picker shows them now.
QString VbDatePicker::partText(int part) const
{
    const QStringList parts = lineEdit()->text().split(QLatin1Char('.'));
    return parts.size() == 3 ? parts.at(part).trimmed() : QString();
}

bool VbDatePicker::partWhollySelected(int part) const
{
    const QLineEdit *edit = lineEdit();
    const QStringList parts = edit->text().split(QLatin1Char('.'));
    if (parts.size() != 3 || !edit->hasSelectedText())
        return false;
    qsizetype start = 0;
    for (int i = 0; i < part; ++i)
        start += parts.at(i).size() + 1;
    return edit->selectionStart() == start && edit->selectionLength() == parts.at(part).size();
}

// A day typed whole: where the month shown is too short for it, the picker shows the
// month's last day until a month or year that has the day is typed.
void VbDatePicker::takeTypedDay(int day)
{
    const QDate v = date();
    const bool fits = day <= v.daysInMonth();
    const QDate d(v.year(), v.month(), fits ? day : v.daysInMonth());
    if (d < minimumDate() || d > maximumDate())
        return;
    setDate(d);
    m_typedDay = fits ? 0 : day;
    setCurrentSection(MonthSection);
    setSelectedSection(MonthSection);
    m_movedOnByItself = true;
}

void VbDatePicker::restoreTypedDay()
{
    if (m_typedDay == 0)
        return;
    const QDate v = date();
    if (lineEdit()->text() != DateToText(v))
        return; // a part is still being typed
    if (!QDate::isValid(v.year(), v.month(), m_typedDay))
        return;
    const QDate d(v.year(), v.month(), m_typedDay);
    if (d < minimumDate() || d > maximumDate())
        return;
    m_typedDay = 0;
    setDate(d);
}

// The picker's year has four places; "15.10.04" typed is 15.10.2004, not the year 4.
void VbDatePicker::takeTwoDigitYear(const QString &yy)
{
    if (yy.size() != 2)
        return;
    QDate d;
    try {
        d = TextToDate(partText(0) + QLatin1Char('.') + partText(1) + QLatin1Char('.') + yy);
    } catch (const VbError &) {
        return; // no date: the picker keeps what it holds
    }
    if (d < minimumDate() || d > maximumDate())
        return;
    setDate(d);
    restoreTypedDay();
}
