#pragma once

#include <QDialog>

class frmMain;

// The About dialog: version, release date, web link and the system-information launcher.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    frmAbout(frmMain &main, QWidget *owner);

private:
    void Form_Load();
    frmMain &m_main;
};
