/*
 * Starts helper threads that each run the same work once, and joins them before the fan is gone.
 * RunOnThreads also runs that work in the caller, with a shared counter handing out part numbers
 * until none are left. Exceptions are kept in one slot per helper or part and rethrown after the
 * joins, lowest index first.
 */
#include "vb/threadfan.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace {
std::atomic<int> g_helperLimit{-1};
} // namespace

void ThreadFan::SetHelperLimitForTesting(int helpers)
{
    g_helperLimit = helpers;
}

ThreadFan::ThreadFan(int threads, std::function<void()> work, bool startTogether)
    : m_work(std::move(work))
{
    const int helpers = std::max(0, threads - 1);
    if (helpers == 0)
        return;
    m_helpers.reserve(size_t(helpers));
    // Sized before any thread starts, so each helper writes its own slot without a lock.
    m_failures.resize(size_t(helpers));
    if (!startTogether)
        m_gate = true;
    const int limit = g_helperLimit.load();
    for (int i = 0; i < helpers; ++i) {
        if (limit >= 0 && i >= limit)
            break;
        try {
            m_helpers.emplace_back([this, i] {
                {
                    std::unique_lock lock(m_gateMutex);
                    m_gateOpened.wait(lock, [this] { return m_gate; });
                }
                try {
                    m_work();
                } catch (...) {
                    m_failures[size_t(i)] = std::current_exception();
                }
            });
        } catch (...) { // refused, or no memory for it
            break;
        }
    }
    {
        // Opened even when a start was refused, or the helpers already waiting would never end and
        // the join would hang.
        const std::lock_guard lock(m_gateMutex);
        m_gate = true;
    }
    m_gateOpened.notify_all();
}

ThreadFan::~ThreadFan()
{
    joinAll();
}

void ThreadFan::joinAll()
{
    for (std::thread &t : m_helpers) {
        // False after Join, so the destructor's pass finds nothing left to wait for.
        if (t.joinable())
            t.join();
    }
}

void ThreadFan::Join()
{
    joinAll();
    for (std::exception_ptr &e : m_failures) {
        if (e)
            std::rethrow_exception(std::exchange(e, nullptr));
    }
}

void RunOnThreads(int threads, int parts, const std::function<void(int part)> &f)
{
    if (parts <= 0)
        return;
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    std::atomic<int> next{0};
    const auto take = [&] {
        for (int i = next++; i < parts; i = next++) {
            try {
                f(i);
            } catch (...) {
                failures[size_t(i)] = std::current_exception();
            }
        }
    };
    {
        // Eight threads for three parts make two helpers; the caller is the third.
        ThreadFan fan(std::min(threads, parts), take);
        take();
        fan.Join();
    }
    for (const std::exception_ptr &e : failures) {
        if (e)
            std::rethrow_exception(e);
    }
}
