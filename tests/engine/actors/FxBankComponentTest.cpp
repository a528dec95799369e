// The FX bank around its instances: what it culls when no view sees an
// effect with nothing alive yet, the game time it feeds its inputs, and the
// textures it lends the actor for effects whose material it does not own.

#include "ViewStateTestSupport.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/file/URI.h"
#include "core/misc/Platform.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/animation/AnimMeshScene.h"
#include "engine/display/FrustumDesc.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFXMaterialTextureSet.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace FxBankTestSupport
{

using namespace QAN;

// The handle playFx returns when it starts nothing.
constexpr u32 NONE = 0xFFFFFFFFu;

// Makes a minimal one-phase effect with room for 8 particles. The bounding box of one unit around
// the origin gives the visibility test something to measure. m_emitParticlesCount keeps its
// default, which the tests below rely on for an endless effect; a burst sets its own count.
FxDescriptor_Template* descriptor(const char* name)
{
    auto* d = new (MemoryId::mId_Serialization) FxDescriptor_Template();
    d->m_name = StringID(name);
    d->m_gen.m_params.setNumberPhase(1);
    d->m_gen.m_params.m_maxParticles = 8;
    d->m_gen.m_params.m_bounding = AABB(Vec2d(-1.0f, -1.0f), Vec2d(1.0f, 1.0f));
    return d;
}

// A bone animation that is always loaded, whose bones the test poses.
class PosedAnim : public AnimLightComponent
{
public:
    // Points the base class at the scene held in this object and gives it one bone, so bone index
    // 0 is valid without any animation resource.
    PosedAnim()
    {
        m_AnimMeshScene = &m_scene;
        m_scene.m_AnimInfo.getCurrentBones().resize(1);
    }
    // m_scene is destroyed before the base destructor runs, so the pointer is cleared here to keep
    // the base from finding a dead scene.
    ~PosedAnim() override { m_AnimMeshScene = nullptr; }
    bool isLoaded() const override { return true; }
    AnimBoneDyn& bone() { return m_scene.m_AnimInfo.getCurrentBones()[0]; }

    AnimMeshScene m_scene;
};

// A system clock that stands still until the test changes m_now. The test does not pass it to the
// bank; it just has to exist while the bank updates.
class Clock : public SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    f64 m_now = 0.0;
};

// Banks on actors seen by the fixture's two views, and texture resources
// that nothing loads.
class FxBankTest : public QANTest::ViewStateFixture
{
protected:
    // The file server gets its data root and cook depot before a test asks for a texture, and the
    // generator pool must exist before the first playFx takes a generator from it.
    void SetUp() override
    {
        ViewStateFixture::SetUp();
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        Texture::registerResourceClass();
        QAN_ParticleGenerator::initPool();
    }
    // The base fixture is torn down first, while the pool still exists, so generators released on
    // the way can go back to it. The creators are global and are set to null for the tests that
    // follow.
    void TearDown() override
    {
        ViewStateFixture::TearDown();
        QAN_ParticleGenerator::freePool();
        ResourceLoader::registerCreator(ResourceType_Texture, nullptr);
        ResourceLoader::registerCreator(ResourceType_TextureHttp, nullptr);
        ResourceLoader::registerEmptyImageCreator(nullptr);
    }
    FxBankComponent* bankAt(const char* name, FxBankComponent_Template* t, const Vec3d& pos)
    {
        return addWith<FxBankComponent>(name, t, pos);
    }
    // Both views look down -z at the origin from 10 units away.
    void lookAtTheOrigin()
    {
        for (View* view : m_views)
            FrustumDesc::buildFrustum(view->getCamera()->m_viewFrustum, Vec3d(0.0f, 0.0f, 10.0f),
                                      Vec3d(0.0f, 0.0f, -1.0f), Vec3d(0.0f, 1.0f, 0.0f), 1.0f, 4.0f / 3.0f, 1.0f);
    }
    // No file is needed behind the path: the tests use the ID and its client count, not the
    // pixels.
    ResourceID texture(const char* path) { return m_resources.newResourceFromURI(ResourceType_Texture, URI(Path(path))); }
    // Reads the count through the resource itself, so the ID must be valid.
    static u32 clients(const ResourceID& id) { return id.getResource()->getLogicClients(); }

    // Declared before the server that uses its path, so the directory is destroyed after it.
    QANTest::TempDirectory m_data;
    FileServer m_server;
    FileManager_QAN_WII m_files;
    ResourceManager m_resources;
};

} // namespace FxBankTestSupport

using namespace FxBankTestSupport;

