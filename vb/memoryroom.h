#pragma once

#include <QtGlobal>

#include <cstddef>

// Memory set aside for a while: asked of the system directly, so that it
// leaves nothing behind in the allocator's pools, and given back when released
// or gone. For memory that Qt takes without a way to survive a refusal: the
// room is made sure of before Qt is asked, and held meanwhile, so that other
// work of the process (a thread started in between) cannot take it first.
class MemoryRoom
{
public:
    MemoryRoom() = default;
    ~MemoryRoom() { Release(); }
    MemoryRoom(const MemoryRoom &) = delete;
    MemoryRoom &operator=(const MemoryRoom &) = delete;

    // False when the system has not that many bytes more for the process now.
    bool Take(qint64 bytes);
    void Release();

private:
    void *m_memory = nullptr;
    size_t m_size = 0;
};

// Whether the process can have that many bytes more at this moment.
bool HaveRoomFor(qint64 bytes);
