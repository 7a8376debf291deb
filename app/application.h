#pragma once

class QApplication;

// German locale and Qt's German texts, the program's names and style; shared by
// the program and the tests so both see the same behaviour.
void InitApplication(QApplication &app);
