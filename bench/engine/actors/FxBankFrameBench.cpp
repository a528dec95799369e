// An actor's FX bank with 250 live endless effects. One frame of the bank
// (its inputs, each instance placed on the actor, its box grown, its
// generator stepped) against stepping the same number of generators straight;
// and resolving the bank's handles against finding the same keys in an
// std::unordered_map. The ratios print.

#include "common/BenchTiming.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

using namespace QAN;

// Used for the instance cap, the number of plays and the count ready() expects, so these three
// cannot drift apart.
constexpr u32 kInstances = 250;
constexpr f32 kFrame = 1.0f / 60.0f;

// Written by BM_GeneratorsStepped and read by BM_BankFrame. Benchmarks run by default in the order
// they are registered, so the baseline has to stay above its reader; while this is 0.0, as when a
// filter leaves the baseline out, no ratio prints.
double s_directSeconds = 0.0;
// The same arrangement for the lookups: BM_UnorderedMapLookup writes it and BM_BankHandleLookup
// reads it.
double s_mapSeconds = 0.0;

// An endless effect of a few particles.
FxDescriptor_Template* endlessDescriptor(const char* name)
{
    auto* d = new (MemoryId::mId_Serialization) FxDescriptor_Template();
    d->m_name = StringID(name);
    d->m_gen.m_params.setNumberPhase(1);
    d->m_gen.m_params.m_maxParticles = 8;
    // The largest value a u32 holds. BM_BankFrame checks after its run that no effect has ended.
    d->m_gen.m_params.m_emitParticlesCount = 0xFFFFFFFFu;
    d->m_gen.m_params.m_bounding = AABB(Vec2d(-1.0f, -1.0f), Vec2d(1.0f, 1.0f));
    return d;
}

// The engine pieces an actor needs (ids, worlds, a scene), the generator
// pool, and one loaded actor whose bank plays `kInstances` effects.
struct BankFixture
{
    BankFixture()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        ids = std::make_unique<IdServer>(table);
        worlds = std::make_unique<WorldManager>();
        QAN_ParticleGenerator::initPool();
        auto* bankTemplate = new (MemoryId::mId_Serialization) FxBankComponent_Template();
        bankTemplate->m_FxList.push_back(endlessDescriptor("spark"));
        // The cap equals the number of playFx calls below, and ready() confirms that all 250 count
        // as active.
        bankTemplate->m_maxActiveInstance = kInstances;
        actorTemplate = std::make_unique<Actor_Template>();
        actorTemplate->m_components.push_back(bankTemplate);
        actor = new (MemoryId::mId_Serialization) Actor();
        actor->setScene(&scene);
        scene.m_PickableList.push_back(actor);
        // The actor keeps working from a template the fixture owns, so the template is in place
        // before onLoaded and is released only after the actor is deleted.
        actor->setOverrideTemplate(actorTemplate.get(), 0);
        actor->onLoaded(HotReloadType_None);
        bank = actor->GetComponent<FxBankComponent>();
        FxBankComponent::playFxParams params;
        // Without a bank the loop does nothing and handles stays empty, so ready() returns false
        // and the benchmark is skipped rather than calling through null.
        for (u32 i = 0; bank && i < kInstances; ++i)
            handles.push_back(bank->playFx(StringID("spark"), params));
    }
    ~BankFixture()
    {
        // Teardown runs opposite to the constructor: the actor goes while its template, the
        // generator pool, the worlds and the id server still exist, and the thread index is given
        // back last.
        deleteCategory(actor);
        actorTemplate.reset();
        QAN_ParticleGenerator::freePool();
        worlds.reset();
        ids.reset();
        ThreadInfo::unregisterThreadEngineIndex();
    }
    // Each benchmark calls this before touching the bank. A bank that started fewer than 250
    // effects would have less work to do and give a misleading ratio.
    bool ready() const
    {
        return bank && bank->getActiveInstanceCount() == kInstances && handles.size() == kInstances;
    }

    std::unique_ptr<IdServer> ids;
    std::unique_ptr<WorldManager> worlds;
    Scene scene;
    std::unique_ptr<Actor_Template> actorTemplate;
    Actor* actor = nullptr;
    // Not owned: it is a component of the actor and must not be used once the actor is deleted.
    FxBankComponent* bank = nullptr;
    // What playFx returned, in call order. Both lookup benchmarks walk this vector, so they
    // resolve the same keys in the same order.
    std::vector<u32> handles;
};

