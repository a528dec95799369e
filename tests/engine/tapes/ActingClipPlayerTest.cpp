// Clip players that act on actors: properties, materials, animations,
// effects, gameplay events and texts, played and sought on tapes cooked by
// the tape cooker, over test actors whose fields the tests read.

#include "TapePlayTestSupport.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clipplayers/AnimationClipPlayer.h"
#include "engine/tapes/clipplayers/PivotClipPlayer.h"
#include "engine/tapes/clipplayers/SpawnActorClipPlayer.h"
#include "engine/tapes/clipplayers/SoundSetClipPlayer.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/scene/WorldManager.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/display/particle/ParticuleGenerator.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "TapeCook.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace QAN;
using namespace QANTest;

namespace
{

class NameResolver : public ITapeActorResolver
{
public:
    ActorRef resolve(const ObjectPath& path) override
    {
        String8 text;
        path.toString(text);
        auto found = actors.find(text.cStr());
        return found == actors.end() ? ActorRef() : ActorRef(found->second);
    }
    std::map<std::string, ObjectRef> actors;
};

// Always true: the test actors are drawn at once.
class LoadedAnim : public AnimLightComponent
{
public:
    bool isLoaded() const override { return true; }
};

// Records what a tape asks of an actor's sounds instead of playing them.
class RecordingSoundComponent : public SoundComponent
{
public:
    struct PlayingSound
    {
        SoundHandle m_handle = InvalidSoundHandle;
        StringID m_name;
        u32 m_device = 0;
        Vec3d m_pos = Vec3d(0.0f, 0.0f, 0.0f);
    };

    SoundHandle playSound(const StringID& name, u32, const SoundDescriptor_Template*, const StringID&, int,
                          u32 device) override
    {
        if (m_soundNames.find(name) < 0)
            return InvalidSoundHandle;
        PlayingSound sound;
        sound.m_handle = SoundHandle::getNextAvailableHandle();
        sound.m_name = name;
        sound.m_device = device;
        m_playing.push_back(sound);
        return sound.m_handle;
    }
    void stopSound(SoundHandle& handle, int) override
    {
        for (u32 i = 0; i < m_playing.size(); ++i)
            if (m_playing[i].m_handle == handle)
            {
                m_playing.removeAt(i);
                break;
            }
        handle = InvalidSoundHandle;
    }
    void setSoundPos(SoundHandle handle, const Vec3d& pos) override
    {
        for (PlayingSound& sound : m_playing)
            if (sound.m_handle == handle)
                sound.m_pos = pos;
    }
    bool keepAlive() const override { return !m_playing.empty(); }

    vector<PlayingSound> m_playing;
};

// Records the gameplay events a tape player reports.
class EventLog : public TapePlayerObserver
{
public:
    void onGameplayEventStart(const TapePlayer*, const GameplayEventClip*, Actor* actor) override
    {
        log += std::string("start:") + (actor ? actor->getUserFriendly().cStr() : "none") + " ";
    }
    void onGameplayEventStop(const TapePlayer*, const GameplayEventClip*, Actor* actor) override
    {
        log += std::string("stop:") + (actor ? actor->getUserFriendly().cStr() : "none") + " ";
    }
    std::string log;
};

class ActingClipPlayerTest : public ActorFixture
{
protected:
    void TearDown() override
    {
        release();
        m_actors.clear();
        ActorFixture::TearDown();
    }
    void release()
    {
        if (m_player)
            m_tape->releasePlayer(m_player);
        if (m_tape)
            QANTools::destroyTape(m_tape);
        m_player = nullptr;
        m_tape = nullptr;
    }
    // The source cooked by the tape cooker, read back by the engine, and a
    // player of it started at clock time 0.
    TapePlayer* play(const std::string& body)
    {
        const std::string source = "name test.tape\nclock 3\n" + body;
        std::string error;
        QAN::Tape* parsed = QANTools::parseTape(source, error);
        EXPECT_NE(parsed, nullptr) << error;
        std::vector<u8> bytes;
        EXPECT_TRUE(QANTools::writeTape(*parsed, QANTools::TapeForm::Cooked, bytes, error)) << error;
        QANTools::destroyTape(parsed);
        m_tape = QANTools::readTape(bytes.data(), u32(bytes.size()), QANTools::TapeForm::Cooked);
        EXPECT_NE(m_tape, nullptr);
        m_player = m_tape->createPlayer(m_resolver);
        m_player->onFinalizeLoad();
        m_player->playAt(0);
        return m_player;
    }
    Actor& actor(const char* name)
    {
        m_actors.push_back(newActor(name));
        Actor& made = *m_actors.back();
        m_resolver.actors[name] = made.getRef();
        return made;
    }
    template <typename T>
    static T& add(Actor& actor)
    {
        T* component = new (MemoryId::mId_Serialization) T();
        actor.AddComponent(component, 0);
        return *component;
    }
    // The tape stands at `time`, rebuilt as if played there.
    void seek(f64 time)
    {
        m_player->seek(time);
        m_player->update(++m_clock);
    }
    void at(f64 time)
    {
        m_clock = time;
        m_player->update(time);
    }

