#include "frmMain.h"

void frmMain::LoadSettings()
{
}

void frmMain::SaveSettings()
{
}
