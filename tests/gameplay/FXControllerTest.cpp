// The FX controller: its template's index and render-priority staircase, the
// instance table and its handles, the animation-bound and play-once effects,
// death, feedback effects, per-actor bone indices, and the FX bank beneath.

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundDictionary.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Events/GameplayEvents.h"
#include "GameplayTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Stands for "no handle", "no index" and "no bone" alike, since the tests compare all three with
// it.
constexpr u32 NONE = 0xFFFFFFFFu;

// A null entry becomes an invalid StringID in its list, and a null name leaves the control
// unnamed. The tests use both to show that invalid names are passed over and not played or
// counted.
FXControl control(const char* name, std::vector<const char*> particles = {}, std::vector<const char*> sounds = {})
{
    FXControl c;
    if (name)
        c.m_name = StringID(name);
    for (const char* p : particles)
        c.m_particles.push_back(p ? StringID(p) : StringID());
    for (const char* s : sounds)
        c.m_sounds.push_back(s ? StringID(s) : StringID());
    return c;
}

// The priority of 9 is a marker: buildIndex overwrites it only for descriptors that a kept control
// names, so a 9 found afterwards proves the descriptor was left alone. The default emit count is
// the endless one; a finite count makes an effect that ends by itself.
FxDescriptor_Template* descriptor(const char* name, f32 zOffset = 0.0f, u32 emitCount = 0xFFFFFFFFu)
{
    auto* d = new (MemoryId::mId_Serialization) FxDescriptor_Template();
    d->m_name = StringID(name);
    d->m_gen.m_params.m_posOffset = Vec3d(0.0f, 0.0f, zOffset);
    d->m_gen.m_params.m_renderPrio = 9.0f;
    d->m_gen.m_params.m_emitParticlesCount = emitCount;
    d->m_gen.m_params.setNumberPhase(1);
    return d;
}

// A skeleton that knows one bone by name, at an index of its own.
class BonedAnim : public AnimLightComponent
{
public:
    explicit BonedAnim(s32 index) : m_index(index) {}
    // Any other name gives -1, so only a control that asks for "hand" gets a bone from this
    // skeleton.
    s32 getBoneIndex(const StringID& name) const override { return name == StringID("hand") ? m_index : -1; }
    s32 m_index;
};

class FXControllerTest : public QANTest::GameplayActorFixture
{
protected:
    void SetUp() override
    {
        GameplayActorFixture::SetUp();
        // The pool has to exist before a test starts its first particle effect.
        QAN_ParticleGenerator::initPool();
    }
    void TearDown() override
    {
        GameplayActorFixture::TearDown();
        // Comes last, so the fixture can still take its actors down while the pool their
        // generators use exists.
        QAN_ParticleGenerator::freePool();
    }

    // An actor with an FX bank of effects "p" (endless), "q" (endless) and
    // "once" (16 particles), and a controller with `controls` (and the
    // `extra` components).
    FXControllerComponent* addFx(const char* name, std::vector<FXControl> controls, bool dieStopAll = false,
                                 std::vector<ActorComponent_Template*> extra = {})
    {
        auto* bank = new (MemoryId::mId_Serialization) FxBankComponent_Template();
        bank->m_FxList.push_back(descriptor("p"));
        bank->m_FxList.push_back(descriptor("q"));
        bank->m_FxList.push_back(descriptor("once", 0.0f, 16));
        auto* fx = new (MemoryId::mId_Serialization) FXControllerComponent_Template();
        for (const FXControl& c : controls)
            fx->m_fxControlList.push_back(c);
        fx->m_onDieStopNotLoopedFX = dieStopAll ? 1 : 0;
        // Indexed as the template loader does before the actor loads.
        fx->buildIndex(bank);
        // Bank and controller go ahead of the extra components, so the bank is always the first
        // component and the controller the second.
        extra.insert(extra.begin(), {bank, fx});
        Actor* actor = addActor(name, extra);
        return actor->GetComponent<FXControllerComponent>();
    }
    static FxBankComponent& bank(FXControllerComponent* fx) { return *fx->m_fxBankComponent; }
    static const FxBankComponent::FxInstance* particle(FXControllerComponent* fx, u32 handle)
    {
        // Goes through two tables: the controller's handle gives its instance, whose first
        // particle handle gives the instance in the bank. The result is null once the controller
        // has dropped the handle, or when the effect started no particles; for an effect with
        // several particles only the first is looked at.
        const u32 index = fx->getHandleIndex(handle);
        if (index == NONE || fx->getInstanceAt(index).m_particleInstances.empty())
            return nullptr;
        return bank(fx).getInstance(fx->getInstanceAt(index).m_particleInstances[0]);
    }
    // Ends an effect's particles: the bank's generator stops emitting and has
    // no live particle, so nothing of it plays any more.
    static void finish(FXControllerComponent* fx, u32 handle)
    {
        // The bank's instance only turns to Stopping here. The controller's entry goes at the
        // controller's next Update and the bank's entry at the bank's own, so a test can look at
        // the states in between.
        fx->stopFXFromHandle(handle, 0, 0, 0);
    }
    static std::vector<u32> handles(FXControllerComponent* fx)
    {
        // Handles come in table order and are not sorted, which makes the order left behind by a
        // removal visible.
        std::vector<u32> out;
        for (u32 i = 0; i < fx->getInstanceCount(); ++i)
            out.push_back(fx->getInstanceAt(i).m_handle);
        return out;
    }
};

} // namespace