    QANTools::ScopedTapeClipFactory m_factory;
    NameResolver m_resolver;
    std::vector<ActorPtr> m_actors;
    QAN::Tape* m_tape = nullptr;
    TapePlayer* m_player = nullptr;
    f64 m_clock = 0.0;
};

constexpr f32 kTol = 1e-5f;

} // namespace

// One clip of each property class, each on its own actor, played into the
// clips' middle and then sought back before them.
TEST_F(ActingClipPlayerTest, PropertyClipsWriteOnlyWhatTheirKeysDrive)
{
    Actor& faded = actor("faded");
    GraphicComponent& fadedGraphic = add<GraphicComponent>(faded);
    fadedGraphic.m_alpha = 0.3f;
    Actor& tinted = actor("tinted");
    GraphicComponent& tint = add<GraphicComponent>(tinted);
    tint.m_primitiveParam.m_colorFactor = Color(0.5f, 0.2f, 0.3f, 0.4f);
    Actor& sized = actor("sized");
    Actor& stretched = actor("stretched");
    stretched.setLocalInitialScale(Vec2d(3.0f, 1.0f));
    stretched.setScale(Vec2d(5.0f, 5.0f));
    Actor& moved = actor("moved");
    moved.setLocalInitialPos(Vec3d(1.0f, 2.0f, 3.0f));
    moved.setLocalPos(Vec3d(10.0f, 20.0f, 30.0f));
    Actor& turned = actor("turned");
    MaterialGraphicComponent& quad = add<MaterialGraphicComponent>(turned);
    quad.m_angleXY = Vec2d(0.3f, 0.4f);
    Mesh3DComponent& mesh = add<Mesh3DComponent>(turned);
    mesh.setOrientationFromAngleXY(9.0f, 9.0f);

    play("clip AlphaClip\n start 10\n duration 20\n actor faded\n"
         "clip ColorClip\n start 10\n duration 20\n actor tinted\n key curve_g 0 0.75\n"
         "clip SizeClip\n start 10\n duration 20\n actor sized\n key curve_x 0 0.000001\n key curve_y 0 -0.5\n"
         "clip ProportionClip\n start 10\n duration 20\n actor stretched\n key curve_x 0 2\n key curve_y 0 2\n"
         "clip TranslationClip\n start 10\n duration 20\n actor moved\n key curve_x 0 4\n"
         "clip RotationClip\n start 10\n duration 20\n actor turned\n key curve_z 0 0.5\n");
    at(15.0);

    EXPECT_FLOAT_EQ(fadedGraphic.m_alpha, 0.3f); // no keys: nothing written
    const Color& c = tint.m_primitiveParam.m_colorFactor;
    EXPECT_FLOAT_EQ(c.m_g, 0.75f);
    EXPECT_FLOAT_EQ(c.m_r, 0.2f);
    EXPECT_FLOAT_EQ(c.m_b, 0.4f);
    EXPECT_FLOAT_EQ(c.m_a, 0.5f);
    EXPECT_FLOAT_EQ(sized.getScale().m_x, 0.00001f);
    EXPECT_FLOAT_EQ(sized.getScale().m_y, -0.5f);
    EXPECT_NEAR(stretched.getScale().m_x, 6.0f, kTol);
    EXPECT_NEAR(stretched.getScale().m_y, 2.0f, kTol);
    const Vec3d pos = moved.getLocalPos();
    EXPECT_FLOAT_EQ(pos.getX(), 5.0f);
    EXPECT_FLOAT_EQ(pos.getY(), 20.0f);
    EXPECT_FLOAT_EQ(pos.getZ(), 30.0f);
    EXPECT_NEAR(turned.getAngle(), 0.5f, kTol);
    EXPECT_FLOAT_EQ(quad.m_angleXY.m_x, 0.3f);
    EXPECT_FLOAT_EQ(quad.m_angleXY.m_y, 0.4f);
    EXPECT_FLOAT_EQ(mesh.m_currentAngleX, 0.0f); // unkeyed x/y still reach the mesh
    EXPECT_FLOAT_EQ(mesh.m_currentAngleY, 0.0f);

    seek(0.0);
    EXPECT_FLOAT_EQ(fadedGraphic.m_alpha, 1.0f); // reinit sets 1 even without keys
    EXPECT_FLOAT_EQ(c.m_g, 1.0f);
    EXPECT_FLOAT_EQ(c.m_r, 0.2f);
    EXPECT_FLOAT_EQ(sized.getScale().m_x, 1.0f);
    EXPECT_NEAR(stretched.getScale().m_x, 3.0f, kTol);
    EXPECT_NEAR(stretched.getScale().m_y, 1.0f, kTol);
    EXPECT_FLOAT_EQ(moved.getLocalPos().getX(), 1.0f);
    EXPECT_FLOAT_EQ(moved.getLocalPos().getY(), 20.0f);
    EXPECT_NEAR(turned.getAngle(), 0.0f, kTol);
}

