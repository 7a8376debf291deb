#include "settings/frmOptions.h"

#include "app/frmMain.h"
#include "settings/frmAddIgnore.h"
#include "settings/optionsstate.h"
#include "settings/settingsstore.h"
#include "vb/checkbox.h"
#include "vb/error.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/optionbutton.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <initializer_list>

const QString frmOptions::ChangesLaterText = QStringLiteral(
    "Ihre Änderungen werden erst beim nächsten Importvorgang übernommen "
    "(ggf. Abrechnungszeitraum schließen und neu importieren).");

namespace {

// Shared by the check box, its number box and the unit label, so the three explain the setting
// alike.
const QString TooltipShorter = QStringLiteral(
    "Gibt an, dass Gespräche mit Nummern kürzer als X Ziffern ignoriert werden (z.B. wegen Fehlern in PhoneMaster).");

// Frames and labels never take the focus; the others follow one another in the given order.
void setTabChain(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        // A skipped widget does not become previous, so its neighbours are joined directly: from
        // Frame1, opt120, opt240 the only pair made is opt120 to opt240.
        if (w->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

frmOptions::frmOptions(frmMain &main)
    : QDialog(&main, FixedDialogFlags())
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Programmeinstellungen"));
    setFixedSize(Twips(7920), Twips(5235));

    Frame1 = new QGroupBox(QStringLiteral("Tarifauswahl"), this);
    opt120 = new VbOptionButton(QStringLiteral("quotafon &120"), Frame1);
    opt240 = new VbOptionButton(QStringLiteral("quotafon &240"), Frame1);
    opt360 = new VbOptionButton(QStringLiteral("quotafon &360"), Frame1);
    optBenDef = new VbOptionButton(QStringLiteral("quota&fon"), Frame1);
    txtQuotafon = new QLineEdit(Frame1);
    Frame2 = new QGroupBox(QStringLiteral("Beim Import zu ignorierende Gesprächseinträge"), this);
    chkBegin = new VbCheckBox(QStringLiteral("&Beginnend mit"), Frame2);
    lstIgnore = new QListWidget(Frame2);
    cmdAdd = new QPushButton(QStringLiteral("+"), Frame2);
    cmdDel = new QPushButton(QStringLiteral("-"), Frame2);
    chkDoppelt = new VbCheckBox(QStringLiteral("&Doppelte Einträge"), Frame2);
    chkNoEinh = new VbCheckBox(QStringLiteral("&Gespräche mit 0 Einheiten"), Frame2);
    chkOutside = new VbCheckBox(QStringLiteral("G&espräche außerhalb des Abrechnungszeitraumes"), Frame2);
    chkShorter = new VbCheckBox(QStringLiteral("&Telefonnummern kürzer als"), Frame2);
    txtShorter = new QLineEdit(QStringLiteral("0"), Frame2);
    Label1 = new QLabel(QStringLiteral("Ziffern"), Frame2);
    Frame3 = new QGroupBox(QStringLiteral("PhoneMaster"), this);
    Label2 = new QLabel(QStringLiteral("PhoneMaster ist angeschlossen an:"), Frame3);
    optCom1 = new VbOptionButton(QStringLiteral("&COM 1"), Frame3);
    optCom2 = new VbOptionButton(QStringLiteral("C&OM 2"), Frame3);
    optCom3 = new VbOptionButton(QStringLiteral("CO&M 3"), Frame3);
    optCom4 = new VbOptionButton(QStringLiteral("COM &4"), Frame3);
    optCom5 = new VbOptionButton(QStringLiteral("COM &5"), Frame3);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);

    PlaceTwips(Frame1, 120, 120, 4335, 1815);
    PlaceTwips(opt120, 240, 360, 1455, 255);
    PlaceTwips(opt240, 240, 600, 1455, 255);
    PlaceTwips(opt360, 240, 840, 1455, 255);
    PlaceTwips(optBenDef, 240, 1320, 1455, 255);
    PlaceTwips(txtQuotafon, 1100, 1299, 615, 285);
    PlaceTwips(Frame2, 120, 2040, 4335, 3015);
    PlaceTwips(chkBegin, 120, 360, 2655, 375);
    PlaceTwips(lstIgnore, 1560, 460, 2150, 840);
    PlaceTwips(cmdAdd, 3720, 480, 495, 255);
    PlaceTwips(cmdDel, 3720, 720, 495, 255);
    PlaceTwips(chkDoppelt, 120, 1440, 3015, 255);
    PlaceTwips(chkNoEinh, 120, 1800, 2895, 255);
    PlaceTwips(chkOutside, 120, 2160, 4095, 255);
    PlaceTwips(chkShorter, 120, 2520, 2655, 255);
    PlaceTwips(txtShorter, 2400, 2500, 615, 285);
    PlaceTwips(Label1, 3120, 2530, 975, 255);
    PlaceTwips(Frame3, 4680, 2040, 3015, 3015);
    PlaceTwips(Label2, 200, 360, 2775, 255);
    PlaceTwips(optCom1, 645, 870, 1455, 255);
    PlaceTwips(optCom2, 645, 1230, 1455, 255);
    PlaceTwips(optCom3, 645, 1590, 1455, 255);
    PlaceTwips(optCom4, 645, 1950, 1455, 255);
    PlaceTwips(optCom5, 645, 2310, 1455, 255);
    PlaceTwips(cmdOK, 6360, 210, 1335, 375);
    PlaceTwips(cmdCancel, 6360, 720, 1335, 375);
    // A font wider than the one the places were made for moves what follows a caption.
    FitCaption(optBenDef, {txtQuotafon});
    FitCaption(chkShorter, {txtShorter, Label1});
    for (QWidget *caption : std::initializer_list<QWidget *>{opt120, opt240, opt360, chkDoppelt, chkNoEinh, chkOutside,
                                                             Label1, Label2, optCom1, optCom2, optCom3, optCom4,
                                                             optCom5})
        FitCaption(caption);
    // The prefix list begins after its caption; its right edge stays.
    FitCaption(chkBegin);
    const int listLeft = chkBegin->x() + chkBegin->sizeHint().width();
    if (listLeft > lstIgnore->x())
        lstIgnore->setGeometry(listLeft, lstIgnore->y(), lstIgnore->geometry().right() + 1 - listLeft,
                               lstIgnore->height());
    // A frame whose captions reach beyond it widens; what lies right of it
    // moves along, and the dialog grows with them.
    auto beyond = [](QGroupBox *frame) {
        int right = 0;
        for (QWidget *w : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            right = std::max(right, w->geometry().right() + 1);
        return std::max(0, right + Twips(30) - frame->width());
    };
    const int left = std::max(beyond(Frame1), beyond(Frame2));
    for (QGroupBox *frame : {Frame1, Frame2})
        frame->resize(frame->width() + left, frame->height());
    for (QWidget *w : std::initializer_list<QWidget *>{Frame3, cmdOK, cmdCancel})
        w->move(w->x() + left, w->y());
    const int right = beyond(Frame3);
    Frame3->resize(Frame3->width() + right, Frame3->height());
    for (QWidget *w : std::initializer_list<QWidget *>{cmdOK, cmdCancel})
        w->move(w->x() + right, w->y());
    setFixedSize(width() + left + right, height());

    txtShorter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lstIgnore->setSelectionMode(QAbstractItemView::SingleSelection);
    lstIgnore->setToolTip(QStringLiteral(
        "Fügen Sie hier die ersten Ziffern aller Nummern hinzu, die beim Import ignoriert werden sollen."));
    chkDoppelt->setToolTip(QStringLiteral(
        "Gibt an, dass schon importierte Gespräche bei einem nochmaligen Import aus einer Datei eines "
        "überlappenden Zeitraumes ignoriert werden."));
    chkNoEinh->setToolTip(
        QStringLiteral("Gibt an, dass Gespräche mit 0 Einheiten (Gebührenimpulsen) ignoriert werden."));
    chkOutside->setToolTip(QStringLiteral(
        "Gibt an, dass alle Gespräche ignoriert werden, die nicht innerhalb des festgelegten "
        "Abrechnungszeitraumes liegen."));
    chkShorter->setToolTip(TooltipShorter);
    txtShorter->setToolTip(TooltipShorter);
    Label1->setToolTip(TooltipShorter);

    lstIgnore->setAccessibleName(QStringLiteral("Zu ignorierende Nummernanfänge"));
    txtQuotafon->setAccessibleName(QStringLiteral("Eigene Minutenzahl"));
    txtShorter->setAccessibleName(QStringLiteral("Anzahl der Ziffern"));
    cmdAdd->setAccessibleName(QStringLiteral("Nummer hinzufügen"));
    cmdDel->setAccessibleName(QStringLiteral("Nummer entfernen"));

    opt120->setChecked(true);
    optCom1->setChecked(true);
    chkDoppelt->setEnabled(false);
    // The port cannot be chosen yet; it is loaded and saved all the same.
    for (QWidget *w : {static_cast<QWidget *>(Label2), static_cast<QWidget *>(optCom1),
                       static_cast<QWidget *>(optCom2), static_cast<QWidget *>(optCom3),
                       static_cast<QWidget *>(optCom4), static_cast<QWidget *>(optCom5)})
        w->setEnabled(false);
    Frame3->setEnabled(false);
    cmdOK->setDefault(true);

    // The order is the program's own, odd as it is.
    setTabChain({Frame1, opt120, opt240, opt360, optBenDef, txtQuotafon, Frame2, cmdOK, chkBegin, lstIgnore,
                 cmdAdd, cmdDel, chkDoppelt, cmdCancel, chkNoEinh, chkOutside, chkShorter, txtShorter, Label1,
                 Frame3, Label2, optCom3, optCom2, optCom1, optCom4, optCom5});

    connect(opt120, &VbOptionButton::Click, this, &frmOptions::opt120_Click);
    connect(opt240, &VbOptionButton::Click, this, &frmOptions::opt240_Click);
    connect(opt360, &VbOptionButton::Click, this, &frmOptions::opt360_Click);
    connect(optBenDef, &VbOptionButton::MouseDown, this, &frmOptions::optBenDef_MouseDown);
    connect(txtQuotafon, &QLineEdit::textChanged, this, &frmOptions::txtQuotafon_Change);
    connect(chkBegin, &VbCheckBox::Click, this, &frmOptions::chkBegin_Click);
    connect(chkShorter, &VbCheckBox::Click, this, &frmOptions::chkShorter_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmOptions::cmdAdd_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmOptions::cmdDel_Click);
    connect(lstIgnore->model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { ignoreEntriesAdded(first, last); });
    connect(cmdOK, &QPushButton::clicked, this, &frmOptions::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOptions::cmdCancel_Click);

    Form_Load();
}

void frmOptions::Form_Load()
{
    // The window is not yet known to the main window as its options window.
    LoadOptionsState(m_main, *this);
}

void frmOptions::FillIgnoreList(const QStringList &entries)
{
    // The entries the list holds already (the second load of the start, an
    // opening after an OK or a Cancel that left the list alone) stay; the view
    // forgets what emptying the list would end, the selection and the current
    // entry among them.
    bool same = lstIgnore->count() == entries.size();
    for (int row = 0; same && row < entries.size(); ++row)
        same = lstIgnore->item(row)->text() == entries[row];
    if (same) {
        lstIgnore->reset();
        return;
    }
    lstIgnore->clear();
    lstIgnore->setUniformItemSizes(false);
    // Appended at once: the list tells its view once, not once per entry.
    lstIgnore->addItems(entries);
    // Entries that all look alike need not be measured one by one when the
    // list is laid out: a long list then opens at once.
    lstIgnore->setUniformItemSizes(entriesLookAlike(0, entries));
}

// Whether every entry (the rows from `first` on) is one line of the list's
// own font (printable ASCII) that fits the box, so that the view may take each
// entry's size from any one. With an entry wider than the box (the list then
// scrolls sideways as far as it needs), an empty one or one of other
// characters, each entry is measured on its own.
bool frmOptions::entriesLookAlike(int first, const QStringList &entries) const
{
    if (entries.isEmpty())
        return true;
    const QFontMetrics fm(lstIgnore->font());
    int advance[128] = {};
    for (char16_t c = 0x20; c < 0x7f; ++c)
        advance[c] = fm.horizontalAdvance(QChar(c));
    qsizetype widest = -1;
    int widestWidth = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &entry = entries[i];
        if (entry.isEmpty())
            return false;
        int width = 0;
        for (QChar qc : entry) {
            const char16_t c = qc.unicode();
            if (c < 0x20 || c >= 0x7f)
                return false;
            width += advance[c];
        }
        if (width > widestWidth) {
            widestWidth = width;
            widest = i;
        }
    }
    // The widest entry as the view measures it, with room for the kerning of
    // any other and for the vertical scroll bar.
    const int measured = lstIgnore->sizeHintForIndex(lstIgnore->model()->index(first + int(widest), 0)).width();
    const int room = lstIgnore->contentsRect().width() - 2 * lstIgnore->spacing()
                   - lstIgnore->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, lstIgnore);
    return measured + widestWidth / 20 + 2 <= room;
}

