#pragma once

#include <stdexcept>
#include <string>

// The one error type of the program: every operation that "fails" throws it,
// and the handlers catch it where an operation stops, skips a step or reports.
class VbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs one step of an operation that passes over a failing step and goes on with the next.
template <typename Step>
void SkipOnError(Step &&step)
{
    try {
        step();
    } catch (const VbError &) {
    }
}
