#include "frmOptions.h"

#include "frmMain.h"
#include "vbcheckbox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

frmOptions::frmOptions(frmMain &main)
    : QDialog(&main)
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Programmeinstellungen"));
    Frame1 = new QGroupBox(QStringLiteral("Tarifauswahl"), this);
    opt120 = new QRadioButton(QStringLiteral("quotafon &120"), Frame1);
    opt240 = new QRadioButton(QStringLiteral("quotafon &240"), Frame1);
    opt360 = new QRadioButton(QStringLiteral("quotafon &360"), Frame1);
    optBenDef = new QRadioButton(QStringLiteral("quota&fon"), Frame1);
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
    optCom1 = new QRadioButton(QStringLiteral("&COM 1"), Frame3);
    optCom2 = new QRadioButton(QStringLiteral("C&OM 2"), Frame3);
    optCom3 = new QRadioButton(QStringLiteral("CO&M 3"), Frame3);
    optCom4 = new QRadioButton(QStringLiteral("COM &4"), Frame3);
    optCom5 = new QRadioButton(QStringLiteral("COM &5"), Frame3);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("&Abbrechen"), this);
    opt120->setChecked(true);
    optCom1->setChecked(true);
    Form_Load();
}

void frmOptions::Form_Load()
{
    m_main.LoadSettings();
}