TEST(FXControllerTemplate, IndexKeepsFirstNamesAndStairsPriorities)
{
    struct Case
    {
        const char* what;
        std::vector<FXControl> controls;
        std::vector<const char*> kept;
        // Only the descriptors worth checking are listed; an expected 9 means that no kept control
        // named it.
        std::vector<std::pair<const char*, f32>> priorities; // descriptor, expected
    };
    const Case cases[] = {
        {"A, B, A keeps the first A and B",
         {control("A", {"p"}), control("B"), control("A", {"q"})},
         {"A", "B"},
         {{"p", 0.0f - 0.5f}, {"q", 9.0f}}},
        {"an invalid name between two valid ones goes",
         {control("A"), control(nullptr, {"p"}), control("B", {"q"})},
         {"A", "B"},
         {{"p", 9.0f}, {"q", 0.0f}}},
        {"C1 {p, q} and C2 {r}: 0, 0.001, 0.002 minus their z offsets",
         {control("C1", {"p", "q"}), control("C2", {"r"})},
         {"C1", "C2"},
         {{"p", 0.0f - 0.5f}, {"q", 0.001f}, {"r", 0.002f + 0.25f}}},
        {"C2 naming p again: p ends at 0.002",
         {control("C1", {"p", "q"}), control("C2", {"p"})},
         {"C1", "C2"},
         {{"p", 0.002f - 0.5f}, {"q", 0.001f}, {"r", 9.0f}}},
        {"a name without descriptor changes nothing", {control("A", {"zz", "q"})}, {"A"}, {{"q", 0.0f}}},
        {"no controls", {}, {}, {{"p", 9.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built anew for each case, because buildIndex writes the priorities into the bank's
        // descriptors and a value from one case would show up in the next.
        FxBankComponent_Template bank;
        bank.m_FxList.push_back(descriptor("p", 0.5f));
        bank.m_FxList.push_back(descriptor("q"));
        bank.m_FxList.push_back(descriptor("r", -0.25f));
        FXControllerComponent_Template t;
        for (const FXControl& fc : c.controls)
            t.m_fxControlList.push_back(fc);
        t.buildIndex(&bank);
        ASSERT_EQ(t.m_fxControlList.size(), c.kept.size());
        // The event list stays parallel to the control list, so dropping a control must not leave
        // an event behind.
        EXPECT_EQ(t.m_events.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size(); ++i)
        {
            EXPECT_EQ(t.m_fxControlList[u32(i)].m_name, StringID(c.kept[i]));
            // Compares addresses: the index must lead to the entry at its place after the
            // removals, not to where it stood before them or to a copy.
            EXPECT_EQ(t.findControl(StringID(c.kept[i])), &t.m_fxControlList[u32(i)]);
        }
        for (const auto& [name, prio] : c.priorities)
            EXPECT_NEAR(bank.findDescriptor(StringID(name))->m_gen.m_params.m_renderPrio, prio, 1e-6f) << name;
        EXPECT_EQ(t.findControl(StringID("missing")), nullptr);
    }
    // The first of a name wins: its particle list is the first one's.
    FXControllerComponent_Template t;
    t.m_fxControlList.push_back(control("A", {"p"}));
    t.m_fxControlList.push_back(control("A", {"q"}));
    // The index is also built without a bank; names are then sorted out as usual and there are no
    // priorities to hand out.
    t.buildIndex(nullptr);
    ASSERT_NE(t.findControl(StringID("A")), nullptr);
    EXPECT_EQ(t.findControl(StringID("A"))->m_particles[0], StringID("p"));
}

// The expected bits are 0x1 for sounds, 0x4 for particles, 0x8 for music and 0x10 for a bus mix.
// One valid name in a list is enough to set its bit, and a list holding only invalid names counts
// as empty. The control "x" has an invalid particle, a valid sound and a bus mix, so it gets 0x1 +
// 0x10 = 0x11.
TEST(FXControllerTemplate, ContentBitsFollowTheValidNames)
{
    struct Case
    {
        FXControl c;
        u32 flags;
    };
    FXControl music = control("m");
    music.m_music = StringID("theme");
    FXControl mix = control("x", {nullptr}, {"s"});
    mix.m_busMix = StringID("duck");
    const Case cases[] = {
        {control("a", {}, {nullptr, nullptr}), 0u},
        {control("b", {nullptr, "p"}, {}), 0x4u},
        {control("c", {}, {nullptr, "s"}), 0x1u},
        {music, 0x8u},
        {mix, 0x11u},
    };
    for (const Case& c : cases)
    {
        FXControllerComponent_Template t;
        t.m_fxControlList.push_back(c.c);
        t.m_fxControlList[0].m_fxFlags = 0x2; // rebuilt from scratch, never 0x2
        t.buildIndex(nullptr);
        EXPECT_EQ(t.m_fxControlList[0].m_fxFlags, c.flags) << c.c.m_name.getId();
    }
}

TEST_F(FXControllerTest, InstancesGetHandlesThatCountUpAndLeaveWhenDone)
{
    // "none" can be found by name but has nothing to start: one particle name is invalid and the
    // other is not in the bank.
    FXControllerComponent* fx = addFx("a", {control("spark", {"p"}), control("none", {nullptr, "missing"})});
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->m_fxBankComponent, nullptr);
    const u32 first = fx->playFX(StringID("spark"));
    const u32 second = fx->playFX(StringID("spark"));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    EXPECT_EQ(bank(fx).getActiveInstanceCount(), 2u);
    // Nothing started: no instance, no handle used up.
    EXPECT_EQ(fx->playFX(StringID("none")), NONE);
    EXPECT_EQ(fx->playFX(StringID("unknown")), NONE);
    EXPECT_EQ(fx->playFX(StringID()), NONE);
    EXPECT_EQ(fx->getInstanceCount(), 2u);

    // Stopping and removing are two steps: both instances are still in the table for the next two
    // checks, and only the Update after them takes the finished one out.
    finish(fx, first);
    EXPECT_EQ(particle(fx, first)->m_state, FxBankComponent::InstanceState_Stopping);
    EXPECT_EQ(particle(fx, second)->m_state, FxBankComponent::InstanceState_Playing);
    fx->Update(1.0f / 60.0f);
    EXPECT_EQ(handles(fx), (std::vector<u32>{1u}));
    EXPECT_TRUE(fx->isPlaying(StringID("spark")));

    // The table grows past its first three places; handles go on counting.
    for (int i = 0; i < 4; ++i)
        fx->playFX(StringID("spark"));
    EXPECT_EQ(handles(fx), (std::vector<u32>{1u, 3u, 4u, 5u, 6u}));

    // Handles 0, 1, 2 with 0 finished: 2 then 1 (the last moves into the hole).
    FXControllerComponent* b = addFx("b", {control("spark", {"p"})});
    for (int i = 0; i < 3; ++i)
        b->playFX(StringID("spark"));
    finish(b, 0);
    b->Update(1.0f / 60.0f);
    // An instance's place in the table can change with any Update, so code must keep the handle
    // and ask getHandleIndex for the place each time.
    EXPECT_EQ(handles(b), (std::vector<u32>{2u, 1u}));
    // The bank lets the stopped instance go at its own update.
    bank(b).Update(1.0f / 60.0f);
    // The bank counts for itself: the controller's Update dropped handle 0, yet the bank held
    // three instances until its own Update ran.
    EXPECT_EQ(bank(b).getActiveInstanceCount(), 2u);
    EXPECT_TRUE(b->isPlaying(StringID("spark")));
}

// playFXInternal takes the animation that asks for the effect as its second argument. The
// play-once and stop-on-end flags work against that name: a play-once effect is refused while its
// name is on the play-once list, and it leaves the list when its animation ends or when the effect
// itself does.
TEST_F(FXControllerTest, AnimationBoundAndPlayOnceEffects)
{
    FXControl bound = control("bound", {"p"});
    bound.m_fxPlayOnce = 1;
    bound.m_fxStopOnEndAnim = 1;
    FXControl once = control("once", {"once"});
    once.m_fxPlayOnce = 1;
    once.m_fxStopOnEndAnim = 1;
    FXControl dud = control("dud", {"missing"});
    dud.m_fxPlayOnce = 1;
    FXControllerComponent* fx = addFx("a", {bound, once, dud});
    AnimLightComponent anim;
    // Set by hand, since addFx gives the actor no animation component of its own.
    fx->m_animLightComponent = &anim;
    const StringID walk("walk");

    // No animation playing: refused.
    EXPECT_EQ(fx->playFXInternal(StringID("bound"), walk), NONE);
    // The component holds no animation set here: a bare cursor stands for
    // the animation being played.
    anim.addSubAnimToPlay(SubAnimFrameInfo(), 1.0f, 1);
    // The added cursor counts as playing only after this commit; before it the controller would
    // refuse the effect as above.
    anim.commitSubAnimsToPlay();
    const u32 h = fx->playFXInternal(StringID("bound"), walk);
    ASSERT_NE(h, NONE);
    EXPECT_EQ(fx->playFXInternal(StringID("bound"), walk), NONE) << "played once while walk plays";
    // Started by name (no animation), the flags do not apply.
    EXPECT_NE(fx->playFX(StringID("bound")), NONE);

    EventAnimChanged changed;
    // Names the animation the effect was started with, which is how the controller finds the
    // instances bound to it. The event also frees the play-once name, so the same start works
    // again below.
    changed.m_animFriendly = walk;
    fx->onEvent(&changed);
    fx->Update(1.0f / 60.0f);
    EXPECT_EQ(particle(fx, h), nullptr) << "stopped with its animation, gone after the update";
    EXPECT_NE(fx->playFXInternal(StringID("bound"), walk), NONE) << "may start again";

    // Mended: a play-once effect that started nothing does not block.
    EXPECT_EQ(fx->playFXInternal(StringID("dud"), walk), NONE);
    // Checks the list itself, since the refused start would look the same whether the name had
    // been left on it or not.
    EXPECT_EQ(fx->m_fxPlayOnceList.find(StringID("dud")), -1);

    // Mended: a stop-on-end play-once effect that ends by itself frees its name.
    const u32 o = fx->playFXInternal(StringID("once"), walk);
    ASSERT_NE(o, NONE);
    finish(fx, o); // as if its sixteen particles had lived out their life
    // No animation change is sent this time: noticing that the particles are done is up to Update,
    // and it has to free the name as well.
    fx->Update(1.0f / 60.0f);
    EXPECT_NE(fx->playFXInternal(StringID("once"), walk), NONE);
}

// An EventDie always stops the endless effect. The finite one plays on unless the template asks
// for everything to stop, and m_dieRequested is raised only by a real death, not by a mere
// disable. In the first case, disable only, the loop is Stopping, the burst is still Playing and
// nothing is blocked.
TEST_F(FXControllerTest, DeathStopsLoopingEffectsAndMayBlockTheDefault)
{
    struct Case
    {
        int disableOnly;
        bool dieStopAll;
        FxBankComponent::InstanceState finiteAfter;
        bbool blocked;
    };
    const Case cases[] = {
        {1, false, FxBankComponent::InstanceState_Playing, 0},
        {0, false, FxBankComponent::InstanceState_Playing, 1},
        {0, true, FxBankComponent::InstanceState_Stopping, 1},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        // Each case gets an actor of its own, a0 to a2, because the blocked state and the playing
        // instances of one case would spoil the next.
        FXControllerComponent* fx =
                addFx(("a" + std::to_string(n++)).c_str(), {control("loop", {"p"}), control("burst", {"once"})}, c.dieStopAll);
        const u32 loop = fx->playFX(StringID("loop"));
        const u32 burst = fx->playFX(StringID("burst"));
        EventDie die;
        die.m_disableOnly = c.disableOnly;
        fx->onEvent(&die);
        // No Update runs between the event and these checks, so the stopped instances can still be
        // reached by their handles.
        EXPECT_EQ(particle(fx, loop)->m_state, FxBankComponent::InstanceState_Stopping);
        EXPECT_EQ(particle(fx, burst)->m_state, c.finiteAfter);
        EXPECT_EQ(fx->m_dieRequested, c.blocked);
    }
}

TEST_F(FXControllerTest, DefaultAndTriggerEffects)
{
    FXControllerComponent* fx = addFx("a", {control("idle", {"p"}), control("held", {"q"})});
    // The names are put into the template after the actor has loaded, so that loading starts no
    // default effect and the call below is the first start. This works because the controller
    // reads them when it starts an effect.
    auto* t = const_cast<FXControllerComponent_Template*>(
            static_cast<const FXControllerComponent_Template*>(fx->getTemplate()));
    t->m_defaultFx = StringID("idle");
    t->m_triggerFx = StringID("held");
    fx->startDefaultFx();
    EXPECT_NE(fx->m_defaultFxHandle, NONE);
    fx->startDefaultFx(); // already running: forgotten, still playing
    // The second call loses the handle but stops nothing, so the effect can from then on be found
    // by name and no longer through m_defaultFxHandle.
    EXPECT_EQ(fx->m_defaultFxHandle, NONE);
    EXPECT_TRUE(fx->isPlaying(StringID("idle")));

    // Switching on and off differ in timing: the event that switches on only leaves a request for
    // the next Update, while the one that switches off stops the effect and clears the handle at
    // once.
    EventTrigger on;
    on.m_activated = 1;
    fx->onEvent(&on);
    EXPECT_EQ(fx->m_triggerFxHandle, NONE) << "starts at the next update";
    fx->Update(1.0f / 60.0f);
    // Kept aside because the controller forgets the handle when it is switched off, and the last
    // check needs it to find the instance.
    const u32 held = fx->m_triggerFxHandle;
    ASSERT_NE(held, NONE);
    EventTrigger off;
    fx->onEvent(&off);
    EXPECT_EQ(fx->m_triggerFxHandle, NONE);
    EXPECT_EQ(particle(fx, held)->m_state, FxBankComponent::InstanceState_Stopping);
}

// Two actors use the same control with skeletons that have "hand" at 3 and at 7. Each controller
// must keep the index it found for itself; an index written into the control would be wrong for
// every actor whose skeleton differs.
TEST_F(FXControllerTest, BoneIndicesAreKeptPerActor)
{
    FXControl hand = control("hand_fx", {"p"});
    hand.m_fxBoneName = StringID("hand");
    FXControllerComponent* a = addFx("a", {hand});
    FXControllerComponent* b = addFx("b", {hand});
    BonedAnim animA(3), animB(7);
    a->m_animLightComponent = &animA;
    b->m_animLightComponent = &animB;
    // Bone names are looked up here, so the animation component must already be set.
    a->onResourceReady();
    b->onResourceReady();
    const auto* ta = static_cast<const FXControllerComponent_Template*>(a->getTemplate());
    const FXControl& ca = ta->m_fxControlList[0];
    EXPECT_EQ(a->getBoneIndex(ca), 3u);
    EXPECT_EQ(b->getBoneIndex(*static_cast<const FXControllerComponent_Template*>(b->getTemplate())->findControl(
                      StringID("hand_fx"))),
              7u);
    EXPECT_EQ(ca.m_fxBoneIndex, NONE) << "the shared template is never written";
    const u32 h = a->playFX(StringID("hand_fx"));
    // A control with a bone name is played attached to that bone, and the index found for this
    // actor is passed on to the bank's instance.
    EXPECT_EQ(a->getInstanceAt(a->getHandleIndex(h)).m_playMode, u32(FXPlayMode_AttachedToBone));
    EXPECT_EQ(particle(a, h)->m_boneIndex, 3u);
}

// Feedback effects are found by three names, the actor's tag, the target's tag and the action, in
// the manager's table and not in the controller's template. Having no bone name, this one is
// attached to bone 0.
TEST_F(FXControllerTest, FeedbackEffectWithoutBoneFollowsBoneZero)
{
    FeedbackFXManager_Template table;
    FXControl& c = table.m_actors[StringID("Hero")].m_targets[StringID("Grass")].m_actions[StringID("hit")];
    c.m_name = StringID("Hero/Grass");
    c.m_particles.push_back(StringID("dust"));
    c.init();
    // The actor's own bank has no "dust", so the descriptor can only come from the manager's
    // table.
    table.m_FxDescriptorTemplates.push_back(descriptor("dust"));
    auto manager = std::make_unique<FeedbackFXManager>();
    // The controller is never handed the manager; it finds it by itself, so the manager has to be
    // alive and have its table before the effect is asked for.
    manager->setTemplate(&table);
    FXControllerComponent* fx = addFx("hero", {});
    vector<StringID> actorTags, targetTags;
    actorTags.push_back(StringID("Hero"));
    targetTags.push_back(StringID("Grass"));
    const u32 h = fx->playFeedbackInternal(actorTags, StringID("hit"), targetTags, StringID(), StringID());
    ASSERT_NE(h, NONE);
    const FxBankComponent::FxInstance* p = particle(fx, h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_boneIndex, 0u);
    EXPECT_EQ(p->m_playMode, u32(FXPlayMode_AttachedToBone));
    EXPECT_EQ(p->m_isOwner, 1);
    // Both tags match, but the table has no action "kick", so nothing starts.
    EXPECT_EQ(fx->playFeedbackInternal(actorTags, StringID("kick"), targetTags, StringID(), StringID()), NONE);
    // The actor lives on until TearDown, past the table and the manager. Its instance was made
    // from the table's descriptor, so it is cleared while both still exist.
    bank(fx).clear();
    manager.reset();
}

// Playing an effect may also send a music event and a bus mix event. Each needs its permission on
// the controller and a name the sound component knows; whether particles or sounds started does
// not matter. "silent" therefore returns no handle and still sends both, while "strange" returns a
// handle and sends nothing.
TEST_F(FXControllerTest, AllowedMusicAndBusMixEventsGoOutWhetherOrNotAnythingPlayed)
{
    EventManager events;
    EventManager* const saved = Singletons::get()->m_EventManager;
    // The controller sends through the singleton, so a local manager is put in its place to hear
    // only what this test causes.
    Singletons::get()->m_EventManager = &events;
    QANTest::RecordingListener heard("manager", &m_log);
    events.registerEvent(EventPlayMusic::GetClassCRCStatic(), &heard);
    events.registerEvent(EventBusMix::GetClassCRCStatic(), &heard);

    // The sound component knows the music "theme" and the bus mix "duck".
    auto* sound = new (MemoryId::mId_Serialization) SoundComponent_Template();
    auto* theme = new (MemoryId::mId_Serialization) EventPlayMusic();
    theme->m_name = StringID("theme");
    sound->m_musicList.push_back(theme);
    auto* duck = new (MemoryId::mId_Serialization) EventBusMix();
    duck->m_name = StringID("duck");
    sound->m_busMixList.push_back(duck);
    FXControl silent = control("silent", {nullptr}, {nullptr});
    silent.m_music = StringID("theme");
    silent.m_busMix = StringID("duck");
    FXControl sparks = control("sparks", {"p"});
    sparks.m_music = StringID("theme");
    FXControl strange = control("strange", {"p"});
    strange.m_music = StringID("other");
    strange.m_busMix = StringID("other");
    FXControllerComponent* fx = addFx("a", {silent, sparks, strange}, false, {sound});
    ASSERT_NE(fx->m_soundComponent, nullptr);

    const u32 music = EventPlayMusic::GetClassCRCStatic();
    const u32 mix = EventBusMix::GetClassCRCStatic();
    struct Case
    {
        const char* what;
        const char* name;
        bool allowMusic, allowMix, handle;
        std::vector<u32> heard;
    } const cases[] = {
        {"nothing allowed", "silent", false, false, false, {}},
        {"only invalid names: no handle, yet both events", "silent", true, true, false, {music, mix}},
        {"music allowed alone", "silent", true, false, false, {music}},
        {"bus mix allowed alone", "silent", false, true, false, {mix}},
        {"a played effect with music only", "sparks", true, true, true, {music}},
        {"names the sound component lacks", "strange", true, true, true, {}},
    };
    for (const Case& c : cases)
    {
        fx->m_allowMusicEvents = c.allowMusic ? 1 : 0;
        fx->m_allowBusMixEvents = c.allowMix ? 1 : 0;
        // The listener keeps adding to its lists, so they are emptied before each case.
        heard.m_classes.clear();
        heard.m_events.clear();
        const u32 h = fx->playFX(StringID(c.name));
        EXPECT_EQ(h != NONE, c.handle) << c.what;
        // Compares the order too: the music goes out before the bus mix.
        EXPECT_EQ(heard.m_classes, c.heard) << c.what;
        // The sound component's own copies go out, named as asked.
        for (Event* e : heard.m_events)
        {
            if (auto* m = DynamicCast<EventPlayMusic>(e))
            {
                EXPECT_EQ(m->m_name, StringID("theme")) << c.what;
            }
            else if (auto* b = DynamicCast<EventBusMix>(e))
            {
                EXPECT_EQ(b->m_name, StringID("duck")) << c.what;
            }
        }
    }
    // "heard" is destroyed before "events", being declared after it, so the manager must let go of
    // it first.
    events.clearListeners();
    // The local manager ends with this test, while TearDown still runs afterwards and must find
    // the former one.
    Singletons::get()->m_EventManager = saved;
}

// A marker in an animation starts an effect, and the animation's dictionary may map the channel
// the control asks for to another one. Mapped to no channel, the sound is left out and the
// particles still start: the muted case asks for 0 sounds, and a start by name right after it asks
// for 1.
TEST_F(FXControllerTest, MarkersPlaySoundsOnTheChannelsOfTheAnimationsDictionary)
{
    FXControl step = control("step", {"p"}, {"stepSound"});
    step.m_wantedSoundChannel = SoundChannel_OwnerController;
    FXControllerComponent* fx =
            addFx("a", {step}, false, {new (MemoryId::mId_Serialization) SoundComponent_Template()});
    ASSERT_NE(fx->m_soundComponent, nullptr);
    AnimLightComponent anim;
    fx->m_animLightComponent = &anim;
    // Sounds asked of the sound component by the newest instance (none is
    // heard here: there is no sound manager).
    auto soundsAsked = [&] { return fx->getInstanceAt(fx->getInstanceCount() - 1).m_soundInstances.size(); };
    AnimFXEvent marker;
    marker.m_Name = StringID("step");
    marker.m_action = AnimFXEvent::FX_Start;

    SoundDictionary muted;
    muted.set(SoundChannel_OwnerController, SoundChannel_None);
    SoundDictionary tv;
    tv.set(SoundChannel_OwnerController, SoundChannel_TV);
    struct Case
    {
        const char* what;
        SoundDictionary* dictionary;
        size_t asked;
    } const cases[] = {
        {"no dictionary: the owner's channel plays", nullptr, 1},
        {"the owner mapped to no channel: no sound", &muted, 0},
        {"the owner mapped to the TV", &tv, 1},
    };
    for (const Case& c : cases)
    {
        anim.m_soundDictionary = c.dictionary;
        // Earlier cases leave their instances in the table, so the check is for one more than
        // before. A new instance goes to the end, which is where soundsAsked looks.
        const u32 before = fx->getInstanceCount();
        fx->onEvent(&marker);
        ASSERT_EQ(fx->getInstanceCount(), before + 1) << c.what << ": the particles start";
        EXPECT_EQ(soundsAsked(), c.asked) << c.what;
        // The map holds for the marker only: a start by name asks again.
        ASSERT_NE(fx->playFX(StringID("step")), NONE) << c.what;
        EXPECT_EQ(soundsAsked(), 1u) << c.what;
        // The controller borrows the dictionary for the length of the marker only; if the pointer
        // stayed, the start by name above would be muted or mapped as well.
        EXPECT_EQ(fx->m_soundDictionary, nullptr) << c.what;
    }
}

// When an actor's template loads, the effects that its first tag owns in the feedback table are
// held in the bank beside the controller, counted by the manager. With "Hero" and "AnyActor" the
// owner "Hero" matches and "dust" is held once. With "Hero" alone the single tag is taken as the
// generic one, so nothing is held.
TEST_F(FXControllerTest, FeedbackEffectsOwnedByTheTagsAreHeldWithTheTemplate)
{
    FeedbackFXManager_Template table;
    FXControl& c = table.m_actors[StringID("Hero")].m_targets[StringID("Grass")].m_actions[StringID("hit")];
    c.m_name = StringID("hit");
    c.m_particles.push_back(StringID("dust"));
    c.m_owner = StringID("Hero");
    c.init();
    table.m_FxDescriptorTemplates.push_back(descriptor("dust"));
    auto manager = std::make_unique<FeedbackFXManager>();
    manager->setTemplate(&table);
    const StringID dust("dust");

    struct Case
    {
        const char* what;
        std::vector<const char*> tags;
        u32 held;
    } const cases[] = {
        {"the owner's tag before the generic one", {"Hero", "AnyActor"}, 1},
        {"another actor", {"Villain", "AnyActor"}, 0},
        {"the owner's tag alone counts as the generic one", {"Hero"}, 0},
    };
    for (const Case& k : cases)
    {
        // The actor template loads its components: the controller names its
        // tags to the bank beside it.
        Actor_Template actor;
        auto* bank = new (MemoryId::mId_Serialization) FxBankComponent_Template();
        auto* fx = new (MemoryId::mId_Serialization) FXControllerComponent_Template();
        // The order matters: the actor's own tag comes first and the generic one last.
        for (const char* tag : k.tags)
            fx->m_feedbackTags.push_back(StringID(tag));
        actor.m_components.push_back(bank);
        actor.m_components.push_back(fx);
        actor.onTemplateLoaded(0);
        EXPECT_EQ(manager->getFXTemplateRefCount(dust), k.held) << k.what;
        EXPECT_EQ(bank->m_materialMap.find(dust) != bank->m_materialMap.end(), k.held == 1) << k.what;
        // A second load of the controller holds nothing more.
        fx->onTemplateLoaded(0);
        // Were the hold taken again, the count would be 2 here and the single release below could
        // not bring it back to 0.
        EXPECT_EQ(manager->getFXTemplateRefCount(dust), k.held) << k.what;
        // Deleting the template gives back what loading took; the bank's map and the manager's
        // count must both end empty, also in the cases where nothing was held.
        actor.onTemplateDelete(0);
        EXPECT_EQ(manager->getFXTemplateRefCount(dust), 0u) << k.what;
        EXPECT_TRUE(bank->m_materialMap.empty()) << k.what;
    }
    manager.reset();
}

TEST_F(FXControllerTest, BankHandlesGoStaleAndItsLimitHolds)
{
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    t->m_FxList.push_back(descriptor("p"));
    // The limit is passed by one: a third effect starts while two are active, and the fourth is
    // refused because three are.
    t->m_maxActiveInstance = 2;
    FxBankComponent* bank = addActor("bank", {t})->GetComponent<FxBankComponent>();
    ASSERT_NE(bank, nullptr);
    FxBankComponent::playFxParams params;
    const u32 a = bank->playFx(StringID("p"), params);
    const u32 b = bank->playFx(StringID("p"), params);
    EXPECT_NE(bank->playFx(StringID("p"), params), NONE) << "one past the limit still runs";
    EXPECT_EQ(bank->playFx(StringID("p"), params), NONE) << "then the bank is full";
    EXPECT_EQ(bank->playFx(StringID("zz"), params), NONE);
    EXPECT_NE(a, b);
    EXPECT_TRUE(bank->isPlaying(a));
    bank->stopFxImmediate(a);
    // Stopping alone does not free the place; this Update removes the instance and moves another
    // into the hole. Two are active afterwards, so the start below is accepted again.
    bank->Update(1.0f / 60.0f);
    EXPECT_FALSE(bank->isPlaying(a));
    EXPECT_EQ(bank->getParticleGenerator(a), nullptr) << "a stale handle reaches nothing";
    EXPECT_NE(bank->getParticleGenerator(b), nullptr) << "the moved instance keeps its handle";
    const u32 c = bank->playFx(StringID("p"), params);
    // The old handle must not come to mean the new effect, even if the new one takes over the same
    // place in the table.
    EXPECT_NE(c, a) << "a new generation";
    EXPECT_NE(bank->getParticleGenerator(c), nullptr);
    // An input is fed only when the bank declares it.
    bank->setInput(StringID("speed"), 3.0f);
    EXPECT_TRUE(bank->m_inputList.empty());
}

namespace
{

// Serialize both reads and writes, depending on the serializer it is given, so the object cannot
// be const. The bytes are copied out because the archive ends with this function.
template <typename T>
std::vector<u8> writeBytes(T& object)
{
    ArchiveMemory archive(false);
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, CSerializerObject::Flags_Template);
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

template <typename T>
bool readBytes(T& object, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, CSerializerObject::Flags_Template);
    // Errors are collected by the reader and asked for once at the end, so after a false the
    // object may be partly filled and should not be used.
    return !reader.hasError();
}

// Every cut of a good file is refused; the whole file reads back.
template <typename T>
void expectCutsRefused(const std::vector<u8>& good, const char* what)
{
    // Starts at length 0, the empty file, and stops one byte short of the whole. This holds only
    // for types whose reading needs every byte written: a last byte that nobody reads would let
    // the longest cut pass.
    for (size_t n = 0; n < good.size(); ++n)
    {
        // A fresh object for each cut, so nothing read from a longer or shorter piece carries
        // over.
        T read;
        EXPECT_FALSE(readBytes(read, std::vector<u8>(good.begin(), good.begin() + std::ptrdiff_t(n))))
                << what << " cut at " << n;
    }
    T whole;
    EXPECT_TRUE(readBytes(whole, good)) << what;
}

} // namespace

TEST(FXControllerData, DamagedFilesAreRefused)
{
    // Each of the many refused reads may log an error; the silencer keeps them out of the test
    // output.
    LogSilencer quiet;
    FXControllerComponent_Template fx;
    fx.m_feedbackTags.push_back(StringID("Vine"));
    // One particle and one sound make the lists non-empty, so the cuts also fall inside list
    // entries and not just between fields.
    fx.m_fxControlList.push_back(control("leaves", {"p"}, {"s"}));
    fx.m_defaultFx = StringID("leaves");
    const std::vector<u8> fxBytes = writeBytes(fx);
    expectCutsRefused<FXControllerComponent_Template>(fxBytes, "controller");

    FxBankComponent_Template bank;
    bank.m_FxList.push_back(descriptor("p"));
    expectCutsRefused<FxBankComponent_Template>(writeBytes(bank), "bank");

    BezierBranchFxComponent_Template branch;
    branch.m_fxLoop = StringID("loop");
    expectCutsRefused<BezierBranchFxComponent_Template>(writeBytes(branch), "branch");

    // Undeclared enumerations in a control refuse the file.
    struct Case
    {
        const char* what;
        void (*spoil)(FXControl&);
    };
    const Case cases[] = {
        {"bone orientation 3", [](FXControl& c) { c.m_fxUseBoneOrientation = BOOL_COND(3); }},
        {"sound channel 10", [](FXControl& c) { c.m_wantedSoundChannel = SoundChannel(10); }},
    };
    for (const Case& c : cases)
    {
        FXControllerComponent_Template bad;
        bad.m_fxControlList.push_back(control("x"));
        // The value is spoiled before writing, so the file has its full length and only the
        // undeclared value can make the read fail.
        c.spoil(bad.m_fxControlList[0]);
        FXControllerComponent_Template read;
        EXPECT_FALSE(readBytes(read, writeBytes(bad))) << c.what;
    }
}