void frmOptions::ignoreEntriesAdded(int first, int last)
{
    if (!lstIgnore->uniformItemSizes())
        return;
    QStringList added;
    for (int row = first; row <= last; ++row)
        added << lstIgnore->item(row)->text();
    if (!entriesLookAlike(first, added))
        lstIgnore->setUniformItemSizes(false);
}

// The choice takes effect in the main window immediately, without waiting for OK; the same holds
// for the two methods that follow.
void frmOptions::opt120_Click()
{
    m_main.quotafon = 120;
}

void frmOptions::opt240_Click()
{
    m_main.quotafon = 240;
}

void frmOptions::opt360_Click()
{
    m_main.quotafon = 360;
}

// Which mouse button was pressed makes no difference. The number already standing in the box
// becomes the allowance again, for instance after one of the fixed tariffs had replaced it.
void frmOptions::optBenDef_MouseDown(Qt::MouseButton)
{
    takeCustomNumber();
}

void frmOptions::txtQuotafon_Change()
{
    // Selecting the button first keeps the visible choice in step with the number that is about to
    // be taken.
    optBenDef->SetValue(true);
    takeCustomNumber();
}

// Makes the text of the number box the allowance, or restores the box from the allowance if the
// text does not convert. Because each keystroke is taken, the value to return to is the last text
// that converted: after 4000, one more 0 makes 40000, which is beyond the 16-bit limit of 32767,
// and the box goes back to 4000.
void frmOptions::takeCustomNumber()
{
    try {
        // An empty box is no error, since it is a normal stage while a new number is typed; the
        // allowance keeps its former value meanwhile.
        if (txtQuotafon->text().isEmpty())
            return;
        // A failed conversion leaves by exception before the assignment, so m_main.quotafon still
        // holds the old number for the handler below.
        m_main.quotafon = TextToInt16(txtQuotafon->text());
    } catch (const VbError &) {
        // Putting the allowance back runs the change step once more, which
        // takes it without failing.
        WarningTone();
        txtQuotafon->setText(Int16ToText(m_main.quotafon));
    }
}