void BM_GeneratorsStepped(benchmark::State& state)
{
    BankFixture fixture;
    if (!fixture.ready())
    {
        state.SkipWithError("the bank did not start its effects");
        return;
    }
    // The bank's own generators, stepped by hand as a caller without a bank
    // would; the bank itself is not updated here.
    std::vector<QAN_ParticleGenerator*> generators;
    // Handles are resolved before the timing starts, so the baseline holds only the update calls
    // and no lookup cost.
    for (u32 handle : fixture.handles)
        generators.push_back(fixture.bank->getParticleGenerator(handle));
    s_directSeconds = qkbench::timed(state, [&] {
        for (QAN_ParticleGenerator* gen : generators)
            gen->update(kFrame, 0);
        // Makes the compiler assume memory is read here, so it cannot drop the generators' writes
        // as unused.
        benchmark::ClobberMemory();
    });
}
BENCHMARK(BM_GeneratorsStepped);

void BM_BankFrame(benchmark::State& state)
{
    // A fresh fixture, so the effects start anew instead of carrying on from the steps the
    // baseline made.
    BankFixture fixture;
    if (!fixture.ready())
    {
        state.SkipWithError("the bank did not start its effects");
        return;
    }
    const double seconds = qkbench::timed(state, [&] {
        fixture.bank->Update(kFrame);
        benchmark::ClobberMemory();
    });
    // Checked after the timing so it costs nothing in the measurement. An effect that ended part
    // way would make later frames cheaper, so that case reports an error and prints no ratio.
    if (fixture.bank->getActiveInstanceCount() != kInstances)
        state.SkipWithError("an endless effect ended");
    else if (s_directSeconds > 0.0)
        std::printf("bank frame of %u live effects: %.2fx stepping their generators straight\n", kInstances,
                    seconds / s_directSeconds);
}
BENCHMARK(BM_BankFrame);

void BM_UnorderedMapLookup(benchmark::State& state)
{
    BankFixture fixture;
    if (!fixture.ready())
    {
        state.SkipWithError("the bank did not start its effects");
        return;
    }
    // Filled from the bank itself, so both lookups lead from the same handle to the same
    // generator.
    std::unordered_map<u32, QAN_ParticleGenerator*> byHandle;
    for (u32 handle : fixture.handles)
        byHandle[handle] = fixture.bank->getParticleGenerator(handle);
    s_mapSeconds = qkbench::timed(state, [&] {
        // The iterator is dereferenced without a test against end() because every handle was
        // inserted above. DoNotOptimize keeps the otherwise unused result alive.
        for (u32 handle : fixture.handles)
            benchmark::DoNotOptimize(byHandle.find(handle)->second);
    });
}
BENCHMARK(BM_UnorderedMapLookup);

void BM_BankHandleLookup(benchmark::State& state)
{
    BankFixture fixture;
    if (!fixture.ready())
    {
        state.SkipWithError("the bank did not start its effects");
        return;
    }
    const double seconds = qkbench::timed(state, [&] {
        for (u32 handle : fixture.handles)
            benchmark::DoNotOptimize(fixture.bank->getParticleGenerator(handle));
    });
    // Below 1 the bank is the faster one: 1 microsecond against the map's 2 prints 0.50x.
    if (s_mapSeconds > 0.0)
        std::printf("resolving %u bank handles: %.2fx finding them in an unordered_map\n", kInstances,
                    seconds / s_mapSeconds);
}
BENCHMARK(BM_BankHandleLookup);

} // namespace
