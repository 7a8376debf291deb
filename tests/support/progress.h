#pragma once

// The progress window of long work, shown at once and answered by the test
// while this lives; the program's own delay, and no answer, come back with it,
// also when a failed check leaves the test early.

#include "vb/backgroundwork.h"

#include <utility>

namespace QfTest {

class ProgressAnswered
{
public:
    explicit ProgressAnswered(BackgroundWindowResponder answer)
    {
        SetBackgroundDelayForTesting(0);
        SetBackgroundWindowResponder(std::move(answer));
    }
    ~ProgressAnswered()
    {
        SetBackgroundWindowResponder({});
        SetBackgroundDelayForTesting(-1);
    }
    ProgressAnswered(const ProgressAnswered &) = delete;
    ProgressAnswered &operator=(const ProgressAnswered &) = delete;
};

} // namespace QfTest
