#pragma once

// Holds a thread until the test lets it go; no clock involved.

#include <condition_variable>
#include <mutex>

namespace QfTest {

struct Gate
{
    std::mutex m;
    std::condition_variable cv;
    bool open = false;

    void wait()
    {
        std::unique_lock lock(m);
        cv.wait(lock, [this] { return open; });
    }
    void release()
    {
        {
            const std::lock_guard lock(m);
            open = true;
        }
        cv.notify_all();
    }
};

} // namespace QfTest
