/*
 * Builds particle generator templates in code, attaches each to an actor through the fixture, and
 * steers the resulting component by events, by Update and by direct writes to its generator.
 * Events travel through the actor's onEvent, so the tests cover the route from the actor to the
 * component as well. Results are read back from the component's pause flag and inputs and from the
 * generator's parameters and particle counts. The final test works without an actor: it cooks a
 * template to bytes, reads it back, and checks that spoilt or shortened data is refused.
 */
#include "ViewStateTestSupport.h"
#include "core/Log.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"
#include "engine/events/EngineEvents.h"
#include "gameplay/Events/GameplayEvents.h"
#include "tests/engine/display/CookedTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ParticleComponentTestSupport
{

using namespace QAN;
using QANTest::ViewStateFixture;

using ParticleGeneratorComponentTest = ViewStateFixture;

ParticleGeneratorComponent_Template* sparks(f32 freq = 0.05f)
{
    auto* t = new (MemoryId::mId_Serialization) ParticleGeneratorComponent_Template();
    ParticleGeneratorParameters& p = t->m_particleGenerator.m_params;
    p.m_maxParticles = 40;
    p.m_freq = freq;
    p.m_bounding = AABB(Vec2d(-1.0f, -1.0f), Vec2d(1.0f, 2.0f));
    p.setNumberPhase(1);
    return t;
}

InputDesc floatInput(const char* name)
{
    InputDesc d;
    d.m_id = StringID(name);
    d.m_type = InputType_F32;
    return d;
}

// The rvalue reference lets a derived event be passed as a temporary without slicing it. The
// temporary lives until the call returns, which covers onEvent.
void send(Actor* actor, Event&& e)
{
    actor->onEvent(&e);
}

EventSetFloatInput setInput(const char* name, f32 value)
{
    EventSetFloatInput e;
    e.m_inputName = StringID(name);
    e.m_inputValue = value;
    return e;
}

EventTrigger trigger(int on)
{
    EventTrigger e;
    e.m_activated = on;
    return e;
}

// Both start settings run through the same checks, since only the pause flag may differ between
// them.
TEST_F(ParticleGeneratorComponentTest, LoadSetsTheEmitterUpFromItsTemplate)
{
    for (int beginStart : {1, 0})
    {
        ParticleGeneratorComponent_Template* t = sparks();
        t->m_beginStart = beginStart;
        t->m_inputList.push_back(floatInput("rate"));
        auto* c = addWith<ParticleGeneratorComponent>("sparks", t, Vec3d(2.0f, 3.0f, 4.0f), Vec2d(2.0f, 1.0f));
        ASSERT_NE(c, nullptr);
        const QAN_ParticleGenerator& gen = c->getParticleGenerator();
        EXPECT_EQ(gen.getTemplate(), &t->m_particleGenerator);
        EXPECT_EQ(gen.m_maxParticlesNeed, 40u);
        EXPECT_FLOAT_EQ(c->m_maxFrequency, 20.0f) << "the inverse of the template's frequency";
        EXPECT_EQ(c->m_isPause, beginStart ? 0 : 1);
        ASSERT_EQ(c->m_inputList.size(), 1u);
        EXPECT_EQ(c->m_inputList[0].f32Value, 0.0f);
        // The emitter's box, scaled and moved with the actor, grew the actor's.
        const AABB& box = c->GetActor()->getAABB();
        // Local x of -1..1, scaled by 2 and moved by 2, gives 0..4. The local top of 2, scaled by
        // 1 and moved by 3, gives 5. The comparisons are inequalities because the actor's box is
        // grown to include this one and may be larger.
        EXPECT_LE(box.getMin().m_x, 0.0f);
        EXPECT_GE(box.getMax().m_x, 4.0f);
        EXPECT_GE(box.getMax().m_y, 5.0f);
        c->onBecomeActive();
        // The depth is the actor's z of 4, and it is checked only after activation.
        EXPECT_FLOAT_EQ(gen.m_params.m_depth, 4.0f);
    }
}

TEST_F(ParticleGeneratorComponentTest, EventsStartPauseAndFeedInputs)
{
    ParticleGeneratorComponent_Template* t = sparks();
    // Starting paused makes the first trigger show a real change of state.
    t->m_beginStart = 0;
    t->m_inputList.push_back(floatInput("rate"));
    t->m_inputList.push_back(floatInput("other"));
    auto* c = addWith<ParticleGeneratorComponent>("sparks", t);
    Actor* actor = c->GetActor();
    send(actor, trigger(1));
    EXPECT_EQ(c->m_isPause, 0);
    send(actor, trigger(0));
    EXPECT_EQ(c->m_isPause, 1);
    // Started again first, so that the pause checked next can only come from the death event and
    // not from the earlier clear trigger.
    send(actor, trigger(1));
    send(actor, EventDie());
    EXPECT_EQ(c->m_isPause, 1) << "death pauses";
    send(actor, setInput("other", 2.5f));
    // A name that matches no input must change nothing. The first input staying at 0 also shows
    // that values are matched by name and not by position.
    send(actor, setInput("nothing", 9.0f));
    EXPECT_EQ(c->m_inputList[0].f32Value, 0.0f);
    EXPECT_EQ(c->m_inputList[1].f32Value, 2.5f);
}

TEST_F(ParticleGeneratorComponentTest, UpdateFollowsTheActorAndItsInputs)
{
    ParticleGeneratorComponent_Template* t = sparks(0.1f);
    auto* c = addWith<ParticleGeneratorComponent>("sparks", t, Vec3d(1.0f, 2.0f, 3.0f));
    QAN_ParticleGenerator& gen = c->getParticleGenerator();
    // A frequency below the template's is raised to it; a higher one stays.
    gen.m_params.m_freq = 0.05f;
    // A zero step still applies the lower limit on the frequency, although it leaves the position
    // alone.
    c->Update(0.0f);
    EXPECT_FLOAT_EQ(gen.m_params.m_freq, 0.1f);
    gen.m_params.m_freq = 0.5f;
    c->Update(0.0f);
    EXPECT_FLOAT_EQ(gen.m_params.m_freq, 0.5f);
    EXPECT_EQ(gen.m_params.m_pos, Vec3d(0.0f, 0.0f, 0.0f)) << "no move without time";
    // The actor has stood at (1, 2, 3) since it was made. The generator takes that position only
    // in the first update with a positive step.
    c->Update(1.0f / 60.0f);
    EXPECT_EQ(gen.m_params.m_pos, Vec3d(1.0f, 2.0f, 3.0f));

    // Inputs: the inverse of the frequency, the emit count, the cap.
    ParticleGeneratorComponent_Template* driven = sparks(0.1f);
    driven->m_inputList.push_back(floatInput("period"));
    driven->m_inputList.push_back(floatInput("count"));
    driven->m_frequencyInput.m_input = StringID("period");
    driven->m_emitCountInput.m_input = StringID("count");
    // One input may drive several values: "count" feeds both the emit count and the cap.
    driven->m_maxParticlesInput.m_input = StringID("count");
    // Counts map 0..100 onto 0..100.
    for (ProceduralInputData* in : {&driven->m_emitCountInput, &driven->m_maxParticlesInput})
    {
        in->m_maxInput = 100.0f;
        in->m_maxVal = 100.0f;
    }
    auto* d = addWith<ParticleGeneratorComponent>("driven", driven);
    send(d->GetActor(), setInput("period", 0.25f));
    send(d->GetActor(), setInput("count", 12.0f));
    d->Update(0.0f);
    // 1 / 0.25 = 4, which is above the template's 0.1 and so is not affected by the lower limit.
    EXPECT_FLOAT_EQ(d->getParticleGenerator().m_params.m_freq, 4.0f);
    EXPECT_EQ(d->getParticleGenerator().m_params.m_emitParticlesCount, 12u);
    EXPECT_EQ(d->getParticleGenerator().m_maxParticulesClamp, 12u);
    // A negative input gives no count rather than a wrapped one; a zero
    // period stops the emission.
    send(d->GetActor(), setInput("count", -5.0f));
    send(d->GetActor(), setInput("period", 0.0f));
    d->Update(0.0f);
    // Converted straight to u32, -5 would become 4294967291, close to an endless emitter.
    EXPECT_EQ(d->getParticleGenerator().m_params.m_emitParticlesCount, 0u);
    // The zero stays, although it is below the template's 0.1: the lower limit does not override a
    // frequency driven by an input.
    EXPECT_EQ(d->getParticleGenerator().m_params.m_freq, 0.0f);
}

// A counted emitter stays alive while it still has particles to generate and is not paused. An
// endless one depends on whether particles are live.
TEST_F(ParticleGeneratorComponentTest, KeepAliveEndsForEndlessOrPausedEmitters)
{
    struct Case
    {
        const char* name;
        // 0xFFFFFFFF marks an endless emitter. With 10 wanted and 4 generated there are 6 to come,
        // which keeps the component alive even with nothing live yet.
        u32 emitCount;
        u32 generated;
        u32 live;
        int pause;
        bool alive;
    };
    const Case cases[] = {
            {"counted, still to emit", 10, 4, 0, 0, true},
            {"counted, all emitted", 10, 10, 0, 0, false},
            {"counted, paused", 10, 4, 0, 1, false},
            {"endless, nothing live", 0xFFFFFFFFu, 100, 0, 0, false},
            {"endless, particles live", 0xFFFFFFFFu, 100, 3, 0, true},
    };
    for (const Case& c : cases)
    {
        auto* comp = addWith<ParticleGeneratorComponent>("sparks", sparks());
        QAN_ParticleGenerator& gen = comp->getParticleGenerator();
        // The state is written directly and no update runs, so keepAlive answers from exactly the
        // values in the row.
        gen.m_params.m_emitParticlesCount = c.emitCount;
        gen.m_totalParticlesGenerated = c.generated;
        gen.m_activeParticlesCount = c.live;
        comp->m_isPause = c.pause;
        EXPECT_EQ(comp->keepAlive(), c.alive) << c.name;
        // The live count was set by hand with no particles behind it, so it is cleared before
        // anything else can act on it.
        gen.m_activeParticlesCount = 0;
    }
}

TEST_F(ParticleGeneratorComponentTest, WaitsForItsTriggerAndStillFramesMoveNothing)
{
    const QANTest::ParticleTexture glow;
    ParticleGeneratorComponent_Template* t = sparks(0.02f);
    t->m_beginStart = 0;
    // Particles need a speed here. Without one, the comparison of positions before and after a
    // still frame would prove little.
    t->m_particleGenerator.m_params.m_velNorm = 5.0f;
    glow.apply(t->m_material);
    auto* c = addWith<ParticleGeneratorComponent>("sparks", t);
    QAN_ParticleGenerator& gen = c->getParticleGenerator();
    // Ten frames last about 0.167 seconds, several times the 0.02 second period, so an emitter
    // that was not paused would have had time to emit.
    for (int i = 0; i < 10; ++i)
        c->Update(1.0f / 60.0f);
    EXPECT_EQ(gen.m_totalParticlesGenerated, 0u) << "paused until triggered";
    send(c->GetActor(), trigger(1));
    for (int i = 0; i < 10; ++i)
        c->Update(1.0f / 60.0f);
    // This must stop the test on failure: with no live particles both position lists would be
    // empty and compare equal.
    ASSERT_GT(gen.m_activeParticlesCount, 0u);

    // A frame without time leaves every particle where it was.
    std::vector<Vec3d> before;
    // The array also holds dead slots, so the scan covers the whole needed capacity and keeps the
    // live ones.
    for (u32 i = 0; i < gen.m_maxParticlesNeed; ++i)
        if (gen.m_pParticleArrayIndex[i].isAlive())
            before.push_back(gen.m_pParticleArrayIndex[i].m_pos);
    // The actor is moved far away first, so that a generator following it during the zero step
    // would show up in the check.
    c->GetActor()->setPos(Vec3d(50.0f, 0.0f, 0.0f));
    c->Update(0.0f);
    std::vector<Vec3d> after;
    for (u32 i = 0; i < gen.m_maxParticlesNeed; ++i)
        if (gen.m_pParticleArrayIndex[i].isAlive())
            after.push_back(gen.m_pParticleArrayIndex[i].m_pos);
    EXPECT_EQ(before, after);
    EXPECT_EQ(gen.m_params.m_pos, Vec3d(0.0f, 0.0f, 0.0f)) << "the emitter stays too";

    send(c->GetActor(), trigger(0));
    // The running total is compared and not the live count, because particles already emitted can
    // still die while the emitter is paused.
    const u32 generated = gen.m_totalParticlesGenerated;
    for (int i = 0; i < 10; ++i)
        c->Update(1.0f / 60.0f);
    EXPECT_EQ(gen.m_totalParticlesGenerated, generated) << "a clear trigger pauses";
}

// The event asks for alpha 0.25. With a time of zero or less it applies at once; with 0.5 seconds
// the alpha is still 1 at the end.
TEST_F(ParticleGeneratorComponentTest, ShowSetsTheAlphaOnlyWithoutATransition)
{
    struct Case
    {
        f32 time;
        f32 alpha;
    };
    // The fade is never advanced here, so a timed show leaves the alpha.
    const Case cases[] = {{0.5f, 1.0f}, {0.0f, 0.25f}, {-1.0f, 0.25f}};
    for (const Case& k : cases)
    {
        auto* c = addWith<ParticleGeneratorComponent>("sparks", sparks());
        send(c->GetActor(), EventShow(0.25f, k.time));
        // Sixty frames make one second, twice the longest show time, so the unchanged alpha is not
        // just a fade caught halfway.
        for (int i = 0; i < 60; ++i)
            c->Update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(c->getAlpha(), k.alpha) << k.time;
        // An empty view list is enough to hand the alpha over to the generator.
        c->batchPrimitives(vector<View*>());
        EXPECT_FLOAT_EQ(c->getParticleGenerator().m_alpha, k.alpha) << "the particles take it at the draw";
    }
}

TEST_F(ParticleGeneratorComponentTest, CookedTemplateKeepsItsDataAndRefusesBadInput)
{
    ParticleGeneratorComponent_Template t;
    t.m_particleGenerator.m_params.m_maxParticles = 64;
    t.m_particleGenerator.m_params.setNumberPhase(2);
    // The value goes into the second phase, so reading back only the first would be noticed.
    t.m_particleGenerator.m_params.m_phaseList[1].m_phaseTime = 0.5f;
    t.m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].set(Path("world/demo/sparks.tga"));
    t.m_beginStart = 0;
    t.m_startTime = 2.0f;
    t.m_inputList.push_back(floatInput("rate"));
    t.m_frequencyInput.m_input = StringID("rate");
    const std::vector<u8> bytes = DisplayTest::cook(t);
    ParticleGeneratorComponent_Template read;
    ASSERT_TRUE(DisplayTest::uncook(bytes, read));
    EXPECT_EQ(read.m_particleGenerator.m_params.m_maxParticles, 64u);
    ASSERT_EQ(read.m_particleGenerator.m_params.m_phaseList.size(), 2u);
    EXPECT_EQ(read.m_particleGenerator.m_params.m_phaseList[1].m_phaseTime, 0.5f);
    EXPECT_EQ(read.m_material.m_texPathSet.m_texturePath[TEXSET_ID_DIFFUSE].get(), Path("world/demo/sparks.tga"));
    EXPECT_EQ(read.m_beginStart, 0);
    EXPECT_EQ(read.m_startTime, 2.0f);
    ASSERT_EQ(read.m_inputList.size(), 1u);
    EXPECT_EQ(read.m_frequencyInput.m_input, StringID("rate"));

    struct Case
    {
        const char* name;
        // Changes one field of a template that is otherwise filled in plainly, so a refusal points
        // to that field.
        std::function<void(ParticleGeneratorComponent_Template&)> spoil;
    };
    const Case cases[] = {
            {"generator shape",
             [](ParticleGeneratorComponent_Template& c) { c.m_particleGenerator.m_params.m_genGenType = PARGEN_GEN_TYPE(9); }},
            {"sort mode",
             [](ParticleGeneratorComponent_Template& c) { c.m_particleGenerator.m_zSortMode = PARGEN_ZSORT_MODE(5); }},
    };
    // The refusals are expected, so logging stays quiet from here to the end of the test,
    // including the cuts.
    LogSilencer silence;
    for (const Case& c : cases)
    {
        ParticleGeneratorComponent_Template spoilt;
        spoilt.m_particleGenerator.m_params.setNumberPhase(1);
        spoilt.m_inputList.push_back(floatInput("rate"));
        c.spoil(spoilt);
        ParticleGeneratorComponent_Template back;
        // Cooking writes the out-of-range enum value as it stands; the refusal comes when the
        // bytes are read.
        EXPECT_FALSE(DisplayTest::uncook(DisplayTest::cook(spoilt), back)) << c.name;
    }
    // Every cut of a valid file fails cleanly.
    EXPECT_TRUE(DisplayTest::everyCutFails<ParticleGeneratorComponent_Template>(bytes));
}

} // namespace ParticleComponentTestSupport
