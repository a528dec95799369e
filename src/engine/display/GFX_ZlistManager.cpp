/*
 * Gives each view its own set of draw lists and routes items into them. A view holds just an
 * index, and every single-view add looks the node up through the adapter's manager, so an index
 * without a node, or no adapter at all, drops the item quietly. The lists store bare pointers and
 * keep growing until resetAll empties them, so a node must be reset between frames or the previous
 * items stay listed.
 */
#include "engine/display/GFX_ZlistManager.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/AfterFx/AFXPostProcess.h"
#include "engine/display/Primitives/GFXPrimitive.h"
#include "engine/display/View.h"

namespace QAN
{

void ZListViewNode::reset()
{
    m_renderZlist.reset();
    m_render3Dlist.reset();
    m_renderZlistRTarget.reset();
    m_afterFxZlist.reset();
    for (GFX_Zlist<GFXPrimitive>& layer : m_render2D)
        layer.reset();
}

GFX_ZlistManager::~GFX_ZlistManager()
{
    destroyAll();
}

u32 GFX_ZlistManager::createZListView()
{
    ZListViewNode* node = new (MemoryId::mId_GfxAdapter) ZListViewNode;
    m_zListViewNode.push_back(node);
    // Taken after the push, so the first node gets id 0.
    return m_zListViewNode.size() - 1;
}

void GFX_ZlistManager::destroyAll()
{
    // The nodes were allocated under a memory category, so they are released with deleteCategory
    // and not plain delete.
    for (ZListViewNode* node : m_zListViewNode)
        deleteCategory(node);
    // Ids start again from 0 after this; one kept from before would name another node or none.
    m_zListViewNode.clear();
}

void GFX_ZlistManager::resetAll(u32 id)
{
    if (ZListViewNode* node = getNodeAt(id))
        node->reset();
}

ZListViewNode* GFX_ZlistManager::getNodeAt(u32 id)
{
    return id < m_zListViewNode.size() ? m_zListViewNode[id] : nullptr;
}

// The negated test below also catches NaN, which goes to layer 0 with the negatives. 0.9 gives 0,
// 5.7 gives 5, and both 31.0 and 1e20 give 31.
u32 GFX_ZlistManager::layerFromDepth(f32 depth)
{
    // Compared as floats first: a depth beyond the int range must not be
    // converted.
    if (!(depth >= 1.0f))
        return 0;
    if (depth >= f32(ZListViewNode::Layer2DCount - 1))
        return ZListViewNode::Layer2DCount - 1;
    return u32(depth);
}

namespace ZlistAdd
{
ZListViewNode* nodeOf(const View& view)
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    return gfx ? gfx->m_ZlistManager.getNodeAt(view.m_ZlistID) : nullptr;
}
} // namespace ZlistAdd

template <>
void AddPrimitiveInZList<0>(const View& view, GFXPrimitive* prim, f32 depth, const ObjectRef&)
{
    // The filter is read at this moment: bits set on the primitive later do not reach the list's
    // combined mask.
    if (ZListViewNode* node = ZlistAdd::nodeOf(view))
        node->m_renderZlist.add(prim, depth, prim ? prim->m_filterFlag : 0);
}

template <>
void AddPrimitiveInZList<3>(const View& view, AFXPostProcess* fx, f32 depth, const ObjectRef&)
{
    // After-effects carry no pass filter, so this list's mask stays 0.
    if (ZListViewNode* node = ZlistAdd::nodeOf(view))
        node->m_afterFxZlist.add(fx, depth, 0);
}

template <>
void AddPrimitiveInZList<4>(const View& view, GFXPrimitive* prim, f32 depth, const ObjectRef&)
{
    // The depth picks the layer and is also stored: 5.2 and 5.7 share layer 5 and can still be
    // sorted within it.
    if (ZListViewNode* node = ZlistAdd::nodeOf(view))
        node->m_render2D[GFX_ZlistManager::layerFromDepth(depth)].add(prim, depth, prim ? prim->m_filterFlag : 0);
}

template <>
void AddPrimitiveInZList<0>(const vector<View*>& views, GFXPrimitive* prim, f32 depth, const ObjectRef& ref)
{
    for (const View* view : views)
        if (view)
            AddPrimitiveInZList<0>(*view, prim, depth, ref);
}

template <>
void AddPrimitiveInZList<3>(const vector<View*>& views, AFXPostProcess* fx, f32 depth, const ObjectRef& ref)
{
    for (const View* view : views)
        if (view)
            AddPrimitiveInZList<3>(*view, fx, depth, ref);
}

template <>
void AddPrimitiveInZList<4>(const vector<View*>& views, GFXPrimitive* prim, f32 depth, const ObjectRef& ref)
{
    for (const View* view : views)
        if (view)
            AddPrimitiveInZList<4>(*view, prim, depth, ref);
}

} // namespace QAN
