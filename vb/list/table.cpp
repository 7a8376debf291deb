#include "table_p.h"

#include "vb/error.h"
#include "vb/threadfan.h"

#include <QThread>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace listdetail {

void outOfBounds()
{
    throw VbError("index out of bounds");
}

void RowTable::own(Row &r)
{
    if (r.buffer == kOwned)
        return;
    CellTexts texts;
    for (int j = 0; j < kCells; ++j)
        texts[size_t(j)] = text(r, j);
    owned.push_back(std::move(texts));
    r.base = quint32(owned.size() - 1);
    r.buffer = kOwned;
    std::memset(r.cell, 0, sizeof r.cell);
}

void RowTable::releasePagesBeforeDestruction() const
{
#ifdef Q_OS_LINUX
    std::vector<std::pair<quintptr, quintptr>> ranges; // whole pages, begin and end
    size_t bytes = 0;
    const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const auto add = [&](const void *p, size_t size) {
        const quintptr begin = (quintptr(p) + page - 1) & ~(page - 1);
        const quintptr end = (quintptr(p) + size) & ~(page - 1);
        if (end > begin) {
            ranges.emplace_back(begin, end);
            bytes += end - begin;
        }
    };
    rows.forEachChunkMemory(add);
    for (const QByteArray &b : buffers) {
        if (b.isDetached() && b.size() >= (qsizetype(64) << 10)) // a shared buffer lives on elsewhere
            add(b.constData(), size_t(b.size()));
    }
    constexpr size_t kWorthIt = size_t(16) << 20;
    if (bytes < kWorthIt)
        return;
    // Ranges that meet are given back in one call (the chunks of a block of
    // rows): each call makes every core the program ran on drop its view of
    // the pages.
    std::sort(ranges.begin(), ranges.end());
    size_t merged = 0;
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first == ranges[merged].second)
            ranges[merged].second = ranges[i].second;
        else
            ranges[++merged] = ranges[i];
    }
    ranges.resize(merged + 1);
    // Four threads give back as much as more do: beyond, they wait for each
    // other in the system.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    const auto work = [&](int i) {
        ::madvise(reinterpret_cast<void *>(ranges[size_t(i)].first), ranges[size_t(i)].second - ranges[size_t(i)].first,
                  MADV_DONTNEED);
    };
    try {
        RunOnThreads(threads, int(ranges.size()), work);
    } catch (const std::bad_alloc &) {
        // No room for the threads: this one gives every range back.
        for (int i = 0; i < int(ranges.size()); ++i)
            work(i);
    }
#endif
}

} // namespace listdetail