// A pivot saves on the first enter only, acts only while alive, restores on
// exit; an anchor of none changes nothing.
TEST_F(ActingClipPlayerTest, PivotSavesOnceAndRestores)
{
    Actor& quadActor = actor("quad");
    MaterialGraphicComponent& quad = add<MaterialGraphicComponent>(quadActor);
    quad.m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT;
    quadActor.setLocalInitialPos(Vec3d(1.0f, 2.0f, 0.0f));
    Actor& still = actor("still");
    MaterialGraphicComponent& stillQuad = add<MaterialGraphicComponent>(still);
    stillQuad.m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_LEFT;

    const f32 x0 = quadActor.getPos().getX();
    play("clip PivotClip\n start 10\n duration 20\n actor quad\n anchor 9\n key pivot_curve_x 0 0.25\n"
         "clip PivotClip\n start 10\n duration 20\n actor still\n anchor -1\n key pivot_curve_x 0 0.25\n");
    at(12.0);
    EXPECT_EQ(quad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_CUSTOM);
    EXPECT_FLOAT_EQ(quad.m_customAnchor.m_x, 0.25f);
    // The pivot moved by the custom offset: the actor went the other way and
    // the picture stayed where it was.
    EXPECT_FLOAT_EQ(quadActor.getPos().getX(), x0 - 0.25f);
    EXPECT_FLOAT_EQ(quad.getMesh().m_Matrix.T().m_x, x0);
    EXPECT_EQ(stillQuad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_LEFT);

    // A second enter while the first save stands keeps the first save.
    auto* pivot = DynamicCast<PivotClipPlayer>(m_player->getClipPlayer(0));
    ASSERT_NE(pivot, nullptr);
    quadActor.setLocalInitialPos(Vec3d(7.0f, 7.0f, 0.0f));
    pivot->onEnter();
    ASSERT_NE(pivot->m_savedActorsInitialPos.find(ActorRef(quadActor.getRef())), nullptr);
    EXPECT_FLOAT_EQ(pivot->m_savedActorsInitialPos.find(ActorRef(quadActor.getRef()))->getX(), 1.0f);

    at(40.0);
    EXPECT_EQ(quad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT);
    EXPECT_FLOAT_EQ(quadActor.getLocalInitialPos().getX(), 1.0f);
    EXPECT_EQ(stillQuad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_LEFT);
    EXPECT_TRUE(pivot->m_savedAnchors.empty());

    // A seek past the clip updates the player without entering it: no pivot.
    seek(35.0);
    EXPECT_EQ(quad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT);
}

// Saved state is keyed by the actor's handle: an actor destroyed and another
// built in its place is never written by the restore.
TEST_F(ActingClipPlayerTest, PivotNeverWritesAReplacedActor)
{
    Actor& first = actor("quad");
    add<MaterialGraphicComponent>(first).m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT;
    first.setLocalInitialPos(Vec3d(9.0f, 9.0f, 0.0f));
    play("clip PivotClip\n start 0\n duration 20\n actor quad\n anchor 1\n");
    at(5.0);
    // The actor goes; another one takes its name (and often its address).
    m_actors.clear();
    m_resolver.actors.clear();
    Actor& second = actor("quad");
    MaterialGraphicComponent& secondQuad = add<MaterialGraphicComponent>(second);
    secondQuad.m_anchor = MaterialGraphicComponent::TEXTURE_ANCHOR_BOTTOM_RIGHT;
    second.setLocalInitialPos(Vec3d(4.0f, 4.0f, 0.0f));
    second.setPos(Vec3d(4.0f, 4.0f, 0.0f));
    at(30.0);
    seek(0.0);
    // The last update of the clip anchors the new target, but nothing saved
    // from the old one is restored onto it.
    EXPECT_EQ(secondQuad.m_anchor, MaterialGraphicComponent::TEXTURE_ANCHOR_MIDDLE_CENTER);
    EXPECT_FLOAT_EQ(second.getLocalInitialPos().getX(), 4.0f);
    EXPECT_FLOAT_EQ(second.getPos().getX(), 4.0f);
}

