// Sound components: the sound component template's resource lists, the
// music-track component's scene data and the music volume controller.

#include "engine/actors/ActorTestSupport.h"
#include "engine/scene/SceneTestSupport.h"

#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/Sound/MusicControllerComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicTrackBrick.h"
#include "engine/resources/ResourceContainer.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/sound/music/MusicDescriptor.h"
#include "engine/sound/music/MusicManager.h"
#include "engine/sound/music/MusicPart_Template.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Lets std::unique_ptr release an object through deleteCategory instead of a plain delete. The
// components that createComponent returns are held this way.
template <typename T>
struct CategoryDeleter
{
    void operator()(T* object) const { deleteCategory(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, CategoryDeleter<T>>;

// ---------------------------------------------------------------- sound component

SoundDescriptor_Template* descriptor(const char* name, std::vector<const char*> files, bool stream = false,
                                     bool prefetched = false)
{
    // The callers push the returned pointer straight into a template's list and do not free it
    // themselves.
    auto* d = new (MemoryId::mId_Serialization) SoundDescriptor_Template();
    d->m_name = StringID(name);
    d->m_isStream = stream ? 1 : 0;
    d->m_isPrefetched = prefetched ? 1 : 0;
    // The paths go to the plain list, not to the intro, body or outro lists. With no path at all
    // the list stays empty, which is how the "silence" descriptor is made.
    for (const char* file : files)
        d->m_filesOld.push_back(Path(file));
    return d;
}

// A sound manager up (descriptors prepare only then), a resource manager
// creating the real sound resource classes, and an actor template with its
// container.
class SoundComponentTemplateTest : public testing::Test
{
protected:
    // The order counts. The manager must be up before a descriptor is loaded, the resource classes
    // must have their creators before a load asks for resources, and the container must exist
    // because the loaded template's resources end up in it.
    void SetUp() override
    {
        m_sound.init(1, &m_config);
        Sound::registerResourceClasses();
        m_actorTemplate.acquireResourceContainer(0);
    }
    void TearDown() override
    {
        // The container goes first, while the creators and the sound manager are still there. The
        // creators are set through static calls, so they would outlast this fixture and are put
        // back to null for the tests that follow.
        m_actorTemplate.releaseResourceContainer(0);
        ResourceLoader::registerCreator(ResourceType_Sound, nullptr);
        ResourceLoader::registerCreator(ResourceType_SoundStreamed, nullptr);
        m_sound.destroy();
    }

    // The template as a cooked file reads it back, tied to the actor template.
    void cookAndLoad(SoundComponent_Template& source, SoundComponent_Template& loaded)
    {
        // Reading into a second object proves that the checked values came through the bytes and
        // were not left over from the source. A failed ASSERT returns from this helper only, so
        // the calling test would go on with a template that was not fully loaded.
        const std::vector<u8> bytes = QANTest::writeCooked(source);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(QANTest::readCooked(loaded, bytes));
        // Reading the bytes cannot restore this link, and onTemplateLoaded needs it: through the
        // actor template it reaches the resource container and the effect controller's tags.
        loaded.setActorTemplate(&m_actorTemplate);
        EXPECT_TRUE(loaded.onTemplateLoaded(0));
    }

    // Declared before the manager that is given its address, so it is destroyed after it.
    SoundConfig_Template m_config;
    SoundManager m_sound;
    ResourceManager m_resources;
    Actor_Template m_actorTemplate;
};

// Follows one template from source to cooked bytes to loaded resources. The expected keys are the
// component's own names in the order they were added, then the feedback sounds that its actor's
// tags bring in.
TEST_F(SoundComponentTemplateTest, OneListPerNameInKeyOrderAndNothingAfterDelete)
{
    SoundComponent_Template source;
    // Of two descriptors with the same name the first supplies the files: the key "step" ends with
    // a.wav and b.wav, and dup.wav appears nowhere in the expected table.
    source.m_soundList.push_back(descriptor("step", {"snd/a.wav", "snd/b.wav"}));
    source.m_soundList.push_back(descriptor("step", {"snd/dup.wav"}));
    // A descriptor without files still gets its key, with an empty list behind it, so it counts
    // among the keys but not among the resources.
    source.m_soundList.push_back(descriptor("silence", {}));
    // "song" and "wind" differ in the prefetch flag only, so the table below can show that the
    // flag reaches the streamed resource.
    source.m_soundList.push_back(descriptor("song", {"snd/m.wav"}, true, true));
    source.m_soundList.push_back(descriptor("wind", {"snd/w.wav"}, true, false));
    source.m_defaultSound = StringID("step");
    InputDesc speed;
    speed.m_id = StringID("speed");
    speed.m_type = InputType_U32;
    source.m_inputList.push_back(speed);
    auto* music = new (MemoryId::mId_Serialization) EventPlayMusic();
    music->m_name = StringID("theme");
    source.m_musicList.push_back(music);

    // The actor's effect controller brings the feedback sounds of its tags:
    // one named like a component descriptor (nothing), one streamed and
    // prefetched that only the feedback manager has (unprefetched resources).
    // The table's controls owned by "hit" name the first two; the generic
    // last tag of the actor owns nothing.
    FeedbackFXManager_Template feedbackTable;
    feedbackTable.m_soundDescriptorTemplates.push_back(descriptor("song", {"snd/other.wav"}));
    feedbackTable.m_soundDescriptorTemplates.push_back(descriptor("cheer", {"snd/fb.wav"}, true, true));
    feedbackTable.m_soundDescriptorTemplates.push_back(descriptor("boo", {"snd/boo.wav"}));
    // Indexing creates the missing entries on the way down. Each control is filled before the next
    // one is added, so no reference is used after the table has grown.
    FXControl& hit = feedbackTable.m_actors[StringID("hit")].m_targets[StringID("AnyMaterial")].m_actions[StringID("land")];
    hit.m_owner = StringID("hit");
    hit.m_sounds.push_back(StringID("song"));
    hit.m_sounds.push_back(StringID("cheer"));
    FXControl& generic = feedbackTable.m_actors[StringID("AnyActor")].m_targets[StringID("AnyMaterial")].m_actions[StringID("land")];
    generic.m_owner = StringID("AnyActor");
    generic.m_sounds.push_back(StringID("boo"));
    // "boo" stays out of the result for two separate reasons: here its owner is a tag that the
    // actor does not list, and above its owner is the generic tag.
    FXControl& unused = feedbackTable.m_actors[StringID("unused")].m_targets[StringID("AnyMaterial")].m_actions[StringID("land")];
    unused.m_owner = StringID("unused");
    unused.m_sounds.push_back(StringID("boo"));
    feedbackTable.onTemplateLoaded(0);
    // Nothing hands this object to the component template, yet it has to be alive during
    // cookAndLoad: "cheer" exists only in its table and still ends among the loaded keys.
    FeedbackFXManager feedback;
    feedback.setTemplate(&feedbackTable);
    // The tags belong to another component of the same actor. The sound component template can
    // find them only through the actor template that cookAndLoad gives it.
    auto* fx = new (MemoryId::mId_Serialization) FXControllerComponent_Template();
    fx->m_feedbackTags.push_back(StringID("hit"));
    fx->m_feedbackTags.push_back(StringID("AnyActor"));
    m_actorTemplate.m_components.push_back(fx);

    // The events come from the published factory.
    ObjectFactory events("SoundComponentEvents");
    // Reading the music list has to create an event from its cooked class, so that class must be
    // registered before cookAndLoad runs.
    events.RegisterObject<EventPlayMusic>();
    EventBroadcaster::setEventsFactory(&events);
    SoundComponent_Template loaded;
    cookAndLoad(source, loaded);
    // The broadcaster was given the address of a local object, so the pointer is cleared once the
    // load is over.
    EventBroadcaster::setEventsFactory(nullptr);

    EXPECT_EQ(loaded.m_defaultSound, StringID("step"));
    ASSERT_EQ(loaded.m_inputList.size(), 1u);
    EXPECT_EQ(loaded.m_inputList[0].m_type, InputType_U32);
    ASSERT_EQ(loaded.m_musicList.size(), 1u);
    // The cast is sound because EventPlayMusic is the only class the factory can create.
    EXPECT_EQ(static_cast<EventPlayMusic*>(loaded.m_musicList[0])->m_name, StringID("theme"));

    const auto& keys = loaded.getResources();
    // Four different names come from the five component descriptors, as "step" is there twice, and
    // "cheer" makes the fifth. The feedback table's "song" adds nothing because that key is
    // already taken.
    ASSERT_EQ(keys.size(), 5u);
    const char* keyOrder[] = {"step", "silence", "song", "wind", "cheer"};
    const u32 listSizes[] = {2, 0, 1, 1, 1};
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(keys.getKeyAt(i), StringID(keyOrder[i]).getId()) << i;
        EXPECT_EQ(keys.getAt(i).size(), listSizes[i]) << keyOrder[i];
    }

    struct Row
    {
        const char* path;
        ResourceType type;
        bool prefetched;
    };
    // The flat index runs through the lists in key order. The sizes 2, 0, 1, 1, 1 put "step" at 0
    // and 1, let "silence" take no place, and leave 2, 3 and 4 to "song", "wind" and "cheer".
    const Row table[] = {
        {"snd/a.wav", ResourceType_Sound, false},
        {"snd/b.wav", ResourceType_Sound, false},
        {"snd/m.wav", ResourceType_SoundStreamed, true},
        {"snd/w.wav", ResourceType_SoundStreamed, false},
        {"snd/fb.wav", ResourceType_SoundStreamed, false},
    };
    ASSERT_EQ(loaded.getResourceCount(), 5u);
    for (u32 i = 0; i < 5; ++i)
    {
        const ResourceID id = loaded.getResourceIdAt(i);
        ASSERT_TRUE(id.isValid()) << i;
        EXPECT_EQ(id.getResource()->getURI().m_value, Path(table[i].path)) << i;
        EXPECT_EQ(id.getResource()->getType(), table[i].type) << i;
        // Only a streamed resource has the prefetch flag, so the type is tested before the cast.
        // For the two plain sounds the column is not compared.
        if (table[i].type == ResourceType_SoundStreamed)
        {
            EXPECT_EQ(static_cast<StreamedSoundResource*>(id.getResource())->m_isPrefetched, table[i].prefetched) << i;
        }
    }
    // An index equal to the count gives back an invalid id, so the end of the flat range can be
    // asked for.
    EXPECT_FALSE(loaded.getResourceIdAt(loaded.getResourceCount()).isValid());
    EXPECT_EQ(m_actorTemplate.getResourceContainer()->getResources().size(), 5u);

    // Deleting has to undo both sides of the load: the template's own lists and the entries it put
    // in the actor's shared container.
    loaded.onTemplateDelete(0);
    EXPECT_EQ(loaded.getResourceCount(), 0u);
    EXPECT_EQ(loaded.getResources().size(), 0u);
    EXPECT_TRUE(m_actorTemplate.getResourceContainer()->getResources().empty());
    // The descriptor object is still in the list after the delete; only its prepared state is
    // gone.
    EXPECT_FALSE(loaded.m_soundList[0]->isValid());
}

// Gives the reader three kinds of bad input, all derived from one good buffer: too few bytes, an
// event class that the factory does not know, and an element count far larger than the data.
TEST_F(SoundComponentTemplateTest, BadCookedDataFailsCleanly)
{
    ObjectFactory events("SoundComponentEvents");
    events.RegisterObject<EventPlayMusic>();
    EventBroadcaster::setEventsFactory(&events);
    SoundComponent_Template source;
    source.m_soundList.push_back(descriptor("step", {"snd/a.wav"}));
    auto* music = new (MemoryId::mId_Serialization) EventPlayMusic();
    source.m_musicList.push_back(music);
    // The bus-mix list takes the same event class as the music list, so one registered class is
    // enough to read the good buffer.
    auto* mix = new (MemoryId::mId_Serialization) EventPlayMusic();
    source.m_busMixList.push_back(mix);
    const std::vector<u8> good = QANTest::writeCooked(source);
    ASSERT_FALSE(good.empty());

    // Every cut fails.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        SoundComponent_Template t;
        EXPECT_FALSE(QANTest::readCooked(t, std::vector<u8>(good.begin(), good.begin() + cut))) << cut;
    }
    // The bus-mix event's class CRC is the last one cooked: unknown, the read fails.
    EventBroadcaster::setEventsFactory(nullptr);
    // This factory has no class registered. The bytes are the unchanged good ones, so the failure
    // can only come from the class lookup.
    ObjectFactory none("NoEvents");
    EventBroadcaster::setEventsFactory(&none);
    SoundComponent_Template unknown;
    EXPECT_FALSE(QANTest::readCooked(unknown, good));
    // The working factory is put back so that the last read fails because of its count and not
    // because of an unknown class.
    EventBroadcaster::setEventsFactory(&events);
    // A huge descriptor count with nothing behind it fails before allocating.
    std::vector<u8> hostile = good;
    const u32 offset = 4; // after the stream's data version, the descriptor count
    // The count is stored with its high byte first. The one descriptor is 00 00 00 01, and
    // changing the two high bytes makes it 7F FF 00 01, which is 2147418113 elements.
    hostile[offset] = 0x7F;
    hostile[offset + 1] = 0xFF;
    SoundComponent_Template counted;
    EXPECT_FALSE(QANTest::readCooked(counted, hostile));
    // Both factories are locals of this test, so the broadcaster must not keep the address of
    // either.
    EventBroadcaster::setEventsFactory(nullptr);
}

// Runs without a sound manager. The generator's seed and current value both start from the class's
// static seed, so components begin with the same random state.
TEST(SoundComponentTest, DefaultsAndItsOwnDescriptorsRoundTrip)
{
    SoundComponent component;
    EXPECT_EQ(component.m_random.m_seed, SoundComponent::s_randomSeed);
    EXPECT_EQ(component.m_random.m_value, SoundComponent::s_randomSeed);
    EXPECT_EQ(component.m_defaultSoundInstance, InvalidSoundHandle);
    EXPECT_TRUE(component.needsUpdate());
    EXPECT_FALSE(component.needsDraw());

    // These descriptors belong to the component itself and are cooked with it, apart from the list
    // that its template holds.
    component.m_soundListTemplate.push_back(descriptor("extra", {"snd/x.wav"}));
    const std::vector<u8> bytes = QANTest::writeCooked(component);
    SoundComponent back;
    ASSERT_TRUE(QANTest::readCooked(back, bytes));
    ASSERT_EQ(back.m_soundListTemplate.size(), 1u);
    EXPECT_EQ(back.m_soundListTemplate[0]->m_name, StringID("extra"));
}


// Shows how a repeated name is treated at run time: all three descriptors are bound, the name is
// listed once, and a lookup finds the later one. The template's resource lists do the opposite and
// keep the files of the first.
TEST(SoundComponentTest, AnswersToItsTemplatesSoundsOnceEachAfterLoading)
{
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(descriptor("step", {"snd/a.wav"}));
    tpl.m_soundList.push_back(descriptor("step", {"snd/dup.wav"}));
    tpl.m_soundList.push_back(descriptor("wind", {"snd/w.wav"}));
    SoundComponent component;
    // The template comes first because onActorLoaded builds the component's sounds from it.
    component.setTemplate(&tpl);
    component.onActorLoaded(HotReloadType(0));

    vector<StringID> names;
    component.getSoundNames(names);
    // Three descriptors give two names, in the order in which each name first appears.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], StringID("step"));
    EXPECT_EQ(names[1], StringID("wind"));
    // Every sound is bound; the later "step" answers to the name.
    ASSERT_EQ(component.m_soundList.size(), 3u);
    // The map holds positions in m_soundList. The two "step" entries are at 0 and 1, so the value
    // 1 shows that the second replaced the first.
    EXPECT_EQ(component.m_sounds[StringID("step")], 1u);
    EXPECT_EQ(component.m_soundList[1]->getTemplate(), tpl.m_soundList[1]);
    EXPECT_EQ(component.m_soundList[1]->getSoundComponent(), &component);
    // Without a sound manager nothing plays, and nothing is tracked.
    EXPECT_EQ(component.playSound(StringID("wind"), 0, nullptr, StringID(), 1, 1u), InvalidSoundHandle);
    EXPECT_TRUE(component.m_instances.empty());
    EXPECT_FALSE(component.keepAlive());
}

// ---------------------------------------------------------------- music track

// A world whose root scene holds the actors, a conductor and a sound manager.
class MusicComponentsTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because makeWorld comes from it. The sound manager
        // starts without a config here, as these tests prepare no sound descriptors.
        QANSceneTest::SceneFixture::SetUp();
        m_world = makeWorld("maps/song.isc");
        m_sound.init(0);
    }
    void TearDown() override
    {
        m_components.clear(); // before their actors
        // The teardown runs against the order of use: components, then their actors, then the
        // sound manager, and last the base fixture with the scenes.
        m_actors.clear();
        m_sound.destroy();
        QANSceneTest::SceneFixture::TearDown();
    }
    // An actor of the root scene with one component made by `tpl`.
    template <typename C>
    C* addComponent(const ActorComponent_Template& tpl)
    {
        // The number of actors so far makes the name, so the first is "a0" and the second "a1".
        m_actors.emplace_back(QANTest::newActor(("a" + std::to_string(m_actors.size())).c_str()));
        Actor* actor = m_actors.back().get();
        // The actor is put in its scene before the component is attached, because a component
        // learns its scene through its actor.
        actor->setScene(m_world->getRootScene());
        // The cast is not checked: C has to be the class that this template's createComponent
        // really makes.
        auto* component = static_cast<C*>(tpl.createComponent());
        component->setActor(actor);
        component->setTemplate(&tpl);
        // The fixture owns the component from here on, and the caller gets a plain pointer. That
        // pointer stays good when the vector grows, since the vector moves only the owning
        // pointers.
        m_components.emplace_back(component);
        return component;
    }

    World* m_world = nullptr;
    SoundManager m_sound;
    // Never handed to a component, although the music tracks publish their data into it. It only
    // has to be alive while they finalize and are destroyed.
    Conductor m_conductor;
    std::vector<QANTest::ActorPtr> m_actors;
    // Declared after the actors, so that members destroyed in reverse order also release the
    // components before the actors.
    std::vector<Owned<ActorComponent>> m_components;
};

