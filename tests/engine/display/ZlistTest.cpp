/*
 * Checks the depth-sorted draw lists that views fill each frame. The first two tests work on the
 * layer function and on a bare list. The last follows the whole path: a view gets a node from the
 * manager, primitives go through AddPrimitiveInZList into the node's main or 2D lists, and pass
 * flags gather until a reset. The view and node state persists from step to step there, so the
 * expected counts depend on the order of the steps.
 */
#include "core/object/ObjectRef.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/View.h"
#include "tests/engine/display/RecordingGFXAdapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace QAN;
using DisplayTest::RecordingGFXAdapter;
using DisplayTest::RecordingPrimitive;

TEST(Zlist, LayerRouting)
{
    const struct
    {
        // Depth is cut to a whole number and held within 0 to 31: 3.7 gives 3, -0.5 gives 0 and
        // 1e30 gives 31.
        f32 depth;
        u32 layer;
    } table[] = {{3.7f, 3}, {-2.0f, 0}, {40.0f, 31}, {31.9f, 31}, {-0.5f, 0}, {0.99f, 0}, {1.0f, 1}, {1e30f, 31}};
    for (const auto& row : table)
        EXPECT_EQ(GFX_ZlistManager::layerFromDepth(row.depth), row.layer) << row.depth;
    // NaN fails every ordered comparison, so a plain clamp can let it through; it has to land in
    // layer 0.
    EXPECT_EQ(GFX_ZlistManager::layerFromDepth(std::nanf("")), 0u);
}

TEST(Zlist, SortByDepthThenOrderAdded)
{
    // Equal depths keep the order they were added in, whichever of the two
    // items lies at the higher address.
    RecordingPrimitive prims[4] = {{"a", 4}, {"b", 4}, {"c", 4}, {"d", 4}};
    GFX_Zlist<GFXPrimitive> list;
    list.add(&prims[2], 2.0f, 4);
    list.add(&prims[1], 1.0f, 4);
    list.add(&prims[0], 2.0f, 4);
    list.add(&prims[3], std::nanf(""), 4);
    list.add(&prims[2], -1.0f, 4);
    list.add(&prims[1], 2.0f, 4);
    // The second pass sorts a list that is already in order, which must not disturb equal depths.
    for (int frame = 0; frame < 2; ++frame)
    {
        list.sort();
        // Depths -1 and 1 come first, then the three entries at 2 as added (prims 2, 0, 1), and
        // NaN goes last.
        const GFXPrimitive* expected[] = {&prims[2], &prims[1], &prims[2], &prims[0], &prims[1], &prims[3]};
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(list.getNodeAt(i).m_primitive, expected[i]) << "entry " << i;
    }
}

TEST(Zlist, NodesPassFlagsAndReset)
{
    RecordingGFXAdapter gfx;
    View* view = View::createView("v", 0, 1);
    view->setZlistID(gfx.m_ZlistManager.createZListView());
    ZListViewNode* node = gfx.m_ZlistManager.getNodeAt(view->m_ZlistID);
    ASSERT_NE(node, nullptr);
    EXPECT_GE(node->m_renderZlist.getReserved(), 1024u);
    EXPECT_GE(node->m_render2D[31].getReserved(), 1024u);

    RecordingPrimitive regular("r", 4), fluid("f", 0x200);
    AddPrimitiveInZList<0>(*view, &regular, 1.0f, ObjectRef());
    EXPECT_EQ(node->m_renderZlist.getPassFlag(), 4u);
    AddPrimitiveInZList<0>(*view, &fluid, 1.0f, ObjectRef());
    // The list's flag is the union of its entries' flags: 4 | 0x200 is 0x204.
    EXPECT_EQ(node->m_renderZlist.getPassFlag(), 0x204u);
    AddPrimitiveInZList<4>(*view, &fluid, 3.7f, ObjectRef());
    EXPECT_EQ(node->m_render2D[3].getPassFlag(), 0x200u);

    // Growing past the reservation keeps every entry.
    for (u32 i = 0; i < 1100; ++i)
        AddPrimitiveInZList<0>(*view, &regular, f32(i), ObjectRef());
    // The two entries from above plus 1100 new ones.
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 1102u);

    gfx.m_ZlistManager.resetAll(view->m_ZlistID);
    gfx.m_ZlistManager.resetAll(GFX_ZlistManager::InvalidId);
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 0u);
    EXPECT_EQ(node->m_renderZlist.getPassFlag(), 0u);
    EXPECT_EQ(node->m_render2D[3].getNumberEntry(), 0u);
    // A reset drops entries and flags but keeps the grown storage.
    EXPECT_GE(node->m_renderZlist.getReserved(), 1102u);

    // A view without a node, alone or in a list, changes nothing.
    View* loose = View::createView("loose", 0, 0);
    vector<View*> views;
    views.push_back(loose);
    views.push_back(view);
    AddPrimitiveInZList<0>(*loose, &regular, 1.0f, ObjectRef());
    AddPrimitiveInZList<0>(views, &regular, 1.0f, ObjectRef());
    // Of the three adds, just the one for the view with a node counts.
    EXPECT_EQ(node->m_renderZlist.getNumberEntry(), 1u);

    EXPECT_EQ(gfx.m_ZlistManager.createZListView(), 1u);
    gfx.m_ZlistManager.destroyAll();
    EXPECT_EQ(gfx.m_ZlistManager.getZListCount(), 0u);
    EXPECT_EQ(gfx.m_ZlistManager.getNodeAt(0), nullptr);
    View::deleteAll();
    // deleteAll has removed the views, so the static pointer is cleared for later tests.
    View::m_currentView = nullptr;
}

} // namespace