namespace
{
// A material with two modifiers on layer 0; layer 1 starts enabled.
GFX_MATERIAL twoModifierMaterial()
{
    GFX_MATERIAL material;
    material.initLocalParamsIfNeeded();
    material.getLayer(0).m_UVModifiers.resize(2);
    material.getLayer(1).m_enabled = 1;
    material.getLayer(1).m_initialEnabled = 1;
    return material;
}
} // namespace

TEST_F(ActingClipPlayerTest, MaterialClipsReachGraphicAndMeshLayers)
{
    Actor& quadActor = actor("quad");
    MaterialGraphicComponent& quad = add<MaterialGraphicComponent>(quadActor);
    quad.setMaterial(twoModifierMaterial());
    Mesh3DComponent& mesh = add<Mesh3DComponent>(quadActor);
    // The clips reach the first material of the mesh the component draws.
    mesh.m_3Dmesh.m_mesh.addElementAndMaterial(twoModifierMaterial());
    GFX_MATERIAL& meshMaterial = *mesh.getCurrentMeshMaterial();
    GFX_MATERIAL& q = *quad.getMaterial();

    play("clip MaterialGraphicDiffuseColorClip\n start 0\n duration 20\n actor quad\n layer 0\n key curve_r 0 0.25\n"
         "clip MaterialGraphicDiffuseAlphaClip\n start 0\n duration 20\n actor quad\n layer 0\n"
         "clip MaterialGraphicUVScrollClip\n start 0\n duration 10\n actor quad\n uvModifier 1\n key curve_scrollU 0 3\n"
         "clip MaterialGraphicUVAnimRotationClip\n start 0\n duration 10\n actor quad\n uvModifier 0\n"
         " key curve_angle 0 2\n"
         "clip MaterialGraphicUVScaleClip\n start 0\n duration 20\n actor quad\n uvModifier 2\n key curve_scaleU 0 9\n"
         "clip MaterialGraphicEnableLayerClip\n start 0\n duration 20\n actor quad\n layer 1\n enabled 0\n"
         "clip MaterialGraphicDiffuseAlphaClip\n start 0\n duration 20\n actor quad\n layer 4\n key curve_a 0 0\n");
    at(5.0);
    for (GFX_MATERIAL* m : {&q, &meshMaterial})
    {
        const MaterialLayer& layer = m->getLayer(0);
        EXPECT_FLOAT_EQ(layer.m_color.m_r, 0.25f);
        EXPECT_FLOAT_EQ(layer.m_color.m_g, 1.0f);
        EXPECT_FLOAT_EQ(layer.m_color.m_a, 1.0f); // alpha curve without keys
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[1].m_translationU, 3.0f);
        EXPECT_EQ(layer.m_UVModifiers[1].m_animTranslationU, 1);
        EXPECT_EQ(layer.m_UVModifiers[0].m_animRotation, 1);
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_rotation, 2.0f);
        // Modifier index 2 == count: ignored.
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[0].m_scaleU, 1.0f);
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[1].m_scaleU, 1.0f);
        EXPECT_EQ(m->getLayer(1).m_enabled, 0);
    }

    at(15.0); // the scroll and spin clips have ended
    for (GFX_MATERIAL* m : {&q, &meshMaterial})
    {
        const MaterialLayer& layer = m->getLayer(0);
        EXPECT_EQ(layer.m_UVModifiers[1].m_animTranslationU, 0);
        EXPECT_EQ(layer.m_UVModifiers[1].m_animTranslationV, 0);
        EXPECT_FLOAT_EQ(layer.m_UVModifiers[1].m_translationU, 0.0f);
        EXPECT_EQ(layer.m_UVModifiers[0].m_animRotation, 0);
    }

    // A seek past the spin clip's end leaves the spinning off.
    seek(12.0);
    EXPECT_EQ(q.getLayer(0).m_UVModifiers[0].m_animRotation, 0);
    EXPECT_EQ(meshMaterial.getLayer(0).m_UVModifiers[0].m_animRotation, 0);

    // Reinit: red back to 1, the graphic's layer takes back its initial flag
    // but the mesh's layer stays as the clip left it.
    seek(-5.0);
    EXPECT_FLOAT_EQ(q.getLayer(0).m_color.m_r, 1.0f);
    EXPECT_EQ(q.getLayer(1).m_enabled, 1);
    EXPECT_EQ(meshMaterial.getLayer(1).m_enabled, 0);
}