// Enables the prefix list and its two buttons together with the check box. Disabling them does not
// remove the entries, which are there again when the box is ticked.
void frmOptions::chkBegin_Click()
{
    const int v = chkBegin->Value();
    // Value 2 is the greyed state, neither on nor off; the controls stay as they were.
    if (v == 2)
        return;
    const bool on = v == 1;
    lstIgnore->setEnabled(on);
    cmdAdd->setEnabled(on);
    cmdDel->setEnabled(on);
}

void frmOptions::chkShorter_Click()
{
    // Here any value but 0 enables the box, so the greyed state counts as on, unlike in
    // chkBegin_Click.
    txtShorter->setEnabled(chkShorter->Value() != 0);
}

// Nothing is read back from the dialog, because it adds the accepted prefix to lstIgnore itself.
void frmOptions::cmdAdd_Click()
{
    // Each opening starts with an empty box; closing discards the dialog.
    QPointer<frmAddIgnore> dlg = new frmAddIgnore(*this);
    ShowModal(dlg, this);
    // The dialog is a child of this window and could be destroyed along with it while it is shown.
    // The QPointer is null in that case, and deleting null does nothing.
    delete dlg.data();
}

void frmOptions::cmdDel_Click()
{
    QListWidgetItem *item = lstIgnore->currentItem();
    // In a Qt list the current item need not be selected, so both are tested; only an entry the
    // user sees marked is removed.
    if (!item || !item->isSelected())
        return;
    // takeItem removes the entry from the list and hands over its ownership, so it has to be
    // deleted here.
    delete lstIgnore->takeItem(lstIgnore->row(item));
    // As after any removal, no entry is selected: a second "-" removes nothing.
    lstIgnore->setCurrentRow(-1);
    lstIgnore->clearSelection();
}