// An instance is skipped when three things hold together: the template asks for the test, no view
// sees the box, and no particle is alive. The last two cases each lift one of these conditions and
// expect a draw despite the distance.
TEST_F(FxBankTest, UnseenEffectsWithNothingAliveAreSkipped)
{
    lookAtTheOrigin();
    // Drawing hands the component's colour factor to the generator: a
    // skipped instance keeps its own.
    const Color drawn(0.25f, 0.5f, 0.75f, 1.0f);
    struct Case
    {
        const char* what;
        bool test;
        Vec3d pos;
        bool alive;
        bool expectDrawn;
    } const cases[] = {
        {"in view", true, Vec3d(0.0f, 0.0f, 0.0f), false, true},
        {"far to the side", true, Vec3d(500.0f, 0.0f, 0.0f), false, false},
        {"behind the camera", true, Vec3d(0.0f, 0.0f, 20.0f), false, false},
        {"far off, without the test", false, Vec3d(500.0f, 0.0f, 0.0f), false, true},
        {"far off with live particles", true, Vec3d(500.0f, 0.0f, 0.0f), true, true},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
        t->m_FxList.push_back(descriptor("p"));
        t->m_FxVisibilityTest = c.test ? 1 : 0;
        // The counter gives each actor its own name. The position is what places the effect: the
        // eye is at z = 10 looking toward -z, so an actor at z = 20 is behind it.
        FxBankComponent* bank = bankAt(("bank" + std::to_string(n++)).c_str(), t, c.pos);
        ASSERT_NE(bank, nullptr) << c.what;
        bank->m_primitiveParam.m_colorFactor = drawn;
        const u32 h = bank->playFx(StringID("p"), FxBankComponent::playFxParams());
        ASSERT_NE(h, NONE) << c.what;
        QAN_ParticleGenerator* gen = bank->getParticleGenerator(h);
        // White differs from the drawn colour, so the generator's factor tells afterwards whether
        // batchPrimitives reached it.
        gen->m_factorColor = Color::white();
        // Fakes a live particle by its count alone; no particle is emitted.
        gen->m_activeParticlesCount = c.alive ? 1 : 0;
        bank->batchPrimitives(viewList());
        EXPECT_EQ(gen->m_factorColor == drawn, c.expectDrawn) << c.what;
        // Takes the faked count back before teardown, so that nothing later handles a particle
        // that does not exist.
        gen->m_activeParticlesCount = 0;
    }
}

// The input named GameTime takes the clock's absolute time, not a sum of the time steps: the clock
// jumps by 387.25 seconds between the last two rounds while Update is still told 1/60.
TEST_F(FxBankTest, GameTimeInputFollowsTheSystemClock)
{
    Clock clock;
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    t->m_FxList.push_back(descriptor("p"));
    // The order matters below, where index 0 is the plain input and index 1 the one fed from the
    // clock.
    for (const char* name : {"speed", "GameTime"})
    {
        InputDesc input;
        input.m_id = StringID(name);
        input.m_type = InputType_F32;
        t->m_inputList.push_back(input);
    }
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(bank->m_inputList.size(), 2u);
    for (f64 now : {12.5, 13.0, 400.25})
    {
        clock.m_now = now;
        bank->Update(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(bank->m_inputList[1].f32Value, f32(now));
        EXPECT_EQ(bank->m_inputList[0].f32Value, 0.0f) << "another input is left alone";
    }
}

// A lent effect adds its texture to the actor's resources for as long as it plays. Two numbers are
// followed: the entries in the actor's container and the client count of the texture itself.
TEST_F(FxBankTest, EffectsItDoesNotOwnLendTheirTexturesToTheActor)
{
    const ResourceID dust = texture("fx/dust.tga");
    ASSERT_TRUE(dust.isValid());
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    FxDescriptor_Template* d = descriptor("dust");
    GFXMaterialTextureSet set;
    set.setTextureResID(TEXSET_ID_DIFFUSE, dust);
    d->m_material.setTextureSet(set);
    t->m_FxList.push_back(d);
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 0.0f));
    // How often the actor's own resources hold the texture.
    auto held = [&] {
        u32 n = 0;
        for (const ResourceID& id : bank->GetActor()->getResourceContainer().getResources())
            n += id == dust ? 1u : 0u;
        return n;
    };

    FxBankComponent::playFxParams owner;
    FxBankComponent::playFxParams lent;
    lent.m_isOwner = 0;
    const u32 owned = bank->playFx(StringID("dust"), owner);
    ASSERT_NE(owned, NONE);
    EXPECT_EQ(held(), 0u) << "the owner holds its own textures";
    // Taken after the owning effect has started, so its share is already in the number and only
    // the two lends can raise it.
    const u32 before = clients(dust);
    const u32 a = bank->playFx(StringID("dust"), lent);
    const u32 b = bank->playFx(StringID("dust"), lent);
    ASSERT_NE(a, NONE);
    ASSERT_NE(b, NONE);
    EXPECT_EQ(held(), 2u);
    // Each lend is one more client of the texture (beyond the generator's
    // own copies of the material, which the pool keeps).
    EXPECT_GE(clients(dust), before + 2);

    // An effect that ends gives its texture back; so does the bank's clear.
    const u32 whileTwo = clients(dust);
    bank->stopFxImmediate(a);
    // The stopped instance is removed by the next Update, and the checks on the handle and the
    // texture come after it. The bank's clear further down needs no such step.
    bank->Update(1.0f / 60.0f);
    EXPECT_FALSE(bank->isPlaying(a));
    EXPECT_EQ(held(), 1u);
    EXPECT_EQ(clients(dust), whileTwo - 1);
    bank->clear();
    EXPECT_EQ(held(), 0u);
    EXPECT_EQ(clients(dust), whileTwo - 2);
}

