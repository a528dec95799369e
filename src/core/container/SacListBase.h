#pragma once

#include "core/Types.h"

namespace QAN
{

// Type-independent half of the engine's doubly linked list. The list is
// circular through the sentinel m_node, which is also the end position; an
// empty list has both links of m_node pointing at m_node.
class SacListBase
{
public:
    struct ListNodeBase
    {
        ListNodeBase* m_prev;
        ListNodeBase* m_next;
    };

    u32 size() const { return m_size; }
    bool empty() const { return m_size == 0; }

protected:
    SacListBase() { Reset(); }
    ~SacListBase() = default;
    SacListBase(const SacListBase&) = delete;
    SacListBase& operator=(const SacListBase&) = delete;

    void Reset();
    // Links node in front of pos (the sentinel for the back) and counts it.
    void LinkBefore(ListNodeBase* node, ListNodeBase* pos);
    // Takes node out of the ring and uncounts it.
    void Unlink(ListNodeBase* node);
    // Takes over every node of other (which becomes empty); this list must be empty.
    void StealFrom(SacListBase& other);

    ListNodeBase m_node;
    u32 m_size = 0;
};

} // namespace QAN