void frmOptions::cmdOK_Click()
{
    if (m_main.flOpen == vbTrue)
        MsgBox(ChangesLaterText, vbInformation, QStringLiteral("Hinweis"), this);
    try {
        // Stopped by the user: the store is as it was, and so is this window.
        if (!m_main.SaveSettings())
            return;
    } catch (const VbError &e) {
        // Hiding now would pretend that the settings were stored. The reason and
        // the place tell the user what to repair.
        QString text = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden.");
        if (const auto *store = dynamic_cast<const SettingsStoreError *>(&e))
            text += QStringLiteral("\n\n") + store->Reason() + QStringLiteral("\n\n") + store->Location();
        MsgBox(text, vbCritical, QStringLiteral("Programmeinstellungen"), this);
        return;
    }
    hide();
}

// Hides the window without saving or putting anything back: the controls and m_main.quotafon keep
// what was changed, and the same values appear at the next opening of this window.
void frmOptions::cmdCancel_Click()
{
    hide();
}

void frmOptions::reject()
{
    // The base class's reject is not called, so Escape takes exactly the path of the button and
    // the window lives on.
    cmdCancel_Click();
}

void frmOptions::closeEvent(QCloseEvent *event)
{
    // The title-bar close discards the window and the options state with it.
    event->accept();
    hide();
    // The main window has to let go of this object before it is deleted, so that the next access
    // makes a new window and does not reach for the old one.
    m_main.ForgetOptions();
    // Deletion waits until control is back in the event loop, because this object is still
    // handling its own close event.
    deleteLater();
}
