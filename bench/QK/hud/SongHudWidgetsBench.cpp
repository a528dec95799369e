// One frame of the song HUD's player widgets as a share of a 60 Hz frame
// (16.67 ms): four player panels, the race gauge with its four beacons, the
// beat pulse and the gold-move component, with four dancers in game whose
// scores climb every frame and who are each rated once a second (a panel
// plays its rating and, past each threshold, its stars).

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/Timeline/MoveClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

#include "common/BenchTiming.h"
#include "HudBenchPlayers.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr f32 kFrame = 1.0f / 60.0f;

class HudWidgets : public qkbench::HudBenchPlayers
{
public:
    HudWidgets() : HudBenchPlayers(EGameModule_GP_Classic)
    {
        QK_HUDManager::create();
        QK_TimelineManager::create();
        QK_MoveInterface::create();
        for (u32 id = 0; id < 4; ++id)
        {
            auto* panel = add<QK_UIWidgetGroupHUD_Player>(newActor());
            panel->m_playerId = QK_PlayerId(id);
            m_groups.push_back(panel);
        }
        m_raceline = add<QK_UIWidgetGroupHUD_Raceline>(newActor());
        static const char* const flags[] = {"Player01", "Player02", "Player03", "Player04"};
        for (const char* flag : flags)
        {
            Actor* beacon = newActor();
            QK_UIWidgetElementSpawnInfo info;
            info.m_UIElementActor = beacon;
            info.m_ref = beacon->getRef();
            info.m_flag = flag;
            m_raceline->linkElement(info);
        }
        m_groups.push_back(m_raceline);
        m_groups.push_back(add<QK_BeatPulseComponent>(newActor()));
        m_gold = add<QK_GoldMoveComponent>(newActor());
        for (QK_UIWidgetGroup* group : m_groups)
            group->onBecomeActive();
        m_gold->onBecomeActive();
    }
    ~HudWidgets()
    {
        m_gold->onBecomeInactive();
        clearActors();
        QK_MoveInterface::destroy();
        QK_TimelineManager::destroy();
        QK_HUDManager::destroy();
    }

    void frame()
    {
        ++m_frame;
        for (u32 id = 0; id < 4; ++id)
        {
            QK_Player& player = *m_game->getPlayerById(QK_PlayerId(id));
            // Each dancer climbs the gauge at his own pace, and starts again.
            player.m_songScore += 0.0004f * f32(id + 1);
            if (player.m_songScore > 1.0f)
                player.m_songScore = 0.0f;
            // A rating a second for each, a quarter second apart.
            if ((m_frame + 15 * id) % 60 == 0)
                rate(QK_PlayerId(id), f32((m_frame / 60 + id) % 4) * 0.3f);
        }
        for (QK_UIWidgetGroup* group : m_groups)
            group->Update(kFrame);
        m_gold->Update(kFrame);
    }
    f32 gaugeShown() const { return m_raceline->m_backgroundShown; }

private:
    void rate(QK_PlayerId who, f32 score)
    {
        MoveClip clip;
        QK_MoveFeedback feedback;
        feedback.m_moveClip = &clip;
        feedback.m_playerId = who;
        feedback.m_feedback = score;
        QK_EventMoveFeedback event(&feedback);
        QK_MoveInterface::get()->broadcastEvent(&event);
    }

    std::vector<QK_UIWidgetGroup*> m_groups;
    QK_UIWidgetGroupHUD_Raceline* m_raceline = nullptr;
    QK_GoldMoveComponent* m_gold = nullptr;
    u32 m_frame = 0;
};

void BM_SongHudWidgetsFrame(benchmark::State& state)
{
    HudWidgets hud;
    // A second of play first: every panel and the gauge are set up.
    for (int i = 0; i < 60; ++i)
        hud.frame();
    const double seconds = qkbench::timed(state, [&] { hud.frame(); });
    state.counters["gauge_shown"] = hud.gaugeShown();
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_SongHudWidgetsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