// Two tracks share one root scene. Publishing is first come, first served, but removal goes by
// scene: destroying the second track also takes away the data of the first.
TEST_F(MusicComponentsTest, TheFirstTrackOfARootScenePublishesAndEitherDestructionRemovesIt)
{
    MusicTrackComponent_Template source;
    source.m_trackData.m_path = Path("songs/tune.ogg");
    source.m_trackData.m_decibelVolume = -3.0f;
    source.m_trackData.m_structure.m_markers.push_back(0);
    source.m_trackData.m_structure.m_markers.push_back(24000);
    MusicTrackComponent_Template first;
    ASSERT_TRUE(QANTest::readCooked(first, QANTest::writeCooked(source)));
    EXPECT_EQ(first.m_trackData.m_path, Path("songs/tune.ogg"));
    EXPECT_EQ(first.m_trackData.m_decibelVolume, -3.0f);
    MusicTrackComponent_Template second;
    second.m_trackData.m_path = Path("songs/other.ogg");

    auto* a = addComponent<MusicTrackComponent>(first);
    auto* b = addComponent<MusicTrackComponent>(second);
    EXPECT_EQ(a->getListenerName(), String8("MusicTrackComponent"));
    const ObjectRef root = m_world->getRootScene()->getUID();
    ASSERT_TRUE(root.isValid());
    a->onFinalizeLoad();
    b->onFinalizeLoad();
    EXPECT_EQ(a->getSceneUID(), root);
    // The comparison is between addresses: the conductor holds the template's own track data, not
    // a copy. The second track finalized later and did not replace it.
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(root), &first.m_trackData);

    // The conductor's brick of that scene finds the song, then loses it.
    const u32 block = m_conductor.addBlock(MusicScoreType_Gameplay, BlockDescriptor());
    BrickDescriptor window;
    window.m_duration = 16;
    MusicTrackBrick* brick = m_conductor.addBrick<MusicTrackBrick>(MusicScoreType_Gameplay, block, window);
    // The brick knows its song only through this scene id and looks it up at each call, so its
    // text follows what the conductor holds at that moment.
    brick->setSceneUID(root);
    // Only the file name of "songs/tune.ogg" is shown, without its folder.
    EXPECT_EQ(brick->getBrickInfos(), String8("tune.ogg"));
    b->onStartDestroy();
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(root), nullptr);
    EXPECT_EQ(brick->getBrickInfos(), String8("No Wave"));
    a->onStartDestroy(); // nothing left to remove
    EXPECT_EQ(m_conductor.getSceneData<MusicTrackData>(root), nullptr);
}

