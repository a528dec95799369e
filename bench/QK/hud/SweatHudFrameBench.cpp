// One frame of the workout HUD as a share of a 60 Hz frame (16.67 ms): four
// effort counters and the workout timer, with four dancers in game whose
// remotes swing between rest and a hard shake (each counter follows its
// remote's effort on its gauge tape and writes its name and calories) and the
// timer writing its time; every text is set every frame, as in the game.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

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

class SweatHud
{
public:
    SweatHud()
    {
        m_savedConfig = Singletons::get()->m_Config;
        m_savedEvents = Singletons::get()->m_EventManager;
        Singletons::get()->m_Config = &m_config;
        Singletons::get()->m_EventManager = &m_engineEvents;
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Sweat;
        m_game = std::make_unique<QK_GameManager>();
        QK_SweatManager::create();
        for (u32 id = 0; id < 4; ++id)
        {
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
            m_game->getPlayerById(QK_PlayerId(id))->m_state = QK_Player::PLAYER_INGAME;
        }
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
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        QK_SweatManager::destroy();
        m_game.reset();
        QK_GameModulesManager::destroy();
        Singletons::get()->m_Config = m_savedConfig;
        Singletons::get()->m_EventManager = m_savedEvents;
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
    Actor* newActor()
    {
        m_actors.push_back(std::make_unique<Actor>());
        m_actors.back()->registerInIdServer();
        return m_actors.back().get();
    }
    template <typename T>
    T* add(Actor* actor)
    {
        auto* component = new (MemoryId::mId_GameplayTemplate) T();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return component;
    }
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

    qkbench::BenchWorld m_world{4096};
    XMLConfig m_config;
    EventManager m_engineEvents;
    XMLConfig* m_savedConfig = nullptr;
    EventManager* m_savedEvents = nullptr;
    SweatBenchRemotes m_remotes;
    std::unique_ptr<QK_GameManager> m_game;
    std::vector<std::unique_ptr<Actor>> m_actors;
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
