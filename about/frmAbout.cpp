#include "frmAbout.h"

#include "frmMain.h"

frmAbout::frmAbout(frmMain &main, QWidget *owner)
    : QDialog(owner)
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Info über quotafon total"));
    Form_Load();
}

void frmAbout::Form_Load()
{
}
