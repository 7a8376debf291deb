#include "settings/frmAddIgnore.h"

#include "settings/frmOptions.h"
#include "vb/error.h"
#include "vb/modal.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

const QString frmAddIgnore::ComplaintText = QStringLiteral("Bitte nur Ziffern eingeben!");

frmAddIgnore::frmAddIgnore(frmOptions &options)
    // A title but no title-bar buttons: the dialog is left by its own buttons.
    : QDialog(&options, FixedDialogFlags(TitleButtons::None))
    , m_options(options)
{
    setWindowTitle(QStringLiteral("Nummer hinzufügen"));
    setFont(options.font());

    Label1 = new QLabel(QStringLiteral("Bitte geben Sie den Beginn der zu ignorierenden Nummer ein:"), this);
    txtAddIgnore = new QLineEdit(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Abbrechen"), this);

    PlaceTwips(Label1, 120, 120, 3375, 495);
    PlaceTwips(txtAddIgnore, 120, 600, 3375, 340);
    PlaceTwips(cmdOK, 3720, 120, 1215, 375);
    PlaceTwips(cmdCancel, 3720, 600, 1215, 375);

    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setBuddy(txtAddIgnore);
    txtAddIgnore->setToolTip(QStringLiteral(
        "Alle Nummern, die wie die hier eingegebene beginnen, werden in Zukunft bei der Auswertung ignoriert."));
    cmdOK->setDefault(true);

    setTabOrder(txtAddIgnore, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    // The client area stands at a fixed place on the options window's screen.
    QRect client = TwipsRect(2760, 3750, 5085, 1110);
    if (const QScreen *screen = options.screen())
        client.translate(screen->geometry().topLeft());
    setFixedSize(client.size());
    setGeometry(client);

    m_complaintTimer = new QTimer(this);
    m_complaintTimer->setSingleShot(true);
    m_complaintTimer->setInterval(500);
    connect(m_complaintTimer, &QTimer::timeout, this, &frmAddIgnore::clearComplaint);

    connect(cmdOK, &QPushButton::clicked, this, &frmAddIgnore::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAddIgnore::cmdCancel_Click);
}

void frmAddIgnore::cmdOK_Click()
{
    const QString text = txtAddIgnore->text();
    if (TrimText(text).isEmpty()) {
        close();
        return;
    }
    try {
        // The number itself is not used: the conversion only tests the text.
        TextToDouble(text);
        m_options.lstIgnore->addItem(text);
    } catch (const VbError &) {
        complain();
        return;
    }
    close();
}

void frmAddIgnore::cmdCancel_Click()
{
    close();
}

void frmAddIgnore::reject()
{
    cmdCancel_Click();
}

void frmAddIgnore::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    m_complaintTimer->stop();
    event->accept();
}

void frmAddIgnore::complain()
{
    // The complaint stands in the box for half a second; the dialog keeps
    // taking input meanwhile, and a new complaint starts the half second anew.
    txtAddIgnore->setText(ComplaintText);
    txtAddIgnore->setSelection(0, int(ComplaintText.size()));
    txtAddIgnore->setFocus();
    m_complaintTimer->start();
}

void frmAddIgnore::clearComplaint()
{
    if (m_closed)
        return;
    txtAddIgnore->clear();
}
