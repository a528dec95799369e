#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

#include <atomic>

namespace QAN
{

// One directory text shared by every path in that directory. Entries are
// made by the path dictionary on first use and live until the program ends,
// so a path may keep a bare pointer to one.
class MapEntry
{
public:
    MapEntry() = default;
    MapEntry(const MapEntry&) = delete;
    MapEntry& operator=(const MapEntry&) = delete;

    const String8& getContent() const { return m_content; }
    s32 getRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Copies and releases of paths change the count on any thread without the
    // dictionary lock; the count only informs (entries are never freed), so
    // relaxed order is enough.
    void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void release() { m_refCount.fetch_sub(1, std::memory_order_relaxed); }

    // The directory text exactly as normalised, ending with '/'.
    String8 m_content;
    // Number of live paths that point here; 0 at creation.
    std::atomic<s32> m_refCount{0};
    // Next entry whose text hashes to the same value: two directories that
    // collide must still name two different places.
    MapEntry* m_next = nullptr;
};

} // namespace QAN
