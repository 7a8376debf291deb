#pragma once

// The pieces of the import run that tests reach directly.

#include <QString>

#include <functional>

class frmDaten;

// The question asked when an import starts with no period open.
extern const QString ImportQuestionText;
// The general import failure's message.
extern const QString ImportFailureText;
// An import refused, the open period kept as it was: for want of memory, and
// for want of room in the period's list for another import's rows.
extern const QString ImportMemoryText;
extern const QString ImportTooManyText;

// Runs one display step of an import. A step that fails is repaired (each
// bar's value brought back to its maximum when it lies above it) and passed
// over, so the next display step runs.
void RunDisplayStep(frmDaten &daten, const std::function<void()> &step);