TEST_F(FxBankTest, TheActorsEventsReachTheBank)
{
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    t->m_FxList.push_back(descriptor("loop"));
    FxDescriptor_Template* burst = descriptor("burst");
    // A particle count makes this effect finite, which decides how it reacts to the death event
    // below. The other effect has none and is endless.
    burst->m_gen.m_params.m_emitParticlesCount = 16;
    t->m_FxList.push_back(burst);
    InputDesc rate;
    rate.m_id = StringID("rate");
    rate.m_type = InputType_F32;
    t->m_inputList.push_back(rate);
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 0.0f));
    Actor* actor = bank->GetActor();

    // The event finds its input by name, so m_inputName must equal the id put into the template's
    // list.
    EventSetFloatInput set;
    set.m_inputName = StringID("rate");
    set.m_inputValue = 2.5f;
    actor->onEvent(&set);
    EXPECT_EQ(bank->m_inputList[0].f32Value, 2.5f);

    const FxBankComponent::playFxParams params;
    const u32 loop = bank->playFx(StringID("loop"), params);
    const u32 once = bank->playFx(StringID("burst"), params);
    ASSERT_NE(loop, NONE);
    ASSERT_NE(once, NONE);
    // Death stops what would otherwise run forever and lets a finite effect finish by itself.
    EventDie die;
    actor->onEvent(&die);
    EXPECT_EQ(bank->getInstance(loop)->m_state, FxBankComponent::InstanceState_Stopping) << "the endless effect stops";
    EXPECT_EQ(bank->getInstance(once)->m_state, FxBankComponent::InstanceState_Playing) << "the burst plays out";

    // Unlike death, a reset spares nothing: the burst still playing loses its generator as well.
    EventReset reset;
    actor->onEvent(&reset);
    EXPECT_EQ(bank->getActiveInstanceCount(), 0u);
    EXPECT_EQ(bank->getParticleGenerator(once), nullptr);

    // Deactivation ends everything at once; handles go stale.
    const u32 again = bank->playFx(StringID("loop"), params);
    ASSERT_NE(again, NONE);
    bank->onBecomeInactive();
    EXPECT_EQ(bank->getActiveInstanceCount(), 0u);
    EXPECT_FALSE(bank->isPlaying(again));
    EXPECT_NE(bank->playFx(StringID("loop"), params), NONE) << "the pool took its generators back";
}

