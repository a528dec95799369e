#pragma once

#include "core/Types.h"
#include "core/memory/Memory.h"

#include <cstddef>

namespace QKTest
{

// Element type that counts its lives, so tests can check that a container
// constructs and destroys exactly as many elements as it holds. It owns a heap
// block, which makes a use after destruction or a double destruction visible
// to AddressSanitizer.
class Tracked
{
public:
    static int s_live;
    static int s_constructed;

    Tracked() : Tracked(0) {}
    Tracked(int value) : m_value(new int(value)) { Born(); } // implicit: tables of ints read naturally
    Tracked(const Tracked& other) : m_value(new int(*other.m_value)) { Born(); }
    Tracked& operator=(const Tracked& other)
    {
        *m_value = *other.m_value;
        return *this;
    }
    ~Tracked()
    {
        delete m_value;
        m_value = nullptr;
        --s_live;
    }

    int value() const { return *m_value; }
    bool operator==(const Tracked& other) const { return *m_value == *other.m_value; }
    bool operator<(const Tracked& other) const { return *m_value < *other.m_value; }

private:
    void Born()
    {
        ++s_live;
        ++s_constructed;
    }
    int* m_value;
};

// Counts the engine allocations and frees made while it lives, passing them
// on to the hooks installed before it.
class AllocCounter
{
public:
    AllocCounter();
    ~AllocCounter();
    AllocCounter(const AllocCounter&) = delete;
    AllocCounter& operator=(const AllocCounter&) = delete;

    static u32 allocs();
    static u32 frees();
    static QAN::MemoryId::QAN_ALLOCATOR_IDS lastCategory();
    // Makes the category hook fail (answer null) while set.
    static void failAllocations(bool fail);

private:
    QAN::Memory::MallocCategoryFunction m_previousMalloc;
    QAN::Memory::FreeFunction m_previousFree;
};

} // namespace QKTest