// ---------------------------------------------------------------- controller

// A music instance that plays from the start and counts the volumes it is given.
struct VolumeCountingInstance : MusicInstance
{
    SoundHandle getHandle() const override { return SoundHandle(3); }
    MusicDescriptor* getDescriptor() const override { return m_descriptor; }
    void setDescriptor(MusicDescriptor* descriptor) override { m_descriptor = descriptor; }
    // The state answers are fixed: playing, past the initial state and not stopping. The
    // controller therefore has a running instance whose volume it can set.
    bool isPlaying() const override { return true; }
    bool isInInitialState() const override { return false; }
    bool isStopping() const override { return false; }
    bool hasTransitionChild() const override { return false; }
    StringID getLastPlayedNode() const override { return StringID("loop"); }
    void update(f32) override {}
    void setDelay(f32) override {}
    void setOffsetTime(f32) override {}
    void playNode(StringID, f32, f32) override {}
    void playTransition(MusicInstance*, StringID, f32, f32, f32, bool, u32) override {}
    void stop(f32) override {}
    void stopOnNext(u32) override {}
    // The one call that leaves a trace. The list keeps each value in order, so a test can check
    // both how often the volume was set and to what.
    void setDecibelVolume(f32 dB) override { m_volumes.push_back(dB); }
    bool playSyncWithMetronome(SoundHandle, u32, f32) override { return true; }
    void reset() override {}

