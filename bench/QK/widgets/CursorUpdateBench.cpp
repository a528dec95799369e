// What the menus' cursors cost a frame: the cursor handler's update with all
// seven player slots shown, each moving its arrow to its player's pointer
// and telling a page of 40 menu widgets where it is (the widgets entering
// and leaving their hovered state as the pointers sweep them), printed as a
// ratio to the 16.67 ms frame.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "common/BenchTiming.h"

#include "../../../tests/QK/flow/CursorTestSupport.h"

#include <cmath>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kWidgets = 40;
constexpr f64 kFrameSeconds = 1.0 / 60.0;

class BenchScreen : public GFXAdapter
{
public:
    BenchScreen()
    {
        m_screenWidth = 640;
        m_screenHeight = 456;
    }
    const char* getRenderName() override { return "bench"; }
};

// Seven connected remotes whose pointers sweep the screen, each on its own
// circle.
class SweepingPointers : public InputAdapter
{
public:
    SweepingPointers()
    {
        initialize();
        for (u32 pad = 0; pad < PLAYER_ID_COUNT; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return PLAYER_ID_COUNT; }
    void getPointer(u32 pad, Vec3d& out) override
    {
        const f32 turn = f32(m_step) * 0.05f + f32(pad) * 0.9f;
        out = Vec3d(0.8f * std::cos(turn), 0.8f * std::sin(turn), 1.5f);
    }
    u32 m_step = 0;
};

void MenuCursors_UpdateSevenSlots40Widgets(benchmark::State& state)
{
    BenchScreen screen;
    SweepingPointers pads;
    QK_GameModulesManager::create();
    QK_UIInputManager::create();
    QK_UIInputManager::getptr()->init();
    {
        QK_GameManager game;
        for (s32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
            game.connectPlayer(QK_Player(QK_PlayerId(slot), COACH_0, u32(slot), false));
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();

        // A page of 40 widgets on an 8 x 5 grid covering the screen.
        Actor* pageActor = new (MemoryId::mId_UI) Actor();
        auto* page = new (MemoryId::mId_UI) QK_UIPage();
        pageActor->AddComponent(page, 0);
        std::vector<QK_UIWidgetGroupMenu*> widgets;
        for (u32 i = 0; i < kWidgets; ++i)
        {
            auto* w = new (MemoryId::mId_UI) QK_UIWidgetGroupMenu();
            w->m_collisionBox.setSize(Vec2d(f32(i % 8u) * 80.0f + 40.0f, f32(i / 8u) * 91.0f + 45.0f), 70.0f, 80.0f);
            w->setCursorActivation(CursorAllPlayers);
            w->onActorLoaded(HotReloadType_None);
            page->registerWidget(w);
            widgets.push_back(w);
        }
        modules->registerPage(pageActor);

        CursorTestSupport::CursorActor cursors = CursorTestSupport::makeCursorActor(true);
        cursors.m_handler->Update(0.0f);
        modules->enableAllCursors(1);
        u32 shown = 0;
        for (s32 slot = 0; slot < PLAYER_ID_COUNT; ++slot)
            shown += modules->isCursorEnabled(QK_PlayerId(slot)) ? 1u : 0u;

        const f64 seconds = qkbench::timed(state, [&] {
            cursors.m_handler->updateCursors();
            ++pads.m_step;
        });
        state.counters["slots_shown"] = f64(shown);
        state.counters["frame_ratio"] = seconds / kFrameSeconds;

        modules->unregisterPage(pageActor);
        CursorTestSupport::destroyCursorActor(cursors);
        for (QK_UIWidgetGroupMenu* w : widgets)
        {
            page->unregisterWidget(w);
            deleteCategory(w);
        }
        deleteCategory(pageActor);
    }
    QK_UIInputManager::destroy();
    QK_GameModulesManager::destroy();
}

} // namespace

BENCHMARK(MenuCursors_UpdateSevenSlots40Widgets);
