// The flow framework's own cost. BM_ModuleFrame runs one frame of an active
// module of 14 screen nodes, each screen active with 7 running chains of one
// trivial state (98 chains), beside calling those states' process directly:
// the counter ratio_to_direct is the frame's time over the direct calls'.
// BM_ResourcePoll polls a full-load batch whose world holds 3,000 loaded
// objects, beside a plain scan of their ready flags (ratio_to_scan).

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "common/BenchTiming.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 Screens = 14;
constexpr u32 ChainsPerScreen = 7;
constexpr u32 Objects = 3000;

// A state with nothing to do but stay current.
class IdleState : public QK_GSState
{
public:
    EGSState_ReturnValue process(f32 dt) override
    {
        m_elapsed += dt;
        benchmark::DoNotOptimize(m_elapsed);
        return EGSState_ReturnRunning;
    }
    f32 m_elapsed = 0.0f;
};

class BusyScreen : public QK_GameScreen
{
public:
    void setupStateChains() override
    {
        clearStateChains();
        for (u32 i = 0; i < ChainsPerScreen; ++i)
        {
            const String8 name(("Loop" + std::to_string(i)).c_str());
            QK_GSStateChain* chain = addStateChain(name.cStr());
            chain->setStartingStatus(EGSStatus_Active, 1);
            chain->addState(new (MemoryId::mId_GameplayMisc) IdleState());
        }
    }
};

class BusyModule : public QK_GameModule
{
public:
    void setupNodesFlow() override
    {
        initFlowNodes(Screens);
        for (u32 i = 0; i < Screens; ++i)
        {
            BusyScreen* screen = new (MemoryId::mId_GameplayMisc) BusyScreen();
            m_screens.push_back(screen);
            setFlowNode(i, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("screen", this, screen));
        }
    }
    std::vector<BusyScreen*> m_screens;
};

void BM_ModuleFrame(benchmark::State& state)
{
    BusyModule module;
    module.init();
    std::vector<QK_GSState*> states;
    for (BusyScreen* screen : module.m_screens)
    {
        screen->changeStatus(EGSStatus_Active);
        for (u32 c = 0; c < screen->getStatesChainCount(); ++c)
            states.push_back(screen->getStatesChainAt(c)->getCurrentState());
    }
    module.m_status = EGMStatus_Active;
    if (states.size() != Screens * ChainsPerScreen)
    {
        state.SkipWithError("the chains did not start");
        return;
    }
    const double direct = qkbench::secondsOf([&] {
        for (int round = 0; round < 2000; ++round)
            for (QK_GSState* s : states)
                s->process(1.0f / 60.0f);
    }) / 2000.0;
    const double frame = qkbench::timed(state, [&] { module.update(1.0f / 60.0f); });
    if (module.getStatus() != EGMStatus_Active)
        state.SkipWithError("the module fell idle");
    state.counters["chains"] = double(states.size());
    state.counters["direct_ns"] = direct * 1e9;
    state.counters["ratio_to_direct"] = direct > 0.0 ? frame / direct : 0.0;
}
BENCHMARK(BM_ModuleFrame)->Unit(benchmark::kMicrosecond);

void BM_ResourcePoll(benchmark::State& state)
{
    const s32 previousIndex = ThreadInfo::getThreadEngineIndex();
    ThreadInfo::registerThreadEngineIndex(0);
    u32 table[IdServer::ThreadsWithTable] = {8192};
    auto ids = std::make_unique<IdServer>(table);
    auto worlds = std::make_unique<WorldManager>();
    BaseObjectFactory* factory = createBaseObjectFactory();
    {
        World* world = new (MemoryId::mId_Scene) World();
        Scene* root = new (MemoryId::mId_Scene) Scene();
        world->addScene(root);
        for (u32 i = 0; i < Objects; ++i)
        {
            Actor* actor = new (MemoryId::mId_Scene) Actor();
            // Named up front: an unnamed object searches its scene for a free name.
            actor->setUserFriendly(String8(("object" + std::to_string(i)).c_str()));
            actor->setTemplatePath(Path("actors/bench.tpl"));
            actor->setOverrideTemplate(new (MemoryId::mId_Serialization) Actor_Template(), 1);
            root->m_ActorsList.push_back(actor);
        }
        world->onLoaded();
        world->finalizeLoad();

        QK_ScenesBatch batch(View::MASKID_MAIN, 1, world);
        // The first poll asks for every object's resources.
        batch.updateResourceLoadings();
        const vector<Pickable*>& objects = root->m_PickableList;
        const double scan = qkbench::secondsOf([&] {
            for (int round = 0; round < 200; ++round)
            {
                bool ready = true;
                for (const Pickable* p : objects)
                    ready = p->isPhysicalReady() && p->isOnFinalizeLoadedDone() && ready;
                benchmark::DoNotOptimize(ready);
            }
        }) / 200.0;
        bool ready = false;
        const double poll = qkbench::timed(state, [&] { ready = batch.updateResourceLoadings(); });
        if (!ready || objects.size() != Objects)
            state.SkipWithError("the objects are not all ready");
        state.counters["objects"] = double(objects.size());
        state.counters["scan_ns"] = scan * 1e9;
        state.counters["ratio_to_scan"] = scan > 0.0 ? poll / scan : 0.0;
        deleteCategory(world);
    }
    destroyBaseObjectFactory(factory);
    worlds.reset();
    ids.reset();
    if (previousIndex >= 0)
        ThreadInfo::registerThreadEngineIndex(previousIndex);
    else
        ThreadInfo::unregisterThreadEngineIndex();
}
BENCHMARK(BM_ResourcePoll)->Unit(benchmark::kMicrosecond);

} // namespace
