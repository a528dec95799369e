// One frame of the menu manager with 20 registered input-listening menus of
// one active world, shown and stacked by depth, and four remotes each holding
// a direction (their held actions received, then the manager's update: the
// adoption, display and common-menu steps and the repeat step of every
// pad). The counter gives the frame's cost as a share of a 60 Hz frame
// (16.67 ms).

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/managers/UIMenuManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "gameplay/Components/UI/UIMenuBasic.h"

#include "common/BenchTiming.h"
#include "common/BenchWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int kMenus = 20;
constexpr u32 kPads = 4;

// The actors come from a category new (MemoryId::mId_Gameplay), so the owning unique_ptr must
// release them through deleteCategory rather than its default plain delete.
struct DeleteActor
{
    void operator()(Actor* actor) const { deleteCategory(actor); }
};

class FourRemotes : public InputAdapter
{
public:
    FourRemotes()
    {
        initialize();
        for (u32 pad = 0; pad < kPads; ++pad)
            setPadConnected(pad, true);
    }
    u32 getMaxPadCount() override { return kPads; }
};

class MenuBench
{
public:
    // The order matters: the scene gets its active world before a menu is added, and menus are
    // activated only once all 20 are loaded. The closing update runs outside the timed frames, so
    // the work of the first update is not measured.
    MenuBench()
    {
        m_world.m_bActive = 1;
        m_scene.m_world = &m_world;
        // Depths cycle through 0 to 4, four menus at each: menu0, menu5, menu10 and menu15 share
        // depth 0.
        for (int i = 0; i < kMenus; ++i)
            add(("menu" + std::to_string(i)).c_str(), i % 5);
        for (auto& actor : m_actors)
            actor->onBecomeActive();
        m_menus.update(1.0f / 60.0f);
    }
    // The scene's list holds raw pointers to the actors, so it is emptied before they are
    // destroyed. The actors in turn were given raw template pointers, so the templates go after
    // them.
    ~MenuBench()
    {
        m_scene.m_PickableList.clear();
        m_actors.clear();
        m_templates.clear();
        m_scene.m_world = nullptr;
    }

    void frame()
    {
        static const u32 s_held[kPads] = {UIMenuManager::s_MenuDownHeld, UIMenuManager::s_MenuUpHeld,
                                          UIMenuManager::s_MenuLeftHeld, UIMenuManager::s_MenuRightHeld};
        // The held actions go in before the update, which then has one from each remote to work
        // on: pad 0 down, pad 1 up, pad 2 left, pad 3 right.
        for (u32 pad = 0; pad < kPads; ++pad)
            m_menus.Receive(pad, 1.0f, StringID(s_held[pad]));
        m_menus.update(1.0f / 60.0f);
    }
    u32 stacked() const { return m_menus.getStackCount(); }

private:
    void add(const char* name, int depth)
    {
        auto t = std::make_unique<Actor_Template>();
        t->m_components.push_back(new (MemoryId::mId_Serialization) UIMenuBasic_Template());
        auto* menu = new (MemoryId::mId_Serialization) UIMenuBasic();
        std::unique_ptr<Actor, DeleteActor> actor(new (MemoryId::mId_Gameplay) Actor());
        actor->setUserFriendly(String8(name));
        actor->setLocalInitialPos(Vec3d(0.0f, 0.0f, f32(depth)));
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor.get());
        actor->setOverrideTemplate(t.get(), 0);
        actor->AddComponent(menu, 0);
        actor->onLoaded(HotReloadType_None);
        actor->onFinalizeLoad(0);
        menu->m_openDuration = 10.0f;
        // Moving the unique_ptrs leaves the objects where they are, so the raw pointers handed out
        // above stay valid even when these vectors grow.
        m_templates.push_back(std::move(t));
        m_actors.push_back(std::move(actor));
    }

    // Declared first, so it is built before the other members and destroyed after them.
    qkbench::BenchWorld m_services{4096};
    FourRemotes m_input;
    UIMenuManager m_menus;
    World m_world;
    Scene m_scene;
    std::vector<std::unique_ptr<Actor_Template>> m_templates;
    std::vector<std::unique_ptr<Actor, DeleteActor>> m_actors;
};

void BM_UIMenuManagerFrameShare(benchmark::State& state)
{
    MenuBench bench;
    const double seconds = qkbench::timed(state, [&] { bench.frame(); });
    state.counters["stacked_menus"] = double(bench.stacked());
    // Dividing by the frame's length gives a fraction, not a percentage: 50 microseconds gives
    // 0.003.
    state.counters["share_of_16.67ms_frame"] = seconds / (1.0 / 60.0);
}
BENCHMARK(BM_UIMenuManagerFrameShare)->Unit(benchmark::kMicrosecond);

} // namespace
