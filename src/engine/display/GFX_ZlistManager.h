#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/display/GFX_Zlist.h"

namespace QAN
{

class AFXPostProcess;
class GFXPrimitive;
class ObjectRef;
class View;

// The lists of one view: the main list, the 3D list, the render-target list,
// the after-effects and the 32 layers of 2D drawing.
struct ZListViewNode
{
    static constexpr u32 Layer2DCount = 32;

    // Empties all 36 lists; their storage stays.
    void reset();

    GFX_Zlist<GFXPrimitive> m_renderZlist;
    GFX_Zlist<GFXPrimitive> m_render3Dlist;
    GFX_Zlist<GFXPrimitive> m_renderZlistRTarget;
    GFX_Zlist<AFXPostProcess> m_afterFxZlist;
    GFX_Zlist<GFXPrimitive> m_render2D[Layer2DCount];
};

// Owns the z-list nodes of the views; a view keeps its node's index.
class GFX_ZlistManager
{
public:
    static constexpr u32 InvalidId = 0xFFFFFFFFu;

    GFX_ZlistManager() = default;
    ~GFX_ZlistManager();
    GFX_ZlistManager(const GFX_ZlistManager&) = delete;
    GFX_ZlistManager& operator=(const GFX_ZlistManager&) = delete;

    // A new node; its id is its index, never reused until destroyAll.
    u32 createZListView();
    void destroyAll();
    // Empties every list of a node; an unknown id does nothing.
    void resetAll(u32 id);

    // Null for an unknown id.
    ZListViewNode* getNodeAt(u32 id);
    u32 getZListCount() const { return m_zListViewNode.size(); }

    // 2D layer of a depth: truncated toward zero, then kept to 0..31.
    static u32 layerFromDepth(f32 depth);

    vector<ZListViewNode*> m_zListViewNode;
};

// What each addable list holds.
template <int List>
struct ZListItem;
template <>
struct ZListItem<0>
{
    using type = GFXPrimitive;
};
template <>
struct ZListItem<3>
{
    using type = AFXPostProcess;
};
template <>
struct ZListItem<4>
{
    using type = GFXPrimitive;
};

// Adds to a view's list for this frame: 0 the main list, 3 the after-effects,
// 4 the 2D layer chosen by the depth. A view without a node is skipped; the
// object reference is not used. The item must live until the frame is drawn.
template <int List>
void AddPrimitiveInZList(const View& view, typename ZListItem<List>::type* item, f32 depth, const ObjectRef& ref);
template <int List>
void AddPrimitiveInZList(const vector<View*>& views, typename ZListItem<List>::type* item, f32 depth,
                         const ObjectRef& ref);

template <>
void AddPrimitiveInZList<0>(const View&, GFXPrimitive*, f32, const ObjectRef&);
template <>
void AddPrimitiveInZList<3>(const View&, AFXPostProcess*, f32, const ObjectRef&);
template <>
void AddPrimitiveInZList<4>(const View&, GFXPrimitive*, f32, const ObjectRef&);
template <>
void AddPrimitiveInZList<0>(const vector<View*>&, GFXPrimitive*, f32, const ObjectRef&);
template <>
void AddPrimitiveInZList<3>(const vector<View*>&, AFXPostProcess*, f32, const ObjectRef&);
template <>
void AddPrimitiveInZList<4>(const vector<View*>&, GFXPrimitive*, f32, const ObjectRef&);

} // namespace QAN