// Follows handles through the bank's whole bookkeeping. The sections share one bank and are
// separated by resets, so each starts with no active instance.
TEST_F(FxBankTest, HandlesLimitDelaysAndStops)
{
    const QANTest::ParticleTexture glow;
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    FxDescriptor_Template* loop = descriptor("loop");
    FxDescriptor_Template* burst = descriptor("burst");
    burst->m_gen.m_params.m_emitParticlesCount = 4;
    FxDescriptor_Template* late = descriptor("late");
    // Equal bounds leave no room for a random delay: it is exactly 0.5 seconds.
    late->m_minDelay = late->m_maxDelay = 0.5f;
    for (FxDescriptor_Template* d : {loop, burst, late})
    {
        // The emission period is 0.02 seconds, a little longer than one step of 1/60, so particles
        // appear within a few updates.
        d->m_gen.m_params.m_freq = 0.02f;
        glow.apply(d->m_material);
        t->m_FxList.push_back(d);
    }
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 0.0f));
    ASSERT_NE(bank, nullptr);
    const FxBankComponent::playFxParams params;
    const StringID loopId("loop");
    // Advances in steps of 1/60 second. The small margin keeps accumulated rounding from adding a
    // step at the end, so runFor(1.0f / 60.0f) is a single Update.
    auto runFor = [&](f32 seconds) {
        for (f32 at = 0.0f; at < seconds - 1e-4f; at += 1.0f / 60.0f)
            bank->Update(1.0f / 60.0f);
    };

    // The default limit of 20 lets a 21st instance run and refuses a 22nd.
    std::vector<u32> handles;
    // The limit is compared with the instances already running: the 21st start sees 20 and passes,
    // the 22nd sees 21 and is refused.
    for (int i = 0; i < 21; ++i)
        handles.push_back(bank->playFx(loopId, params));
    for (u32 h : handles)
        EXPECT_NE(h, NONE);
    EXPECT_EQ(bank->playFx(loopId, params), NONE);
    EXPECT_EQ(bank->getActiveInstanceCount(), 21u);

    // A reset ends them all at once: no handle reaches anything after it.
    EventReset reset;
    bank->GetActor()->onEvent(&reset);
    for (u32 h : handles)
        EXPECT_EQ(bank->getParticleGenerator(h), nullptr);
    EXPECT_TRUE(bank->m_handles.empty());

    // Free entries are reused once the table is over twice the instances;
    // an old handle on a reused entry still reaches nothing.
    handles.clear();
    for (int i = 0; i < 5; ++i)
        handles.push_back(bank->playFx(loopId, params));
    const u32 a = handles[0];
    // Stops the first four and keeps the last, so the survivor has to move to the front of the
    // instance list while its handle stays valid.
    for (int i = 0; i < 4; ++i)
        bank->stopFxImmediate(handles[i]);
    runFor(1.0f / 60.0f);
    ASSERT_EQ(bank->getActiveInstanceCount(), 1u);
    EXPECT_NE(bank->getParticleGenerator(handles[4]), nullptr) << "the moved instance keeps its handle";
    // Five entries against the two instances counting the new one.
    const u32 d = bank->playFx(loopId, params);
    // The low 16 bits of a handle are its table entry. They match the old handle while the whole
    // value differs, and that difference is what makes the old handle stale.
    EXPECT_EQ(d & 0xFFFFu, a & 0xFFFFu) << "the first free entry is taken again";
    EXPECT_NE(d, a);
    EXPECT_EQ(bank->getParticleGenerator(a), nullptr);
    EXPECT_FALSE(bank->isPlaying(a));
    EXPECT_NE(bank->getParticleGenerator(d), nullptr);
    bank->GetActor()->onEvent(&reset);

    // A delayed instance plays and emits nothing until its delay is over.
    const u32 l = bank->playFx(StringID("late"), params);
    // 0.4 seconds falls short of the 0.5 second delay, and the further 0.3 brings the total to
    // 0.7, well past it. The instance counts as playing throughout.
    runFor(0.4f);
    EXPECT_TRUE(bank->isPlaying(l));
    EXPECT_EQ(bank->getParticleGenerator(l)->m_totalParticlesGenerated, 0u);
    runFor(0.3f);
    EXPECT_GT(bank->getParticleGenerator(l)->m_totalParticlesGenerated, 0u);
    bank->GetActor()->onEvent(&reset);

    // stopFx(h, 1) leaves a counted effect alone and stops an endless one,
    // which ends once its last particle has died.
    const u32 once = bank->playFx(StringID("burst"), params);
    const u32 endless = bank->playFx(loopId, params);
    // Gives the endless effect time to emit, so that it has live particles when it is stopped.
    runFor(0.2f);
    bank->stopFx(once, 1);
    bank->stopFx(endless, 1);
    EXPECT_EQ(bank->getInstance(once)->m_state, FxBankComponent::InstanceState_Playing);
    EXPECT_EQ(bank->getInstance(endless)->m_state, FxBankComponent::InstanceState_Stopping);
    QAN_ParticleGenerator* gen = bank->getParticleGenerator(endless);
    ASSERT_GT(gen->m_activeParticlesCount, 0u) << "its particles live on";
    // The total of particles ever generated does not fall when one dies, so an unchanged total
    // shows that emission has ended even while the live count changes.
    const u32 generated = gen->m_totalParticlesGenerated;
    runFor(0.1f);
    EXPECT_EQ(gen->m_totalParticlesGenerated, generated) << "no more emission";
    // Long enough for the last particles to die. The generator then leaves the instance, so gen is
    // not used after this point; with the burst finished too, keepAlive has no reason left to
    // hold.
    runFor(10.0f);
    EXPECT_FALSE(bank->isPlaying(endless));
    EXPECT_EQ(bank->getParticleGenerator(endless), nullptr);
    EXPECT_FALSE(bank->keepAlive());
}

