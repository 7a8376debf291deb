#include "frmMain.h"

qint16 frmMain::Ignorieren(const QByteArray &)
{
    return vbFalse;
}