    MusicDescriptor* m_descriptor = nullptr;
    std::vector<f32> m_volumes;
};

class MusicControllerTest : public MusicComponentsTest
{
protected:
    void SetUp() override
    {
        MusicComponentsTest::SetUp();
        MusicManager* music = m_sound.getMusicManager();
        ASSERT_NE(music, nullptr);
        m_descriptor.init(MusicPartSet_Template(), vector<Input>(), 1, nullptr);
        // The manager takes instances from its free list, so putting this one there makes play use
        // it in place of a real one.
        music->m_freeMusicInstanceArray.push_back(&m_instance);
        music->registerMusicDescriptor(&m_descriptor);
        music->play(1, StringID("loop"), 0.0f, 0.0f, 0.0f, 0, false, StringID(), 0.0f, 0.0f);
        // Starting the music may already have set a volume. The list is emptied so that the tests
        // count only what the controller applies.
        m_instance.m_volumes.clear();

        // Input "crowd" from 0..1 to -20..0 dB; "other" is a second input.
        m_template.m_metronomeType = 1;
        // The controller's metronome type is 1, the same number that play was given above, which
        // is how it reaches this instance. The mapping is linear: an input of 0 gives -20 dB, 0.25
        // gives -15 dB and 1 gives 0 dB.
        m_template.m_musicVolume.m_input = StringID("crowd");
        m_template.m_musicVolume.m_minVal = -20.0f;
        m_template.m_musicVolume.m_maxVal = 0.0f;
        // "crowd" comes second on purpose: a controller that took the first input instead of
        // looking for the name would read "other" and fail.
        for (const char* name : {"other", "crowd"})
        {
            InputDesc desc;
            desc.m_id = StringID(name);
            m_template.m_inputList.push_back(desc);
        }
    }
    void TearDown() override
    {
        // The descriptor is a member of this fixture, while the manager goes away in the base
        // TearDown. It is unregistered while the manager can still be asked.
        m_sound.getMusicManager()->unregisterMusicDescriptor(&m_descriptor);
        MusicComponentsTest::TearDown();
    }
    MusicControllerComponent* controller(const MusicControllerComponent_Template& tpl)
    {
        auto* c = addComponent<MusicControllerComponent>(tpl);
        // Loading fills the component's input list from the template and lets it hear the actor's
        // events, so it has to happen before the first send.
        c->onActorLoaded(HotReloadType(0));
        return c;
    }
    void send(const char* name, f32 value)
    {
        EventSetFloatInput e;
        e.m_inputName = StringID(name);
        e.m_inputValue = value;
        // The event goes to the newest actor, which is that of the last controller made. Calling
        // this before controller() would find no actor.
        m_actors.back()->broadcastEvent(&e);
    }

