// What a page pays to tell its menu widgets where the cursors are: 64 widgets
// on an 8 x 8 grid, four players whose cursors move over them every pass (so
// the widgets keep changing state, playing their labels and updating their
// players), as a ratio to a plain loop doing only the same box tests.

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/memory/Memory.h"
#include "engine/picking/Pickable.h"
#include "common/BenchTiming.h"

#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kWidgets = 64;
constexpr u32 kPlayers = 4;
constexpr int kPasses = 16;

// Cursor of a player at a pass: walks the grid so a few widgets are entered
// and left every pass.
Vec3d cursorAt(u32 player, int pass)
{
    const u32 cell = (u32(pass) * 3u + player * 17u) % kWidgets;
    return Vec3d(f32(cell % 8u) * 150.0f + 20.0f, f32(cell / 8u) * 90.0f + 10.0f, 0.0f);
}

void MenuWidgets_CursorPass64x4(benchmark::State& state)
{
    std::vector<QK_UIWidgetGroupMenu*> widgets;
    for (u32 i = 0; i < kWidgets; ++i)
    {
        auto* w = new (MemoryId::mId_UI) QK_UIWidgetGroupMenu();
        w->m_collisionBox.setSize(Vec2d(f32(i % 8u) * 150.0f, f32(i / 8u) * 90.0f), 120.0f, 70.0f);
        w->setCursorActivation(CursorAllPlayers);
        w->onActorLoaded(HotReloadType_None);
        widgets.push_back(w);
    }
    const std::vector<UIWidgetCollisionBox> boxes = [&] {
        std::vector<UIWidgetCollisionBox> out;
        for (const QK_UIWidgetGroupMenu* w : widgets)
            out.push_back(w->m_collisionBox);
        return out;
    }();

    const double reference = qkbench::secondsOf([&] {
                                 u32 inside = 0;
                                 for (int pass = 0; pass < kPasses; ++pass)
                                     for (u32 player = 0; player < kPlayers; ++player)
                                     {
                                         const Vec3d pos = cursorAt(player, pass);
                                         for (const UIWidgetCollisionBox& box : boxes)
                                             inside += box.contains(pos) ? 1u : 0u;
                                     }
                                 benchmark::DoNotOptimize(inside);
                             }) /
                             kPasses;
    int pass = 0;
    const double seconds = qkbench::timed(state, [&] {
        for (u32 player = 0; player < kPlayers; ++player)
        {
            const Vec3d pos = cursorAt(player, pass);
            for (QK_UIWidgetGroupMenu* w : widgets)
                w->checkCursorPosition(player, pos);
        }
        ++pass;
    });
    state.counters["box_tests_ns"] = reference * 1e9;
    if (reference > 0.0)
        state.counters["ratio_to_box_tests"] = seconds / reference;
    for (QK_UIWidgetGroupMenu* w : widgets)
        deleteCategory(w);
}

} // namespace

BENCHMARK(MenuWidgets_CursorPass64x4);
