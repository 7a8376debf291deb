#pragma once

// Call lists dropped on a window, handed to the main window's ImportFiles.

class QWidget;
class frmMain;

// Local files dropped on target are handed to main.ImportFiles; anything
// else dropped (text, web addresses) is refused.
void AcceptFileDrops(QWidget *target, frmMain &main);
