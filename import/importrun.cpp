#include "frmMain.h"

void frmMain::mnuImportTxt_Click()
{
}
