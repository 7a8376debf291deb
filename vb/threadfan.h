#pragma once

// Work shared among several threads: the calling thread and helpers started
// for this work alone, gone when it ends. A thread the system refuses is not
// started, and its share falls to the threads that run, the caller among them.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Up to threads - 1 helpers, each calling work() once, started at construction.
// With startTogether none begins before the last has started: starting a
// thread changes the process's memory map, which holds up the first writes of
// threads already working to their fresh pages, and those in turn the next
// thread's start. Room for the helpers is taken first: without it the fan
// fails (std::bad_alloc) before any helper starts.
class ThreadFan
{
public:
    ThreadFan(int threads, std::function<void()> work, bool startTogether = false);
    // Waits for the helpers still running; what left them is dropped.
    ~ThreadFan();
    ThreadFan(const ThreadFan &) = delete;
    ThreadFan &operator=(const ThreadFan &) = delete;

    // The helpers that started.
    int HelperCount() const { return int(m_helpers.size()); }
    // Tests: helpers beyond this many are refused, as the system refuses
    // them (-1: as many as the system gives).
    static void SetHelperLimitForTesting(int helpers);
    // Waits for every helper, then rethrows what left the first of them that
    // failed, if any.
    void Join();

private:
    void joinAll();

    std::function<void()> m_work;
    std::vector<std::thread> m_helpers;
    std::vector<std::exception_ptr> m_failures;
    // Opened once every helper is started (making a thread changes the
    // process's memory map, which holds up the threads already working). A
    // mutex and a condition rather than std::atomic::wait, which in the
    // libstdc++ of mingw-w64 can miss a notification that comes between its
    // look at the value and its wait, and then never wakes.
    std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    bool m_gate = false;
};

// f(part) for every part 0..parts - 1, each once, on up to `threads` threads
// with the caller among them, each thread taking the next part in turn. All
// parts run even when one fails; then what left the first failing part is
// rethrown here, once every thread has ended. Like the fan, fails before any
// part when there is no room for the helpers.
void RunOnThreads(int threads, int parts, const std::function<void(int part)> &f);