// The period is the inverse of a frequency, so an emitter with 0 would need 1/0. With an input
// maximum of 4 it starts from 1/4 = 0.25 instead.
TEST_F(FxBankTest, FrequencyInputOfAStoppedEmitterStartsFromItsLongestPeriod)
{
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    FxDescriptor_Template* d = descriptor("p");
    d->m_gen.m_params.m_freq = 0.0f;
    // The same name must be in the bank's input list below, which is where the effect's input
    // finds its value.
    d->m_frequencyInput.m_input = StringID("slow");
    d->m_frequencyInput.m_flags = ProceduralInputData::Flag_Add;
    d->m_frequencyInput.m_maxVal = 4.0f;
    t->m_FxList.push_back(d);
    InputDesc slow;
    slow.m_id = StringID("slow");
    slow.m_type = InputType_F32;
    t->m_inputList.push_back(slow);
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 0.0f));
    const u32 h = bank->playFx(StringID("p"), FxBankComponent::playFxParams());
    ASSERT_NE(h, NONE);
    // The input adds nothing (its value is 0): the period stays the input's
    // longest, a finite frequency rather than an infinite period.
    bank->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(bank->getParticleGenerator(h)->m_params.m_freq, 0.25f);
}

// With BOOL_cond the emitter takes its angle from the bone while no particle is alive and keeps it
// afterwards. The position follows the bone in both phases.
TEST_F(FxBankTest, ConditionalBoneOrientationHoldsOnceParticlesLive)
{
    const QANTest::ParticleTexture glow;
    auto* t = new (MemoryId::mId_Serialization) FxBankComponent_Template();
    FxDescriptor_Template* d = descriptor("p");
    d->m_gen.m_params.m_freq = 0.02f;
    glow.apply(d->m_material);
    t->m_FxList.push_back(d);
    InputDesc boneAlpha;
    // The id is given as a number and not as a name. The bank writes the bone's alpha to the input
    // that carries it.
    boneAlpha.m_id = StringID(0x22918533u);
    boneAlpha.m_type = InputType_F32;
    t->m_inputList.push_back(boneAlpha);
    FxBankComponent* bank = bankAt("bank", t, Vec3d(0.0f, 0.0f, 2.0f));
    // Lives on the stack and so dies before the bank, which the fixture keeps until teardown. The
    // pointer given to the bank is therefore cleared at the end of the test.
    PosedAnim anim;
    bank->m_animComponent = &anim;
    anim.bone().m_Pos = Vec2d(1.0f, 2.0f);
    // The bone's x axis sets the angle: (0, 1) is a quarter turn, 1.5707964 radians, and (-1, 0)
    // further down is a half turn, 3.1415927.
    anim.bone().m_XAxe = Vec2d(0.0f, 1.0f);
    anim.bone().m_Alpha = 0.75f;

    FxBankComponent::playFxParams params;
    params.m_boneIndex = 0;
    params.m_useBoneOrientation = BOOL_cond;
    const u32 h = bank->playFx(StringID("p"), params);
    ASSERT_NE(h, NONE);
    QAN_ParticleGenerator* gen = bank->getParticleGenerator(h);
    EXPECT_EQ(gen->m_params.m_pos, Vec3d(1.0f, 2.0f, 2.0f)) << "on the bone, at the actor's depth";
    EXPECT_FLOAT_EQ(gen->m_LocalRotationZ, 1.5707964f);
    EXPECT_FLOAT_EQ(bank->m_inputList[0].f32Value, 0.75f) << "the bone's alpha reaches its input";

    // Nothing alive yet: the emitter still turns with the bone.
    anim.bone().m_XAxe = Vec2d(-1.0f, 0.0f);
    bank->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(gen->m_LocalRotationZ, 3.1415927f);
    // Stops at the first live particle, with a bound of ten steps so that an emitter that stays
    // silent fails the check below and does not hang the test.
    for (int i = 0; i < 10 && gen->m_activeParticlesCount == 0; ++i)
        bank->Update(1.0f / 60.0f);
    ASSERT_GT(gen->m_activeParticlesCount, 0u);

    // Once particles live the angle is held while the place follows.
    anim.bone().m_XAxe = Vec2d(1.0f, 0.0f);
    anim.bone().m_Pos = Vec2d(3.0f, 4.0f);
    bank->Update(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(gen->m_LocalRotationZ, 3.1415927f);
    EXPECT_EQ(gen->m_params.m_pos, Vec3d(3.0f, 4.0f, 2.0f));
    bank->m_animComponent = nullptr;
}