TEST_F(ActingClipPlayerTest, AnimationFrameFromTickRateAndStart)
{
    struct Case
    {
        f64 t;
        f32 length;
        f32 rate;
        s32 start;
        bool loop;
        u32 frame;
    };
    const f32 tenFrames = 10.0f / 60.0f;
    const Case cases[] = {
        {3.7, tenFrames, 1.0f, 0, false, 3u},   {25.0, tenFrames, 1.0f, 0, false, 10u},
        {25.0, tenFrames, 1.0f, 0, true, 5u},   {25.0, 0.005f, 1.0f, 0, true, 0u},
        {25.0, 0.005f, 1.0f, 0, false, 0u},     {4.0, tenFrames, 0.5f, 1, false, 3u},
        {0.0, tenFrames, 1.0f, -3, false, 0u},  {0.0, tenFrames, 1.0f, -3, true, (0xFFFFFFFEu % 10u)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnimationClipPlayer::frameAt(c.t, c.length, c.rate, c.start, c.loop), c.frame)
            << "t " << c.t << " loop " << c.loop << " start " << c.start;
}

TEST_F(ActingClipPlayerTest, AnimationHoldsTheSubAnimationAndReinitRestoresTheDefault)
{
    Actor& dancer = actor("dancer");
    LoadedAnim& anim = add<LoadedAnim>(dancer);
    // Two entries whose ranges are already resolved (no track to read).
    static SubAnimSet_Template sets;
    sets.m_subAnimList.resize(2);
    sets.m_subAnimList[0].m_friendlyName = StringID("wave");
    sets.m_subAnimList[0].m_stop = 10.0f / 60.0f;
    sets.m_subAnimList[1].m_friendlyName = StringID("idle");
    sets.m_subAnimList[1].m_stop = 1.0f;
    sets.postSerialize(nullptr);
    anim.m_subAnimSet.setTemplate(&sets);
    anim.m_defaultAnim = StringID("idle");
    Actor& unloaded = actor("unloaded");
    LoadedAnim& other = add<LoadedAnim>(unloaded);
    other.m_subAnimSet.setTemplate(&sets);
    dancer.loadResources(); // nothing to load: ready at once

    play("clip AnimationClip\n start 0\n duration 40\n actor dancer\n actor unloaded\n anim wave\n loop 0\n playRate 1\n");
    at(3.7);
    // The clip's request is committed: one frame info on "wave" at frame 3,
    // its cursor held (rate 0) and not looping.
    ASSERT_EQ(anim.m_animFrameInfo.size(), 1u);
    EXPECT_EQ(anim.m_animFrameInfo[0].m_subAnimIdx, 0u);
    EXPECT_FLOAT_EQ(anim.m_animFrameInfo[0].m_fFrame, 3.0f);
    ASSERT_EQ(anim.getNumPlayingSubAnims(), 1u);
    EXPECT_FLOAT_EQ(anim.m_currentFrameSubAnims[0].m_subAnimFrameInfo.m_currentPlayRate, 0.0f);
    EXPECT_EQ(anim.m_currentFrameSubAnims[0].m_subAnimFrameInfo.m_looped, 0);
    EXPECT_TRUE(other.m_animFrameInfo.empty()); // resources not loaded

    seek(-1.0);
    ASSERT_EQ(anim.m_animFrameInfo.size(), 1u);
    EXPECT_EQ(anim.m_animFrameInfo[0].m_subAnimIdx, 1u);
    EXPECT_FLOAT_EQ(anim.m_currentFrameSubAnims[0].m_subAnimFrameInfo.m_currentPlayRate, 1.0f);
    EXPECT_EQ(anim.m_currentFrameSubAnims[0].m_subAnimFrameInfo.m_looped, 1);
    EXPECT_FLOAT_EQ(anim.m_animFrameInfo[0].m_fFrame, 0.0f);
}

TEST_F(ActingClipPlayerTest, EffectKillsParticlesAtTheEndOnlyWhenAskedButAlwaysOnReinit)
{
    // Both actors play "sparkle" and "smoke" from an FX bank of their own.
    QAN_ParticleGenerator::initPool();
    FxBankComponent_Template bankTemplate;
    for (const char* name : {"sparkle", "smoke"})
    {
        auto* d = new (MemoryId::mId_Serialization) FxDescriptor_Template();
        d->m_name = StringID(name);
        d->m_gen.m_params.setNumberPhase(1);
        bankTemplate.m_FxList.push_back(d);
    }
    FXControllerComponent_Template fxTemplate;
    for (const char* name : {"sparkle", "smoke"})
    {
        FXControl& c = fxTemplate.m_fxControlList.emplace_back();
        c.m_name = StringID(name);
        c.m_particles.push_back(StringID(name));
    }
    fxTemplate.buildIndex(&bankTemplate);
    auto withFx = [&](Actor& a) -> FXControllerComponent& {
        FxBankComponent& bank = add<FxBankComponent>(a);
        bank.setTemplate(&bankTemplate);
        bank.onActorLoaded(HotReloadType(0));
        FXControllerComponent& fx = add<FXControllerComponent>(a);
        fx.setTemplate(&fxTemplate);
        fx.onActorLoaded(HotReloadType(0));
        return fx;
    };
    // The state of the bank instance of the named effect's latest start:
    // playing, stopping with its particles living out (stopGeneration) or
    // killed (stop: no frame left to die).
    enum class Fx { none, playing, dying, killed };
    auto state = [](FXControllerComponent& fx, const char* name) {
        Fx found = Fx::none;
        for (u32 i = 0; i < fx.getInstanceCount(); ++i)
        {
            const FXControllerComponent::FXInstance& instance = fx.getInstanceAt(i);
            if (!instance.m_control || instance.m_control->m_name != StringID(name))
                continue;
            const FxBankComponent::FxInstance* p = fx.m_fxBankComponent->getInstance(instance.m_particleInstances[0]);
            if (!p)
                continue;
            found = p->m_state == FxBankComponent::InstanceState_Playing ? Fx::playing
                    : p->m_gen->m_FrameDieCount == 0                    ? Fx::killed
                                                                         : Fx::dying;
        }
        return found;
    };
    Actor& soft = actor("soft");
    FXControllerComponent& softFx = withFx(soft);
    Actor& hard = actor("hard");
    FXControllerComponent& hardFx = withFx(hard);
    play("clip FXClip\n start 0\n duration 10\n actor soft\n fx sparkle\n killParticles 0\n"
         "clip FXClip\n start 0\n duration 10\n actor hard\n fx sparkle\n killParticles 1\n"
         "clip FXClip\n start 20\n duration 10\n actor soft\n fx smoke\n killParticles 0\n");
    at(5.0);
    EXPECT_EQ(state(softFx, "sparkle"), Fx::playing);
    EXPECT_EQ(state(hardFx, "sparkle"), Fx::playing);
    at(15.0);
    EXPECT_EQ(state(softFx, "sparkle"), Fx::dying); // its particles live on
    EXPECT_EQ(state(hardFx, "sparkle"), Fx::killed);
    at(25.0);
    EXPECT_EQ(state(softFx, "smoke"), Fx::playing);
    seek(-5.0); // every effect stopped, and their particles killed
    EXPECT_EQ(state(softFx, "sparkle"), Fx::killed);
    EXPECT_EQ(state(softFx, "smoke"), Fx::killed);
    EXPECT_EQ(state(hardFx, "sparkle"), Fx::killed);
    m_actors.clear();
    QAN_ParticleGenerator::freePool();
}

TEST_F(ActingClipPlayerTest, GameplayEventsPerTargetOrOnceWithoutActor)
{
    actor("p1");
    actor("p2");
    EventLog events;
    play("clip GameplayEventClip\n start 0\n duration 10\n event 3\n"
         "clip GameplayEventClip\n start 20\n duration 10\n actor p1\n actor p2\n event 3\n");
    m_player->addObserver(&events);
    at(5.0);
    at(15.0);
    EXPECT_EQ(events.log, "start:none stop:none ");
    events.log.clear();
    at(25.0);
    at(35.0);
    EXPECT_EQ(events.log, "start:p1 start:p2 stop:p1 stop:p2 ");
    m_player->removeObserver(&events);
}

TEST_F(ActingClipPlayerTest, TextStaysAfterItsClipUntilASeekBeforeIt)
{
    Actor& label = actor("label");
    UITextBox& box = add<UITextBox>(label);
    box.setLoc(LocalisationId(7));
    play("clip TextClip\n start 10\n duration 10\n actor label\n locId 42\n");
    at(12.0);
    EXPECT_EQ(box.getLoc(), LocalisationId(42));
    at(30.0);
    EXPECT_EQ(box.getLoc(), LocalisationId(42));
    box.setLoc(LocalisationId(8)); // a change made meanwhile is not saved again
    seek(5.0);
    EXPECT_EQ(box.getLoc(), LocalisationId(7));
}

namespace
{
// Spawn clips spawn through the engine's world manager, the fixture's one. Spawns stay asynchronous (no update
// runs the loader), so the actors exist with their initial transform.
TEST_F(ActingClipPlayerTest, ColorClipSetsTheKeyedChannelsOfAClearColourAndKeepsItsAlpha)
{
    Actor& sky = actor("sky");
    ClearColorComponent& clear = add<ClearColorComponent>(sky);
    clear.m_clearColor = Color(0.5f, 0.1f, 0.2f, 0.6f);
    play("clip ColorClip\n start 0\n duration 20\n actor sky\n key curve_g 0 0.2\n key curve_g 20 0.8\n");
    at(10.0);
    EXPECT_FLOAT_EQ(clear.m_clearColor.m_g, 0.5f);
    EXPECT_FLOAT_EQ(clear.m_clearColor.m_r, 0.1f);
    EXPECT_FLOAT_EQ(clear.m_clearColor.m_b, 0.6f);
    EXPECT_FLOAT_EQ(clear.m_clearColor.m_a, 0.5f);
}

class SpawnClipPlayerTest : public ActingClipPlayerTest
{
protected:
    void TearDown() override
    {
        release();
        // The loader runs the spawns (their files do not exist) and the
        // destructions the tape player asked for.
        for (int i = 0; i < 3; ++i)
            m_worlds->update(0.0f);
        // An actor spawned without a scene is not freed by its destruction
        // request alone: the world manager is told directly.
        for (ObjectRef ref : m_spawnedRefs)
            if (Actor* left = ActorRef(ref).getActor())
                m_worlds->deletePickable(left);
        for (int i = 0; i < 3; ++i)
            m_worlds->update(0.0f);
        ActingClipPlayerTest::TearDown();
    }
    Actor* spawned(u32 index)
    {
        for (u32 i = 0, seen = 0; i < m_player->getClipPlayerCount(); ++i)
            if (auto* spawner = DynamicCast<SpawnActorClipPlayer>(m_player->getClipPlayer(i)))
                if (seen++ == index)
                {
                    Actor* actor = spawner->m_spawnedActorRef.getActor();
                    if (actor)
                        m_spawnedRefs.push_back(actor->getRef());
                    return actor;
                }
        return nullptr;
    }
    std::vector<ObjectRef> m_spawnedRefs;
};
} // namespace

TEST_F(SpawnClipPlayerTest, ShownWhilePlayingAndDestroyedOnlyWithTheTapePlayer)
{
    play("clip SpawnActorClip\n start 10\n duration 10\n actorFile world/lamp.tpl\n friendlyName lamp\n");
    Actor* lamp = spawned(0);
    ASSERT_NE(lamp, nullptr);
    const ObjectRef ref = lamp->getRef();
    EXPECT_FALSE(lamp->isSerializable());
    lamp->disable(); // what the world manager does when it finalises the spawn
    at(15.0);
    EXPECT_TRUE(lamp->isEnabled());
    at(25.0);
    EXPECT_FALSE(lamp->isEnabled());
    seek(0.0); // a reinit leaves the actor alone
    EXPECT_EQ(spawned(0), lamp);
    EXPECT_FALSE(lamp->isDestructionRequested());
    release();
    ASSERT_EQ(ActorRef(ref).getActor(), lamp);
    EXPECT_TRUE(lamp->isDestructionRequested());
    EXPECT_EQ(lamp->getUserFriendly(), String8("<EMPTY>"));
}

TEST_F(SpawnClipPlayerTest, ParentsByPathOrBySpawnClipAndCyclesEnd)
{
    Actor& stage = actor("stage");
    stage.setPos(Vec3d(5.0f, 1.0f, 0.0f));
    play("clip SpawnActorClip\n actorFile world/a.tpl\n friendlyName onStage\n parent stage\n position 1 0 0\n"
         "clip SpawnActorClip\n actorFile world/b.tpl\n friendlyName child\n parent boss\n"
         "clip SpawnActorClip\n actorFile world/c.tpl\n friendlyName boss\n"
         "clip SpawnActorClip\n actorFile world/d.tpl\n friendlyName ping\n parent pong\n"
         "clip SpawnActorClip\n actorFile world/e.tpl\n friendlyName pong\n parent ping\n");
    // A parent found by its path gives its position.
    ASSERT_NE(spawned(0), nullptr);
    EXPECT_FLOAT_EQ(spawned(0)->getLocalInitialPos().getX(), 6.0f);
    EXPECT_FLOAT_EQ(spawned(0)->getLocalInitialPos().getY(), 1.0f);
    // The boss clip, listed after its child, spawned once for both; the
    // names in a cycle end with every actor spawned.
    for (u32 i = 1; i < 5; ++i)
        EXPECT_NE(spawned(i), nullptr) << i;
    EXPECT_EQ(m_worlds->getSpawningCount(), 5u);
}

TEST_F(SpawnClipPlayerTest, AnActorNotSpawnedKeepsPlayWaitingButPlayAtStarts)
{
    play("clip SpawnActorClip\n start 0\n duration 10\n actorFile world/not-an-actor.png\n friendlyName x\n");
    EXPECT_EQ(spawned(0), nullptr);
    m_player->stop();
    m_player->play();
    at(1.0);
    at(2.0);
    EXPECT_EQ(m_player->getState(), PlayerState_StartRequested);
    m_player->playAt(3);
    at(4.0);
    EXPECT_EQ(m_player->getState(), PlayerState_Started);
}

namespace
{
// The sound-set player of the tape's first clip, using `sounds` (a loaded
// test actor) as its sound set instead of the spawned one.
SoundSetClipPlayer& useSoundSet(TapePlayer& player, Actor& sounds)
{
    auto* soundSet = DynamicCast<SoundSetClipPlayer>(player.getClipPlayer(0));
    soundSet->m_soundSetActorRef = ActorRef(sounds.getRef());
    return *soundSet;
}
} // namespace

TEST_F(SpawnClipPlayerTest, ASoundSetTapeWaitsForItsActor)
{
    play("clip SoundSetClip\n start 0\n duration 10\n soundSet world/sounds.tpl\n");
    auto* soundSet = DynamicCast<SoundSetClipPlayer>(m_player->getClipPlayer(0));
    ASSERT_NE(soundSet, nullptr);
    Actor* spawnedSet = soundSet->m_soundSetActorRef.getActor();
    ASSERT_NE(spawnedSet, nullptr); // spawned, still loading
    m_spawnedRefs.push_back(spawnedSet->getRef());
    EXPECT_FALSE(m_player->isReady());
    m_player->stop();
    m_player->play();
    at(1.0);
    EXPECT_EQ(m_player->getState(), PlayerState_StartRequested);

    Actor& sounds = actor("sounds");
    add<SoundComponent>(sounds).m_soundNames.push_back(StringID("chime"));
    sounds.loadResources();
    soundSet->m_soundSetActorRef = ActorRef(sounds.getRef());
    at(2.0);
    EXPECT_EQ(m_player->getState(), PlayerState_Started);
}

TEST_F(SpawnClipPlayerTest, SoundSetPlaysItsFirstSoundOnTheMappedChannel)
{
    struct Case
    {
        const char* name;
        s32 channel;
        bool mapOwnerToController2;
        s32 stopsOnEnd;
        u32 device; // 0: nothing plays
    };
    const Case cases[] = {
        {"tv", 3, false, 1, 1u},
        {"controller 3", 7, false, 1, 16u},
        {"owner mapped to controller 2", 1, true, 1, 8u},
        {"none", 9, false, 1, 0u},
        {"keeps playing after its end", 3, false, 0, 1u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        release();
        m_actors.clear();
        m_resolver.actors.clear();
        Actor& left = actor("left");
        left.setPos(Vec3d(-2.0f, 0.0f, 0.0f));
        Actor& right = actor("right");
        right.setPos(Vec3d(4.0f, 2.0f, 0.0f));
        Actor& sounds = actor("sounds");
        RecordingSoundComponent& component = add<RecordingSoundComponent>(sounds);
        component.m_soundNames.push_back(StringID("chime"));
        component.m_soundNames.push_back(StringID("gong"));
        sounds.loadResources();
        play("clip SoundSetClip\n start 0\n duration 10\n actor left\n actor right\n soundSet world/sounds.tpl\n"
             " channel " + std::to_string(c.channel) + "\n stopsOnEnd " + std::to_string(c.stopsOnEnd) + "\n");
        m_spawnedRefs.push_back(
            DynamicCast<SoundSetClipPlayer>(m_player->getClipPlayer(0))->m_soundSetActorRef);
        SoundSetClipPlayer& soundSet = useSoundSet(*m_player, sounds);
        SoundDictionary dictionary;
        dictionary.set(SoundChannel_OwnerController, SoundChannel_Controller2);
        if (c.mapOwnerToController2)
            soundSet.m_dic = &dictionary;

        at(5.0);
        if (c.device == 0)
        {
            EXPECT_TRUE(component.m_playing.empty());
            EXPECT_EQ(soundSet.m_soundHandle, InvalidSoundHandle);
            continue;
        }
        ASSERT_EQ(component.m_playing.size(), 1u);
        EXPECT_EQ(component.m_playing[0].m_name, StringID("chime"));
        EXPECT_EQ(component.m_playing[0].m_device, c.device);
        EXPECT_FLOAT_EQ(component.m_playing[0].m_pos.getX(), 1.0f); // the targets' mean
        EXPECT_FLOAT_EQ(component.m_playing[0].m_pos.getY(), 1.0f);
        at(15.0);
        EXPECT_EQ(component.m_playing.size(), c.stopsOnEnd ? 0u : 1u);
        seek(-5.0); // after a reinit nothing of the clip plays
        EXPECT_TRUE(component.m_playing.empty());
    }
}
