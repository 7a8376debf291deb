#pragma once

// The pieces of the import run that tests reach directly.

#include <QString>

#include <functional>

class frmDaten;

// The question asked when an import starts with no period open.
extern const QString ImportQuestionText;
// The general import failure's message.
extern const QString ImportFailureText;

// Runs one display step of an import. A step that fails is repaired (each
// bar's value brought back to its maximum when it lies above it) and passed
// over, so the next display step runs.
void RunDisplayStep(frmDaten &daten, const std::function<void()> &step);
