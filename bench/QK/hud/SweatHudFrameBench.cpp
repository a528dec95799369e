// One frame of the workout HUD as a share of a 60 Hz frame (16.67 ms): four
// effort counters and the workout timer, with four dancers in game whose
// remotes swing between rest and a hard shake (each counter follows its
// remote's effort on its gauge tape and writes its name and calories) and the
// timer writing its time; every text is set every frame, as in the game.

#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include "common/BenchTiming.h"
#include "HudBenchPlayers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr f32 kSweatFrame = 1.0f / 60.0f;

// Four remotes held at the accelerations the bench gives them (in g).
class SweatBenchRemotes : public InputAdapter
{
public:
    SweatBenchRemotes() : m_previous(InputAdapter::getptr())
    {
        become_singleton();
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    ~SweatBenchRemotes() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    u32 getMaxPadCount() override { return 4; }
    void getPadAcc(u32 pad, Vec3d& acc) override { acc = pad < 4 ? m_acc[pad] : Vec3d(0.0f, 0.0f, 0.0f); }
    Vec3d m_acc[4] = {Vec3d(0.0f, -1.0f, 0.0f), Vec3d(0.0f, -1.0f, 0.0f), Vec3d(0.0f, -1.0f, 0.0f),
                      Vec3d(0.0f, -1.0f, 0.0f)};

private:
    InputAdapter* m_previous;
};

class SweatHud : public qkbench::HudBenchPlayers
{
public:
    SweatHud() : HudBenchPlayers(EGameModule_GP_Sweat)
    {
        QK_SweatManager::create();
        for (u32 id = 0; id < 4; ++id)
        {
            Actor* actor = newActor();
            add<TapeCase_Component>(actor);
            auto* counter = add<QK_UIWidgetGroupHUD_SweatCounter>(actor);
            counter->m_playerID = QK_PlayerId(id);
            link(*counter, "player_name");
            link(*counter, "sweat_counter");
            m_groups.push_back(counter);
            m_counters.push_back(counter);
        }
        auto* timer = add<QK_UIWidgetGroupHUD_SweatTimer>(newActor());
        link(*timer, "timer");
        m_groups.push_back(timer);
        for (QK_UIWidgetGroup* group : m_groups)
            group->onBecomeActive();
    }
    ~SweatHud()
    {
        clearActors();
        QK_SweatManager::destroy();
    }

    void frame()
    {
        ++m_frame;
        // Each remote shakes hard for half a second and rests for as long, a
        // quarter of a cycle after the one before.
        for (u32 pad = 0; pad < 4; ++pad)
            m_remotes.m_acc[pad] = ((m_frame + 15 * pad) / 30) % 2 ? Vec3d(0.0f, -3.0f, 0.1f) : Vec3d(0.0f, -1.0f, 0.0f);
        for (QK_UIWidgetGroup* group : m_groups)
            group->Update(kSweatFrame);
    }
    f32 energyShown() const
    {
        f32 sum = 0.0f;
        for (const QK_UIWidgetGroupHUD_SweatCounter* counter : m_counters)
            sum += counter->m_currentEnergy;
        return sum;
    }

private:
    void link(QK_UIWidgetGroup& group, const char* flag)
    {
        Actor* text = newActor();
        add<UITextBox>(text);
        QK_UIWidgetElementSpawnInfo info;
        info.m_UIElementActor = text;
        info.m_ref = text->getRef();
        info.m_flag = flag;
        group.linkElement(info);
    }

    SweatBenchRemotes m_remotes;
    std::vector<QK_UIWidgetGroup*> m_groups;
    std::vector<QK_UIWidgetGroupHUD_SweatCounter*> m_counters;
    u32 m_frame = 0;
};

void BM_SweatHudFrame(benchmark::State& state)
{
    SweatHud hud;
    // A second of the workout first: every gauge has moved.
    for (int i = 0; i < 60; ++i)
        hud.frame();
    const double seconds = qkbench::timed(state, [&] { hud.frame(); });
    state.counters["energy_shown"] = hud.energyShown();
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_SweatHudFrame)->Unit(benchmark::kMicrosecond);

} // namespace
