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
