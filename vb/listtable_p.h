#pragma once

// Part of the list's private row store, included by vb/listview.cpp alone: its
// types keep internal linkage there, as they had in one file, so that the
// compiler inlines the row loops as freely as before.

#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/rowjudgement.h"
#include "vb/threadfan.h"

#include "listcolours_p.h"
#include "listrows_p.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <utility>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void outOfBounds()
{
    throw VbError("index out of bounds");
}

void checkCell(int j)
{
    if (j < 0 || j > 6)
        outOfBounds();
}

using CellTexts = std::array<QString, kCells>;

// Rows, their texts and colours: what a list and a batch have in common.
struct RowTable
{
    RowStore rows;
    std::vector<QByteArray> buffers;
    // Beside each buffer: what its rows were judged against (null when nothing).
    std::vector<std::shared_ptr<const RowJudgement>> judgements;
    std::vector<CellTexts> owned;
    QStringList textKeys;
    ColourTable colours;

    QByteArrayView cellBytes(const Row &r, int j) const
    {
        const QByteArray &b = buffers[r.buffer];
        return QByteArrayView(b.constData() + r.base + r.cell[2 * j], r.cell[2 * j + 1]);
    }

    QString text(const Row &r, int j) const
    {
        if (r.buffer == kOwned)
            return owned[r.base][size_t(j)];
        const QByteArrayView v = cellBytes(r, j);
        return Decode1252(v);
    }

    QString key(const Row &r) const
    {
        const qint64 k = r.key();
        return k < kTextKey ? QStringLiteral("qf") + QString::number(k) : textKeys.at(k - kTextKey);
    }

    // Gives the row its texts in the side table, so that any text can be set.
    void own(Row &r)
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

    // Gives the system back the pages of a large table that is about to go,
    // on a few threads at once: freeing a hundred megabytes a page at a time
    // takes a single thread about ten milliseconds, and closing the window or
    // the program waits for it. Only memory the table alone holds is given
    // back; the table must not be read afterwards, only destroyed.
    void releasePagesBeforeDestruction() const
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

    // Cell j of a buffer row becomes the bytes at [start, start + length) of the
    // row's buffer; false when the cells would no longer fit one window.
    static bool placeCell(Row &r, int j, qsizetype start, qsizetype length)
    {
        if (length == 0) {
            r.cell[2 * j] = r.cell[2 * j + 1] = 0;
            return true;
        }
        // The usual case: the cell lies within the row's window as it is.
        if (start >= qsizetype(r.base) && start + length <= qsizetype(r.base) + 255) {
            bool windowUsed = false;
            for (int i = 0; i < kCells && !windowUsed; ++i)
                windowUsed = i != j && r.cell[2 * i + 1] != 0;
            if (windowUsed || start == qsizetype(r.base)) {
                r.cell[2 * j] = quint8(start - qsizetype(r.base));
                r.cell[2 * j + 1] = quint8(length);
                return true;
            }
        }
        qsizetype lo = start, hi = start + length;
        for (int i = 0; i < kCells; ++i) {
            if (i == j || r.cell[2 * i + 1] == 0)
                continue;
            lo = std::min<qsizetype>(lo, qsizetype(r.base) + r.cell[2 * i]);
            hi = std::max<qsizetype>(hi, qsizetype(r.base) + r.cell[2 * i] + r.cell[2 * i + 1]);
        }
        if (hi - lo > 255 || lo > std::numeric_limits<quint32>::max())
            return false;
        if (lo != qsizetype(r.base)) {
            for (int i = 0; i < kCells; ++i) {
                if (i != j && r.cell[2 * i + 1] != 0)
                    r.cell[2 * i] = quint8(qsizetype(r.base) + r.cell[2 * i] - lo);
            }
            r.base = quint32(lo);
        }
        r.cell[2 * j] = quint8(start - lo);
        r.cell[2 * j + 1] = quint8(length);
        return true;
    }
};

} // namespace
