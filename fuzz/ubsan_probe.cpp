// Undefined behaviour on purpose, for the sanitizer builds: a run must stop on
// it with a failure, or a report of UndefinedBehaviorSanitizer would pass
// unnoticed. Built as a fuzz target (any input starting with '!') and, with
// QF_PROBE_MAIN, as a program that takes that input at once.

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    volatile int big = INT_MAX;
    volatile int sum = 0; // kept, so that no optimiser drops the overflow
    if (size > 0 && data[0] == '!')
        sum = big + int(data[0]); // a signed overflow
    return sum == 1 ? 1 : 0;
}

#ifdef QF_PROBE_MAIN
int main()
{
    const uint8_t input[] = {'!'};
    LLVMFuzzerTestOneInput(input, sizeof input);
    return 0;
}
#endif