    MusicDescriptor m_descriptor;
    VolumeCountingInstance m_instance;
    MusicControllerComponent_Template m_template;
};

TEST_F(MusicControllerTest, CookedTemplateReadsBackInOrder)
{
    MusicControllerComponent_Template back;
    ASSERT_TRUE(QANTest::readCooked(back, QANTest::writeCooked(m_template)));
    EXPECT_EQ(back.m_metronomeType, 1u);
    EXPECT_EQ(back.m_musicVolume.m_input, StringID("crowd"));
    EXPECT_EQ(back.m_musicVolume.m_minVal, -20.0f);
    ASSERT_EQ(back.m_inputList.size(), 2u);
    EXPECT_EQ(back.m_inputList[1].m_id, StringID("crowd"));
}

// The controller reacts in two steps: an event stores its value and marks the inputs as updated,
// and the next Update turns the stored value into one volume and clears the mark.
TEST_F(MusicControllerTest, OneVolumePerUpdateFromTheInputsOfThatMoment)
{
    MusicControllerComponent* c = controller(m_template);
    ASSERT_EQ(c->getInputList().size(), 2u);
    EXPECT_EQ(c->getInputList()[1].f32Value, 0.0f);

    c->Update(0.1f);
    // With an input of 0 the mapping would give -20 dB. It must not be applied before an event
    // arrives, or the music would drop as soon as the controller loads.
    EXPECT_TRUE(m_instance.m_volumes.empty()) << "no input event yet";

    // Two events in a frame: the last value counts, one volume is applied.
    send("crowd", 0.25f);
    send("crowd", 0.5f);
    c->Update(0.1f);
    // The second Update finds no new event and adds nothing, so the list still holds one entry.
    c->Update(0.1f);
    ASSERT_EQ(m_instance.m_volumes.size(), 1u);
    // Half of the way from -20 to 0 dB is -10 dB. The earlier 0.25 would have given -15 dB, so
    // this also shows that the last event won.
    EXPECT_FLOAT_EQ(m_instance.m_volumes[0], -10.0f);

    // A name it does not have still re-applies the volume from unchanged inputs.
    send("nobody", 1.0f);
    // The mark is set even when no input has the event's name.
    EXPECT_TRUE(c->isInputUpdated());
    c->Update(0.1f);
    ASSERT_EQ(m_instance.m_volumes.size(), 2u);
    EXPECT_FLOAT_EQ(m_instance.m_volumes[1], -10.0f);
    EXPECT_EQ(c->getInputList()[0].f32Value, 0.0f);
}

// The volume mapping is left without an input name here. The event still updates the input list,
// but Update has nothing to map and leaves the instance alone.
TEST_F(MusicControllerTest, AMappingWithoutInputNeverChangesTheVolume)
{
    MusicControllerComponent_Template silent;
    silent.m_metronomeType = 1;
    InputDesc desc;
    desc.m_id = StringID("crowd");
    silent.m_inputList.push_back(desc);
    MusicControllerComponent* c = controller(silent);
    send("crowd", 1.0f);
    c->Update(0.1f);
    EXPECT_TRUE(m_instance.m_volumes.empty());
    EXPECT_EQ(c->getInputList()[0].f32Value, 1.0f);
}

} // namespace
