#pragma once

// The options state, held by the options window's controls, and the allowance,
// loaded from the settings store and saved to it.

class frmMain;
class frmOptions;

// Store to options state and allowance, and back; frmMain::LoadSettings and
// frmMain::SaveSettings run these on its options window. The options window's
// own Load calls LoadOptionsState on itself while it is still being created.
// The save is one write of the whole state, the removal of the old list included.
void LoadOptionsState(frmMain &main, frmOptions &options);
void SaveOptionsState(frmMain &main, frmOptions &options);
