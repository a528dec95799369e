#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

// One entry of a z-list: an item owned elsewhere and the depth it was added at.
template <class T>
struct ZList_Node
{
    T* m_primitive = nullptr;
    f32 m_depth = 0.0f;
    // Position in the list when added: breaks ties between equal depths.
    u32 m_order = 0;
};

// A frame's list of items of one view. Storage is reserved once and kept
// across resets, so filling a list costs no allocation in a steady frame.
template <class T>
class GFX_Zlist
{
public:
    static constexpr u32 ReservedNodes = 1024;

    GFX_Zlist() { m_zListBufferNode.reserve(ReservedNodes); }

    void add(T* item, f32 depth, u32 passFlag)
    {
        m_zListBufferNode.push_back(ZList_Node<T>{item, depth, u32(m_zListBufferNode.size())});
        m_passFlag |= passFlag;
    }
    void reset()
    {
        m_zListBufferNode.clear();
        m_passFlag = 0;
    }
    // Ascending depth; equal depths keep the order they were added in. Item
    // addresses would also give one order, but a different one for each
    // allocator, so a frame would then depend on where its items were placed.
    void sort();

    u32 getNumberEntry() const { return m_zListBufferNode.size(); }
    ZList_Node<T>& getNodeAt(u32 index) { return m_zListBufferNode[index]; }
    const ZList_Node<T>& getNodeAt(u32 index) const { return m_zListBufferNode[index]; }
    u32 getPassFlag() const { return m_passFlag; }
    u32 getReserved() const { return m_zListBufferNode.capacity(); }

    vector<ZList_Node<T>> m_zListBufferNode;
    // OR of the pass filters of everything added since the last reset.
    u32 m_passFlag = 0;
};

} // namespace QAN
