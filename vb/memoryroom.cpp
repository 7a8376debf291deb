#include "vb/memoryroom.h"

#include <limits>
#include <new>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(Q_OS_UNIX)
#include <sys/mman.h>
#endif

bool MemoryRoom::Take(qint64 bytes)
{
    Release();
    if (bytes <= 0)
        return true;
    if (quint64(bytes) > quint64(std::numeric_limits<size_t>::max() / 2))
        return false;
    const size_t size = size_t(bytes);
#if defined(Q_OS_WIN)
    // Committed, so that it counts against the system's commit limit.
    void *p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p)
        return false;
#elif defined(Q_OS_UNIX)
    // Writable, so that it counts against the address space limit and the
    // system's accounting of memory promised; no page of it is touched.
    void *p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
#else
    void *p = ::operator new(size, std::nothrow);
    if (!p)
        return false;
#endif
    m_memory = p;
    m_size = size;
    return true;
}

void MemoryRoom::Release()
{
    if (!m_memory)
        return;
#if defined(Q_OS_WIN)
    VirtualFree(m_memory, 0, MEM_RELEASE);
#elif defined(Q_OS_UNIX)
    ::munmap(m_memory, m_size);
#else
    ::operator delete(m_memory);
#endif
    m_memory = nullptr;
    m_size = 0;
}

bool HaveRoomFor(qint64 bytes)
{
    MemoryRoom room;
    return room.Take(bytes);
}
