// Sound instances on the audio engine's voices, mixed by the voice library's
// stand-in: the pool, series of files, the remote speakers' user counts and
// the sound component's plays, checked in the mix itself.

#include "SoundDisc.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Sounds/Sound.h"
#include "core/memory/Memory.h"
#include "core/archive/ArchiveMemory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/WorldManager.h"
#include "engine/actors/managers/FeedbackFXManager.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundInstance.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/SimpleDataProvider.h"
#include "engine/sound/StreamedSoundResource.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackInstance.h"
#include "engine/sound/musictrack/MusicTrackManager.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The per-remote speaker user counts the instances keep.
class SpeakerCounts : public InputAdapter
{
public:
    // One call may name several remotes: bit i of the mask raises count i by one. These are remote
    // bits, not the device bits given to a play; device 0x08 arrives here as remote 1 and device
    // 0x20 as remote 3.
    void addPlayingSoundInstance(u32 mask) override
    {
        for (u32 i = 0; i < 4; ++i)
            if (mask & (1u << i))
                ++m_users[i];
    }
    // Counts stop at zero, so a surplus removal shows only where the count started higher. The
    // series test therefore begins with two users on its remote.
    void removePlayingSoundInstance(u32 mask) override
    {
        for (u32 i = 0; i < 4; ++i)
            if ((mask & (1u << i)) && m_users[i] > 0)
                --m_users[i];
    }
    s32 m_users[4] = {0, 0, 0, 0};
};

constexpr u32 kFramesPerStep = 10;                         // 10 voice frames of 96 samples
constexpr f32 kStep = kFramesPerStep * 96.0f / 32000.0f; // 30 ms

// Drives sound instances without real time: the manager updates on a fixed step and the voice
// library mixes exactly the frames asked for. Tests can therefore count steps to know how much
// sound has played, 33 steps being 0.99 s, and read the result from the captured mix.
class SoundInstanceVoices : public QANTest::SoundDisc
{
protected:
    // The base fixture comes first, since the manager plays on the audio engine and adapter it
    // builds. With manual pacing the mix moves on only in runFrames, which makes the captured
    // samples repeatable.
    void SetUp() override
    {
        QANTest::SoundDisc::SetUp();
        ax::setCapture(true);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
        m_manager = std::make_unique<SoundManager>();
        // The manager gets the address of the fixture's configuration. The pause test changes the
        // fade times after this call and relies on the manager seeing them.
        m_manager->init(1, &m_config);
        m_input = std::make_unique<SpeakerCounts>();
    }
    // Users go before what they point to: descriptors before their templates, the manager with its
    // instances before the sounds they hold. The output is closed while the audio stack still
    // exists, which only the base TearDown at the end removes.
    void TearDown() override
    {
        m_descriptors.clear();
        m_templates.clear();
        m_manager.reset();
        m_input.reset();
        m_sounds.clear();
        ax::closeOutput();
        ax::setCapture(false);
        QANTest::SoundDisc::TearDown();
    }

    // A memory-resident ADPCM sine of that length, as the cooker writes it.
    Sound* makeSound(f32 seconds, f32 frequency = 440.0f)
    {
        aulocook::PcmWave wave;
        wave.channels = 1;
        wave.sampleRate = 32000;
        // The length is in samples at 32 kHz, so 0.1 s gives 3200. The amplitude of 9000 below is
        // about 0.27 of full scale, which leaves room for several sounds in the mix and is the
        // level the WAV test reckons with.
        const u32 n = u32(seconds * 32000.0f);
        for (u32 i = 0; i < n; ++i)
            wave.samples.push_back(s16(std::lround(9000.0 * std::sin(2.0 * 3.14159265358979 * frequency * i / 32000.0))));
        const std::vector<u8> cooked = aulocook::cookAdpcm(wave, false, {}, 0);
        EXPECT_FALSE(cooked.empty());
        // Each sound is held by its own pointer, so the raw pointer returned here stays valid when
        // the vector grows. The fixture keeps the sounds until the manager is gone.
        m_sounds.push_back(std::make_unique<Sound>(Path("sound/sine.aulo")));
        aulocook::MemoryStream stream(cooked);
        EXPECT_TRUE(m_sounds.back()->loadFrom(stream));
        return m_sounds.back().get();
    }
    // A descriptor template of `files` files (prepared), owned by the fixture.
    SoundDescriptor_Template* makeTemplate(const char* name, u32 intro, u32 body, u32 outro)
    {
        // The paths filled in below only give the series its structure: how many intro, body and
        // outro files there are and in which order. The sounds that are heard are passed to play
        // or lent by a component, so none of these files has to exist on the disc.
        m_templates.push_back(std::make_unique<SoundDescriptor_Template>());
        SoundDescriptor_Template* tpl = m_templates.back().get();
        tpl->m_name = StringID(name);
        for (u32 i = 0; i < intro; ++i)
            tpl->m_filesIntro.push_back(Path(("sound/intro" + std::to_string(i) + ".wav").c_str()));
        for (u32 i = 0; i < body; ++i)
            tpl->m_filesBody.push_back(Path(("sound/body" + std::to_string(i) + ".wav").c_str()));
        for (u32 i = 0; i < outro; ++i)
            tpl->m_filesOutro.push_back(Path(("sound/outro" + std::to_string(i) + ".wav").c_str()));
        return tpl;
    }
    // The template is prepared before the descriptor reads it. A component is needed only where
    // the descriptor must find further files, as in a series; a single sound is passed straight to
    // play.
    SoundDescriptor* bind(SoundDescriptor_Template* tpl, SoundComponent* component = nullptr)
    {
        tpl->onTemplateLoaded();
        m_descriptors.push_back(std::make_unique<SoundDescriptor>());
        m_descriptors.back()->init(tpl, component, 1);
        return m_descriptors.back().get();
    }
    // Acquiring and starting are separate steps in the manager. A refused acquisition is not
    // played, and its invalid handle is returned so that the test can check the refusal.
    SoundHandle play(Sound* sound, SoundDescriptor* desc, u32 devices = 0)
    {
        const SoundHandle handle = m_manager->acquireInstance(sound, ObjectRef(), desc, devices);
        if (handle != InvalidSoundHandle)
            m_manager->play(handle);
        return handle;
    }
    // One engine frame, then the voice frames of its length.
    void step(u32 count = 1)
    {
        for (u32 i = 0; i < count; ++i)
        {
            // The update comes before the mix, so stops, releases and delays that fall due take
            // effect in the same step's samples. Tests that count steps depend on this order.
            m_manager->update(kStep);
            ASSERT_TRUE(ax::runFrames(kFramesPerStep));
        }
    }
    InstanceManager& pool() { return *m_manager->getInstanceManager(); }

    SoundConfig_Template m_config;
    std::unique_ptr<SoundManager> m_manager;
    std::unique_ptr<SpeakerCounts> m_input;
    std::vector<std::unique_ptr<Sound>> m_sounds;
    std::vector<std::unique_ptr<SoundDescriptor_Template>> m_templates;
    std::vector<std::unique_ptr<SoundDescriptor>> m_descriptors;
};

TEST_F(SoundInstanceVoices, TheSixtyFifthPlayIsRefusedUntilAnInstanceEndedAndItsVoiceWent)
{
    Sound* sound = makeSound(0.2f);
    SoundDescriptor* desc = bind(makeTemplate("tick", 0, 1, 0));
    std::vector<SoundHandle> handles;
    // Each play takes an instance of its own, even with the same sound and descriptor, so this
    // loop empties the pool exactly. No update runs in between, so nothing can be released early.
    for (u32 i = 0; i < SoundManager::INSTANCE_COUNT; ++i)
    {
        handles.push_back(play(sound, desc));
        ASSERT_NE(handles.back(), InvalidSoundHandle) << "play " << i;
    }
    EXPECT_EQ(pool().getFreeCount(), 0u);
    EXPECT_EQ(play(sound, desc), InvalidSoundHandle) << "the pool is empty";
    step();
    EXPECT_TRUE(m_manager->isPlaying(handles[0]));

    // Stopped at once, its voice asked to go: released at the next update,
    // reused once the callback has freed the voice.
    m_manager->getInstance(handles[0])->stop(0.0f);
    // The sound counts as ended right after the stop, but its handle stays valid until the
    // manager's next update. Only then does the instance return to the pool, which is why the free
    // count is read after a step.
    EXPECT_FALSE(m_manager->isPlaying(handles[0]));
    step();
    EXPECT_EQ(m_manager->getInstance(handles[0]), nullptr) << "released at the manager's update";
    EXPECT_EQ(pool().getFreeCount(), 1u);
    const SoundHandle again = play(sound, desc);
    ASSERT_NE(again, InvalidSoundHandle);
    // Were the old value given out again, a caller still holding the first handle would control a
    // sound that is not its own.
    EXPECT_NE(again, handles[0]) << "a new handle for the reused instance";

    // Every sound ends by itself: the pool fills again.
    step(12);
    // Twelve steps are 0.36 s, longer than the 0.2 s of each sound, including the one started
    // last.
    EXPECT_EQ(pool().getUsedCount(), 0u);
    EXPECT_EQ(pool().getFreeCount(), SoundManager::INSTANCE_COUNT);
}

// Both refusals come from the manager, one for a sound without data and one for a missing
// descriptor. The full free count at the end shows that no instance stayed taken on either path.
TEST_F(SoundInstanceVoices, FailedAcquisitionsGiveTheInstanceBack)
{
    SoundDescriptor* desc = bind(makeTemplate("tick", 0, 1, 0));
    Sound unloaded(Path("sound/none.aulo"));
    EXPECT_EQ(play(&unloaded, desc), InvalidSoundHandle) << "not loaded";
    EXPECT_EQ(play(makeSound(0.1f), nullptr), InvalidSoundHandle) << "no descriptor";
    EXPECT_EQ(pool().getFreeCount(), SoundManager::INSTANCE_COUNT);
}

TEST_F(SoundInstanceVoices, ADelayedSoundCountsItsRemoteSpeakerOnceAndGivesItBack)
{
    Sound* sound = makeSound(0.15f);
    SoundDescriptor_Template* tpl = makeTemplate("ping", 0, 1, 0);
    // The delay is longer than three steps of 30 ms and shorter than four, so the voice is running
    // after the five steps below.
    tpl->m_params.m_delay = 0.1f;
    SoundDescriptor* desc = bind(tpl);
    // In the plays of this file device bit 4 << i stands for remote i: 0x08 is 4 << 1, so count 1
    // has to move and the other three must stay at zero.
    const SoundHandle handle = play(sound, desc, 0x08); // the second remote's speaker only
    ASSERT_NE(handle, InvalidSoundHandle);
    EXPECT_TRUE(m_manager->isPlaying(handle)) << "a delayed sound plays";
    EXPECT_EQ(m_input->m_users[1], 0) << "not started yet";
    // Five steps are 0.15 s, and the delay used 0.1 s of them. The sound lasts 0.15 s, so it is
    // still playing when the count is read; the ten steps later on carry it past its end.
    step(5); // the delay runs out: the voice starts
    EXPECT_EQ(m_input->m_users[1], 1);
    EXPECT_EQ(m_input->m_users[0] + m_input->m_users[2] + m_input->m_users[3], 0);
    EXPECT_EQ(m_manager->getInstance(handle)->getAuloInstance()->getOutDevices(), 0x08u);
    step(10);
    EXPECT_EQ(m_manager->getInstance(handle), nullptr);
    EXPECT_EQ(m_input->m_users[1], 0) << "back to where it was";
}

// The loudest sample of the mix since the last look.
s32 loudestSinceLastLook()
{
    s32 loudest = 0;
    // Taking the capture also empties it, so a call made only for its side effect starts a new
    // measurement. Samples are widened first, because the magnitude of -32768 does not fit in 16
    // bits.
    for (const s16 sample : ax::takeMainCapture())
        loudest = std::max(loudest, std::abs(s32(sample)));
    return loudest;
}

TEST_F(SoundInstanceVoices, APausedVoiceFallsSilentAfterItsFadeAndResumesAtOnce)
{
    m_config.m_pauseFadeOut = 0.09f; // three steps
    m_config.m_pauseFadeIn = 0.0f;
    SoundDescriptor_Template* tpl = makeTemplate("hum", 0, 1, 0);
    tpl->m_params.m_loop = 1;
    // The flags are a mask of pause reasons this sound ignores. Reason 4 is in the mask and leaves
    // it playing, while reason 1 is not and pauses it.
    tpl->m_pauseInsensitiveFlags = 4;
    const SoundHandle handle = play(makeSound(0.5f), bind(tpl));
    ASSERT_NE(handle, InvalidSoundHandle);
    step(2);
    const s32 full = loudestSinceLastLook();
    ASSERT_GT(full, 3000);

    m_manager->pauseAll(4, -1.0f);
    step(2);
    EXPECT_GT(loudestSinceLastLook(), full / 2) << "an insensitive reason leaves it playing";
    m_manager->resumeAll(4, -1.0f);

    m_manager->pauseAll(1, -1.0f); // the configured pause fade
    // One step into a fade of three, so the voice must still be heard. Silence here would mean
    // that the pause had cut it off.
    step();
    const s32 fading = loudestSinceLastLook();
    EXPECT_GT(fading, 0) << "still heard while fading";
    // With the step before, this makes 0.15 s since the pause, well past the fade of 0.09 s. The
    // capture taken below drops the end of the fade, so that the next look sees only the paused
    // stretch.
    step(4);
    ASSERT_TRUE(m_manager->getInstance(handle)->m_paused);
    loudestSinceLastLook();
    step(2);
    EXPECT_EQ(loudestSinceLastLook(), 0) << "paused";
    EXPECT_TRUE(m_manager->isPlaying(handle)) << "a paused sound is not released";

    // The configured fade-in is zero, so the level has to be back within the two steps that
    // follow. Half of the full level is asked for, which leaves room for where in the sine the
    // peaks fall.
    m_manager->resumeAll(1, -1.0f);
    step();
    step();
    EXPECT_GT(loudestSinceLastLook(), full / 2) << "back without a fade";
}

// A series of files traced file by file: which file plays is read from the
// resource the instance holds.
class SoundInstanceSeries : public SoundInstanceVoices
{
protected:
    // A component that lends the files of the series' descriptor, in order.
    SoundDescriptor* series(SoundDescriptor_Template* tpl, const std::vector<Sound*>& files)
    {
        tpl->m_params.m_playMode = PlayMode_Serie;
        vector<ResourceID> ids;
        for (Sound* file : files)
            ids.push_back(ResourceID(file));
        // The files are filed under the id of the template's name, which is how the descriptor
        // finds them in the component. Their order must be intro, body, outro, matching the
        // template's counts. They are in place before the descriptor is bound.
        m_component.m_resources.setNewValue(tpl->m_name.getId(), ids);
        return bind(tpl, &m_component);
    }
    // Rewinds the series to index 0, so the caller has to pass the first file of its list. With
    // another file, the sound heard and the descriptor's position would disagree from the start.
    SoundHandle start(SoundDescriptor* desc, Sound* first, u32 devices = 0)
    {
        desc->reinit();
        EXPECT_EQ(desc->getSoundIndex(), 0);
        return play(first, desc, devices);
    }
    // The files the series played, one entry per change of file, until it ended.
    std::vector<const Sound*> trace(SoundHandle handle, u32 maxSteps = 200)
    {
        // Steps the engine itself until the handle is released or maxSteps have run, so the caller
        // learns the outcome by asking for the instance afterwards. The default of 200 steps is 6
        // s.
        std::vector<const Sound*> played;
        for (u32 i = 0; i < maxSteps && m_manager->getInstance(handle); ++i)
        {
            const SoundInstance* instance = m_manager->getInstance(handle);
            const auto* file = static_cast<const Sound*>(instance->m_resource.getResource());
            // Only a playing voice is recorded, so a change of file still under way does not add
            // an entry too soon.
            if (instance->getAuloInstance()->isPlaying() && (played.empty() || played.back() != file))
                played.push_back(file);
            step();
        }
        return played;
    }

    // Descriptors hold on to this component. The fixture's TearDown clears them before its members
    // are destroyed, so none is left when the component goes.
    SoundComponent m_component;
};

// The template keeps its default stopping mode, and the test relies on that being
// FinishCurrentSound. The series passes through three stages: the intro once, the looping body
// until the stop, then the rest of the body followed by the outro.
TEST_F(SoundInstanceSeries, FinishCurrentSoundPlaysTheRestThenTheOutroThenEnds)
{
    Sound* intro = makeSound(0.1f, 300.0f);
    Sound* body = makeSound(0.2f, 400.0f);
    Sound* outro = makeSound(0.1f, 500.0f);
    SoundDescriptor_Template* tpl = makeTemplate("engine", 1, 1, 1);
    tpl->m_params.m_loop = 1; // the body repeats until stopped
    SoundDescriptor* desc = series(tpl, {intro, body, outro});
    const SoundHandle handle = start(desc, intro);
    ASSERT_NE(handle, InvalidSoundHandle);
    EXPECT_TRUE(m_manager->getIsSerial(handle));
    // The loop flag of a series repeats the body files. Were it passed to the voice, the voice
    // would not reach the end of a file and the series could not move on to the outro.
    EXPECT_FALSE(m_manager->isLooping(handle)) << "a series never loops its voice";
    std::vector<const Sound*> played;
    for (u32 i = 0; i < 30; ++i) // 0.9 s: intro, then the body at least three times
    {
        const SoundInstance* instance = m_manager->getInstance(handle);
        ASSERT_NE(instance, nullptr);
        const auto* file = static_cast<const Sound*>(instance->m_resource.getResource());
        if (played.empty() || played.back() != file)
            played.push_back(file);
        step();
    }
    // By now the intro of 0.1 s is over and only the body can be playing, so the first two entries
    // must be intro and body. Checking the size first keeps the indexing below within bounds.
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[0], intro);
    EXPECT_EQ(played[1], body);
    const SoundInstance* instance = m_manager->getInstance(handle);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_resource.getResource(), body);
    m_manager->stop(handle);
    EXPECT_TRUE(m_manager->isPlaying(handle)) << "the current file finishes";
    const std::vector<const Sound*> rest = trace(handle);
    // The trace starts while the body is still playing, so the body is its first entry although it
    // was already recorded before the stop.
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0], body);
    EXPECT_EQ(rest[1], outro);
    EXPECT_EQ(m_manager->getInstance(handle), nullptr) << "ended and released after its outro";
}

TEST_F(SoundInstanceSeries, StopImmediateFadesAtOnceAndOneFileSeriesEndAfterTheirFile)
{
    struct Case
    {
        const char* name;
        SerialStoppingMode mode;
        bool stop;
        u32 maxSteps; // the series must be gone by then
    };
    const Case cases[] = {
        // A 1 s body stopped at once with a 0.1 s fade-out.
        {"stop immediate", StopImmediate, true, 6},
        // One body file, not looping: it ends after its file instead of
        // repeating it for good.
        {"one file, not stopped", FinishCurrentSound, false, 40},
        // Stopped without outro files: ends after the current file.
        {"one file, stopped", FinishCurrentSound, true, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The body of the immediate stop lasts 1 s, far more than its six traced steps of 0.18 s.
        // If the series is gone by then, the fade of 0.1 s ended it and not the end of the file.
        Sound* body = makeSound(c.mode == StopImmediate ? 1.0f : 0.3f);
        SoundDescriptor_Template* tpl = makeTemplate(c.name, 0, 1, 0);
        tpl->m_serialStoppingMode = c.mode;
        tpl->m_params.m_fadeOutTime = 0.1f;
        SoundDescriptor* desc = series(tpl, {body});
        const SoundHandle handle = start(desc, body);
        ASSERT_NE(handle, InvalidSoundHandle);
        step();
        if (c.stop)
            m_manager->stop(handle);
        const std::vector<const Sound*> played = trace(handle, c.maxSteps);
        // For the two finishing cases 40 steps are 1.2 s against a file of 0.3 s. A series that
        // went on repeating its body would still own its instance here.
        EXPECT_EQ(m_manager->getInstance(handle), nullptr);
        EXPECT_LE(played.size(), 1u) << "the file is not played again";
    }
}

TEST_F(SoundInstanceSeries, ASeriesOnOneRemoteKeepsItForEveryFileAndGivesItsCountBack)
{
    // Run without a delay and with one of two steps, because the voice starts at a different
    // moment in each and the speaker must be counted once either way.
    for (const f32 delay : {0.0f, 0.06f})
    {
        SCOPED_TRACE(delay);
        Sound* a = makeSound(0.1f, 300.0f);
        Sound* b = makeSound(0.1f, 600.0f);
        SoundDescriptor_Template* tpl = makeTemplate(delay > 0 ? "late" : "now", 0, 2, 0);
        tpl->m_params.m_delay = delay;
        SoundDescriptor* desc = series(tpl, {a, b});
        m_input->m_users[3] = 2; // other sounds already on that speaker
        const SoundHandle handle = start(desc, a, 0x20);
        ASSERT_NE(handle, InvalidSoundHandle);
        std::vector<const Sound*> files;
        for (u32 i = 0; i < 40 && m_manager->getInstance(handle); ++i)
        {
            const SoundInstance* instance = m_manager->getInstance(handle);
            // The count is checked only while a voice plays, as no user is due during the delay.
            // Device 0x20 is 4 << 3, so the count belongs to remote 3: the two earlier users plus
            // this series make three.
            if (instance->getAuloInstance()->isPlaying())
            {
                EXPECT_EQ(instance->getAuloInstance()->getOutDevices(), 0x20u);
                EXPECT_EQ(m_input->m_users[3], 3) << "one user while a file plays";
                const auto* file = static_cast<const Sound*>(instance->m_resource.getResource());
                if (files.empty() || files.back() != file)
                    files.push_back(file);
            }
            step();
        }
        EXPECT_EQ(m_manager->getInstance(handle), nullptr);
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0], a);
        EXPECT_EQ(files[1], b);
        // The change of file and the end both pass through the count. A user left behind would
        // give 3 here, and one removed too often would give 1.
        EXPECT_EQ(m_input->m_users[3], 2) << "back to its earlier value";
        EXPECT_EQ(m_input->m_users[0] + m_input->m_users[1] + m_input->m_users[2], 0);
    }
}

// ---------------------------------------------------------------- sound component

// Bones at fixed offsets from the actor, once "loaded".
class FixedBones : public AnimLightComponent
{
public:
    bool isLoaded() const override { return true; }
    // Just two bones exist, and an index from 2 up yields null. The array is mutable because the
    // accessor is const yet returns a bone the tests can write to.
    AnimBoneDyn* getBone(u32 index) const override { return index < 2 ? &m_bones[index] : nullptr; }
    mutable AnimBoneDyn m_bones[2];
};

// An actor (with its id server) carrying a sound component made from a
// cooked template, with its sounds' files handed over as loaded resources.
class SoundComponentVoices : public SoundInstanceVoices
{
protected:
    // The id server and the world manager must exist before the actor is created. The actor is
    // allocated from the category that deleteCategory in TearDown expects, so it must not go
    // through plain delete.
    void SetUp() override
    {
        SoundInstanceVoices::SetUp();
        // The engine index belongs to the thread and outlives the fixture, so the earlier value is
        // saved. A negative value means that none was registered, and TearDown then unregisters
        // the thread instead of restoring a number.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        // Only the first entry is set and the rest are zero, so ids can be given out just for
        // thread index 0, the one registered above.
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
        m_worlds = std::make_unique<WorldManager>();
        m_actor = new (MemoryId::mId_Serialization) Actor();
        m_actor->setPos(Vec3d(1.f, 2.f, 0.f));
    }
    // The component goes first, while its template, the actor's id server and the sound manager
    // are still there to be used. The thread index is restored after the id server is gone, and
    // the base TearDown, which deletes the manager, comes last.
    void TearDown() override
    {
        m_actor->ClearComponents(1, 0);
        deleteCategory(m_actor);
        m_loaded.reset();
        m_worlds.reset();
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
        SoundInstanceVoices::TearDown();
    }

    // Fills the old single file list instead of intro, body and outro. The descriptor is allocated
    // from the serialization category, and unless a test keeps it for itself it is handed to a
    // component template's sound list.
    static SoundDescriptor_Template* describe(const char* name, bool loop)
    {
        auto* d = new (MemoryId::mId_Serialization) SoundDescriptor_Template();
        d->m_name = StringID(name);
        d->m_filesOld.push_back(Path((std::string("sound/") + name + ".wav").c_str()));
        d->m_params.m_loop = loop ? 1 : 0;
        return d;
    }
    // The template goes through its cooked form; each named sound plays `files`.
    SoundComponent* load(SoundComponent_Template& source, const std::vector<std::pair<const char*, Sound*>>& files)
    {
        // Writes the template to memory and reads it back, so the component works from what
        // survives the cooked form. A field the serializer leaves out would be missing in the
        // tests too. Each serializer lives in its own block and has ended before its result is
        // used.
        ArchiveMemory archive;
        {
            CSerializerObjectBinary writer;
            writer.Init(&archive, 0);
            source.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
            EXPECT_FALSE(writer.hasError());
        }
        m_loaded = std::make_unique<SoundComponent_Template>();
        {
            ArchiveMemory reading(archive.getData(), archive.getSize());
            CSerializerObjectBinary reader;
            reader.Init(&reading, 0);
            m_loaded->Serialize(&reader, CSerializerObject::Flags_Template);
            EXPECT_FALSE(reader.hasError());
        }
        // Reading restores only the stored fields, so each descriptor template still has to be
        // prepared before the component makes descriptors from it.
        for (SoundDescriptor_Template* d : m_loaded->m_soundList)
            d->onTemplateLoaded();
        auto* component = static_cast<SoundComponent*>(m_loaded->createComponent());
        // The order matters: the component needs its template before it joins the actor, and must
        // be on the actor before it is told that the actor is loaded. Other components it looks
        // up, such as the bones, have to be added before load is called.
        component->setTemplate(m_loaded.get());
        m_actor->AddComponent(component, 0);
        component->onActorLoaded(HotReloadType(0));
        // Stands in for the resource loading: each name gets a list with its one sound. A name
        // left out has no sound to play, which is why the streamed and feedback tests pass an
        // empty list and fill in the resources themselves.
        for (const auto& file : files)
        {
            vector<ResourceID> ids;
            ids.push_back(ResourceID(file.second));
            component->m_resources.setNewValue(StringID(file.first).getId(), ids);
        }
        return component;
    }

    s32 m_previousIndex = -1;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    // The component is given the address of this template, so it must outlive the component. For
    // that reason load is meant to be called once per test; a second call would delete the
    // template the first component was given.
    std::unique_ptr<SoundComponent_Template> m_loaded;
    Actor* m_actor = nullptr;
};

// sox's "stat" of a stretch of a WAV: the maximum amplitude (0..1), or -1.
f64 soxMaxAmplitude(const std::string& wav, f64 from, f64 length)
{
    // The stat effect of sox prints to the error stream, so that stream is joined to the output
    // the pipe reads. The path stands in single quotes and must not contain one itself.
    const std::string command = "sox '" + wav + "' -n trim " + std::to_string(from) + " " + std::to_string(length) +
                                " stat 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1.0;
    std::array<char, 256> line{};
    // Stays at -1 when sox fails or prints no such line. No real amplitude is negative, so a
    // failed run cannot pass for silence in the comparison with 0.
    f64 result = -1.0;
    while (fgets(line.data(), int(line.size()), pipe))
    {
        f64 value = 0.0;
        if (std::sscanf(line.data(), "Maximum amplitude: %lf", &value) == 1)
            result = value;
    }
    pclose(pipe);
    return result;
}

TEST_F(SoundComponentVoices, ANamedSoundIsInTheMixForItsLengthAndSilenceFollows)
{
    // The check needs an external program, so without it the test is skipped and not failed. The
    // other tests in this file look at the captured mix and do not need sox.
    if (std::system("sox --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "sox is not installed (scripts/deps)";
    const std::string wav = (m_root / "mix.wav").string();
    // Replaces the null output opened by the fixture. Pacing stays manual, so the file holds
    // exactly the frames of the steps: 20 steps make 0.6 s.
    ASSERT_TRUE(ax::openOutput({ax::Output_File, wav, ax::Pacing_Manual}));
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(describe("chime", false));
    SoundComponent* component = load(tpl, {{"chime", makeSound(0.3f)}});
    const SoundHandle handle = component->playSound(StringID("chime"), SoundComponent::INVALID_BONE, nullptr,
                                                    StringID(), 1, 0);
    ASSERT_NE(handle, InvalidSoundHandle);
    EXPECT_EQ(component->m_instances.size(), 1u);
    EXPECT_TRUE(component->keepAlive());
    for (u32 i = 0; i < 20; ++i) // 0.6 s
    {
        step();
        component->Update(kStep);
    }
    EXPECT_FALSE(component->isPlaying(handle));
    EXPECT_TRUE(component->m_instances.empty()) << "an ended sound leaves the list";
    EXPECT_FALSE(component->keepAlive());
    // Closed before sox reads the WAV, so that its contents are complete on disk. The fixture
    // closes the output again in TearDown.
    ASSERT_TRUE(ax::closeOutput());

    // The sine peaks at 0.27 of full scale, about 0.19 on each side once
    // panned to the centre; it is there in both halves of its length.
    EXPECT_GT(soxMaxAmplitude(wav, 0.02, 0.12), 0.15);
    // The windows cover 0.02 to 0.14 s and 0.16 to 0.28 s, both inside the sound's 0.3 s. The
    // silent one runs from 0.32 to 0.57 s: it leaves room for the padded last ADPCM frame and ends
    // before the file does.
    EXPECT_GT(soxMaxAmplitude(wav, 0.16, 0.12), 0.15);
    EXPECT_EQ(soxMaxAmplitude(wav, 0.32, 0.25), 0.0) << "silence after its end";
}

TEST_F(SoundComponentVoices, BoneAndActorSoundsKeepTheirOwnPositions)
{
    auto* bones = new (MemoryId::mId_Serialization) FixedBones();
    bones->m_bones[1].m_Pos = Vec2d(0.5f, -1.0f);
    // Added before load, because the sound component looks for the bones when it is told that the
    // actor is loaded. Added later, it would not be found and the bone sound would have nothing to
    // follow.
    m_actor->AddComponent(bones, 0);
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(describe("hum", true));
    tpl.m_soundList.push_back(describe("step", true));
    Sound* sound = makeSound(0.5f);
    SoundComponent* component = load(tpl, {{"hum", sound}, {"step", sound}});
    EXPECT_EQ(component->m_animLight, bones);
    const SoundHandle boneSound = component->playSound(StringID("hum"), 1, nullptr, StringID(), 1, 0);
    const SoundHandle actorSound = component->playSound(StringID("step"), SoundComponent::INVALID_BONE, nullptr,
                                                        StringID(), 1, 0);
    ASSERT_NE(boneSound, InvalidSoundHandle);
    ASSERT_NE(actorSound, InvalidSoundHandle);
    // The actor moves from x = 1 to x = 4 and its bone to x = 4.5. Each sound thus has its own
    // expected place, and one that followed the wrong source is noticed.
    m_actor->setPos(Vec3d(4.f, 0.f, 0.f));
    // Evaluated bones are world positions: the character's bone follows it.
    bones->m_bones[1].m_Pos = Vec2d(4.5f, -1.0f);
    step();
    // Positions are copied to the instances in the component's update, so they are read only after
    // it. The speed of 3 is the plain difference 4 - 1, not divided by the 30 ms step.
    component->Update(kStep);
    const SoundInstance* onBone = m_manager->getInstance(boneSound);
    const SoundInstance* onActor = m_manager->getInstance(actorSound);
    EXPECT_EQ(onBone->m_playMode, SoundComponent::POSITION_BONE);
    EXPECT_FLOAT_EQ(onBone->m_pos.m_x, 4.5f);
    EXPECT_FLOAT_EQ(onBone->m_pos.m_y, -1.0f);
    EXPECT_EQ(onActor->m_playMode, SoundComponent::POSITION_ACTOR);
    EXPECT_FLOAT_EQ(onActor->m_pos.m_x, 4.0f) << "not moved to the bone";
    EXPECT_FLOAT_EQ(onActor->m_pos.m_y, 0.0f);
    EXPECT_FLOAT_EQ(onActor->m_speed.m_x, 3.0f) << "displacement since the play";

    // Placing a sound by hand ends its tie to the actor. The actor still stands at x = 4, so
    // another update would pull the sound back there if the tie remained.
    component->setSoundPos(actorSound, Vec3d(-7.f, 1.f, 0.f));
    step();
    component->Update(kStep);
    EXPECT_FLOAT_EQ(m_manager->getInstance(actorSound)->m_pos.m_x, -7.0f) << "fixed where it was put";
}

TEST_F(SoundComponentVoices, TheDefaultSoundIsRetriedUntilItStartsAndNotAfterItEndsOrDies)
{
    SoundComponent_Template tpl;
    SoundDescriptor_Template* d = describe("ambience", false);
    tpl.m_soundList.push_back(d);
    tpl.m_defaultSound = StringID("ambience");
    SoundComponent* component = load(tpl, {{"ambience", makeSound(0.1f)}});

    // The pool is taken: the default sound cannot start.
    std::vector<SoundHandle> taken;
    // Instances are taken straight from the pool, without a sound. The manager must not be updated
    // while they are held, since an instance that does not play is released at its next update;
    // only the component is updated here.
    for (u32 i = 0; i < SoundManager::INSTANCE_COUNT; ++i)
        taken.push_back(pool().acquireInstance());
    component->Update(kStep);
    EXPECT_EQ(component->m_defaultSoundInstance, InvalidSoundHandle);
    for (SoundHandle h : taken)
        pool().releaseInstance(h);
    component->Update(kStep);
    const SoundHandle started = component->m_defaultSoundInstance;
    ASSERT_NE(started, InvalidSoundHandle) << "retried at the next update";
    for (u32 i = 0; i < 10; ++i)
    {
        step();
        component->Update(kStep);
    }
    EXPECT_FALSE(component->isPlaying(started));
    // The old handle is kept after the sound has ended and serves as the mark that the default
    // sound has had its start. An invalid handle is what makes the component try again.
    EXPECT_EQ(component->m_defaultSoundInstance, started) << "once started it is not restarted";
    EXPECT_EQ(pool().getUsedCount(), 0u);

    // A trigger restarts it, unless the actor died.
    EventTrigger off;
    // A trigger without activation clears the handle. The death that follows makes the activating
    // trigger have no effect, and a disabling event then lifts that block, so the same trigger
    // starts the sound. The events depend on each other in this order.
    component->onEvent(&off);
    EXPECT_EQ(component->m_defaultSoundInstance, InvalidSoundHandle);
    EventDie die;
    component->onEvent(&die);
    EXPECT_EQ(component->m_dieRequested, 1);
    EventTrigger on;
    on.m_activated = 1;
    component->onEvent(&on);
    EXPECT_EQ(component->m_defaultSoundInstance, InvalidSoundHandle) << "dead: no restart";
    EventDie disable;
    disable.m_disableOnly = 1;
    component->onEvent(&disable);
    component->onEvent(&on);
    EXPECT_NE(component->m_defaultSoundInstance, InvalidSoundHandle) << "only disabled: it starts again";
}

TEST_F(SoundComponentVoices, StopSoundOnlyStopsLoopsWhenAskedAndDieStopsOnlyLoops)
{
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(describe("shot", false));
    tpl.m_soundList.push_back(describe("motor", true));
    Sound* sound = makeSound(0.5f);
    SoundComponent* component = load(tpl, {{"shot", sound}, {"motor", sound}});
    SoundHandle shot = component->playSound(StringID("shot"), SoundComponent::INVALID_BONE, nullptr, StringID(), 1, 0);
    // stopSound can set the caller's variable to invalid, so the value is kept apart to compare
    // with and to ask the manager about later.
    const SoundHandle shotValue = shot;
    // The second argument limits the stop to loops. The shot does not loop, so neither the sound
    // nor the variable changes; with 0, as used for the motor below, the variable is cleared.
    component->stopSound(shot, 1);
    EXPECT_EQ(shot, shotValue) << "not a loop: left playing, handle kept";
    step();
    EXPECT_TRUE(component->isPlaying(shot));

    SoundHandle motor =
        component->playSound(StringID("motor"), SoundComponent::INVALID_BONE, nullptr, StringID(), 1, 0);
    const SoundHandle motorValue = motor;
    EventDie die;
    component->onEvent(&die);
    // Death empties the component's list for both sounds but stops only the loop. From here on the
    // manager is asked directly, because the component no longer tracks the shot.
    EXPECT_TRUE(component->m_instances.empty()) << "untracked after death";
    step();
    EXPECT_FALSE(m_manager->isPlaying(motorValue)) << "the loop stopped";
    EXPECT_TRUE(m_manager->isPlaying(shotValue)) << "the shot plays to its end";
    // The motor has already ended and left the list, yet the call still clears the caller's
    // variable, so no stale handle stays behind.
    component->stopSound(motor, 0);
    EXPECT_EQ(motor, InvalidSoundHandle);
    EXPECT_EQ(component->playSound(StringID("none"), SoundComponent::INVALID_BONE, nullptr, StringID(), 1, 0),
              InvalidSoundHandle);
    m_actor->requestDestruction();
    EXPECT_EQ(component->playSound(StringID("shot"), SoundComponent::INVALID_BONE, nullptr, StringID(), 1, 0),
              InvalidSoundHandle)
        << "an actor being destroyed plays nothing";
}

TEST_F(SoundComponentVoices, ItsSoundsGoWithItUnlessTheyPlayOnAfterItsDestruction)
{
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(describe("door", true));
    SoundDescriptor_Template* alarm = describe("alarm", true);
    // This flag is the only difference between the two looping sounds, so their different fates
    // below come from it alone.
    alarm->m_soundPlayAfterdestroy = 1;
    tpl.m_soundList.push_back(alarm);
    Sound* sound = makeSound(0.3f);
    SoundComponent* component = load(tpl, {{"door", sound}, {"alarm", sound}});
    const SoundHandle door = component->playSound(StringID("door"), SoundComponent::INVALID_BONE, nullptr,
                                                  StringID(), 1, 0);
    const SoundHandle ringing = component->playSound(StringID("alarm"), SoundComponent::INVALID_BONE, nullptr,
                                                     StringID(), 1, 0);
    ASSERT_NE(door, InvalidSoundHandle);
    ASSERT_NE(ringing, InvalidSoundHandle);
    step();
    // Destroys the component while both sounds play. The door must be gone at once, without a
    // manager update in between, because it would otherwise keep pointing to a descriptor that no
    // longer exists.
    m_actor->ClearComponents(1, 0); // the component and its descriptors go
    EXPECT_EQ(m_manager->getInstance(door), nullptr) << "released with its owner";
    // Fifteen steps are 0.45 s, more than the sound's 0.3 s, so the voice wraps at least once
    // after its owner is gone. It has to be stopped by hand afterwards, since a loop does not end
    // by itself.
    for (u32 i = 0; i < 15; ++i) // it loops on, and reaches nothing of the component
        step();
    ASSERT_NE(m_manager->getInstance(ringing), nullptr);
    EXPECT_TRUE(m_manager->isPlaying(ringing));
    m_manager->getInstance(ringing)->stop(0.0f);
    step();
    EXPECT_EQ(m_manager->getInstance(ringing), nullptr);
}

TEST_F(SoundComponentVoices, AFeedbackSoundPlayedTwiceContinuesItsFileOrderAndIsGivenBack)
{
    FeedbackFXManager feedback;
    SoundDescriptor_Template* tpl = makeTemplate("hit", 0, 0, 0);
    tpl->m_filesOld.push_back(Path("sound/hit0.wav"));
    tpl->m_filesOld.push_back(Path("sound/hit1.wav"));
    // In sequence mode each play takes the next file. Two plays give hit0 and then hit1 only if
    // both use one descriptor; a new descriptor for each play would start at the first file twice.
    tpl->m_params.m_playMode = PlayMode_Sequence;
    // Called here because this template is passed to playSound directly and goes through neither
    // bind nor load, the two places that otherwise prepare one.
    tpl->onTemplateLoaded();
    SoundComponent_Template componentTpl;
    SoundComponent* component = load(componentTpl, {});
    // Feedback files are not the component's own: the actor adds them.
    Sound* first = makeSound(0.1f);
    Sound* second = makeSound(0.1f);
    component->m_resources.setNewValue(StringID("hit").getId(), vector<ResourceID>());
    // The component was loaded without sounds, so the entry just added is the only one and has
    // index 0.
    component->m_resources.getAt(0).push_back(ResourceID(first));
    component->m_resources.getAt(0).push_back(ResourceID(second));
    const SoundHandle a = component->playSound(StringID("hit"), SoundComponent::INVALID_BONE, tpl, StringID(), 1, 0);
    const SoundHandle b = component->playSound(StringID("hit"), SoundComponent::INVALID_BONE, tpl, StringID(), 1, 0);
    ASSERT_NE(a, InvalidSoundHandle);
    ASSERT_NE(b, InvalidSoundHandle);
    EXPECT_EQ(m_manager->getInstance(a)->m_resource.getResource(), first);
    EXPECT_EQ(m_manager->getInstance(b)->m_resource.getResource(), second) << "the same lent descriptor";
    EXPECT_EQ(feedback.getLentSoundDescriptorCount(), 1u);
    // Going inactive returns the lent descriptor while both sounds may still be playing. The stop
    // and the step that follow then run the instances without it.
    component->onBecomeInactive();
    EXPECT_EQ(feedback.getLentSoundDescriptorCount(), 0u);
    EXPECT_TRUE(component->m_feedbackSounds.empty());
    // The instances no longer reach the descriptor they were lent.
    component->stopAll(0);
    step();
}

} // namespace

// ---------------------------------------------------------------- streamed sounds

namespace
{

// Stereo sines of a given length as the cooker writes a streamed file: 440 Hz
// left, 1000 Hz right, each file with its own level so files can be told apart.
aulocook::PcmWave streamedSine(f32 seconds, f64 level = 9000.0)
{
    // Samples are interleaved, left then right, so 0.6 s gives 19200 frames and 38400 samples. The
    // different pitches on the two sides make swapped channels show up in a sample comparison.
    aulocook::PcmWave wave;
    wave.channels = 2;
    wave.sampleRate = 32000;
    const u32 n = u32(seconds * 32000.0f);
    for (u32 i = 0; i < n; ++i)
        for (u32 c = 0; c < 2; ++c)
            wave.samples.push_back(
                s16(std::lround(level * std::sin(2.0 * 3.14159265358979 * (c ? 1000.0 : 440.0) * i / 32000.0))));
    return wave;
}

// The output without the silence before the first sound.
std::vector<s16> withoutLead(std::vector<s16> out)
{
    // Moves in whole stereo frames, so an even position stays on the left channel. The zero with
    // which a sine begins is cut as well; a mix and its reference must therefore both pass through
    // here to line up.
    size_t lead = 0;
    while (lead + 1 < out.size() && out[lead] == 0 && out[lead + 1] == 0)
        lead += 2;
    out.erase(out.begin(), out.begin() + std::ptrdiff_t(lead));
    return out;
}

// The output without the silence after the last sound.
std::vector<s16> withoutTrail(std::vector<s16> out)
{
    // Removes a frame only when both sides are zero, for the same reason. Output that is silent
    // throughout ends up empty.
    while (out.size() >= 2 && out[out.size() - 1] == 0 && out[out.size() - 2] == 0)
        out.resize(out.size() - 2);
    return out;
}

// Where `part` starts in `out` (stereo frames, searched frame by frame), or -1.
std::ptrdiff_t findFrames(const std::vector<s16>& out, const std::vector<s16>& part)
{
    // An empty part counts as not found and not as a match at 0. The result is a position in
    // samples, twice the frame number, so it can be compared with a vector's size.
    if (part.empty() || out.size() < part.size())
        return -1;
    for (size_t at = 0; at + part.size() <= out.size(); at += 2)
        if (std::equal(part.begin(), part.end(), out.begin() + std::ptrdiff_t(at)))
            return std::ptrdiff_t(at);
    return -1;
}

// Streamed files on the disc stand-in, played by stream instances through
// the sound component or the sound manager, the reads on the sound adapter's
// streaming thread and the mix run frame by frame on the engine clock.
class StreamedSoundVoices : public SoundComponentVoices
{
protected:
    // The fixed-step clock moves only when a test advances it, so engine time matches the frames
    // mixed however long the host takes. It is process-wide, and TearDown sets it back to real
    // time.
    void SetUp() override
    {
        SoundComponentVoices::SetUp();
        os::setClockMode(os::ClockMode_FixedStep);
    }
    // The base comes first here: it ends the instances and the streaming thread, which may still
    // be using the resources and templates. Only after that are the owned templates and the
    // streams deleted.
    void TearDown() override
    {
        SoundComponentVoices::TearDown();
        for (SoundDescriptor_Template* tpl : m_owned)
            deleteCategory(tpl);
        m_streams.clear();
        dvd::clearFaults();
        os::setClockMode(os::ClockMode_RealTime);
    }

    // A loaded streamed resource of the file, and what the tool decodes of it
    // (from its first sound on, as the mix is compared).
    StreamedSoundResource* makeStream(const char* name, const aulocook::PcmWave& wave, std::vector<s16>* decoded)
    {
        // The same cooked bytes go two ways: onto the disc, to be streamed, and through the tool's
        // decoder, to become the expected samples. The mix can then be compared exactly, without
        // allowing for what ADPCM coding loses.
        const std::vector<u8> cooked = aulocook::cookAdpcm(wave, true, {}, 1);
        writeSound(name, cooked);
        aulo::BinWaveData reference(aulo::MemoryBlock::standard);
        aulocook::PcmWave expected;
        decodeCooked(cooked, reference, expected);
        if (decoded)
            *decoded = withoutLead(expected.samples);
        m_streams.push_back(std::make_unique<StreamedSoundResource>(Path((std::string("sound/") + name).c_str())));
        EXPECT_TRUE(m_streams.back()->tryLoadFile());
        return m_streams.back().get();
    }
    // Owned by the fixture unless a component template takes it.
    SoundDescriptor_Template* describeStream(const char* name, bool loop, bool owned = true)
    {
        SoundDescriptor_Template* d = describe(name, loop);
        d->m_isStream = 1;
        // Must agree with the stereo files streamedSine makes. A descriptor with another channel
        // count is refused when the stream is acquired.
        d->m_params.m_numChannels = 2;
        // A descriptor that goes into a component template must be requested with owned set to
        // false; it would otherwise have two owners and be deleted twice.
        if (owned)
            m_owned.push_back(d);
        return d;
    }
    const StreamInstance* stream(SoundHandle handle) const
    {
        // Returns null for a released handle as well as for a sound that is not a stream. The
        // check of isStream has to come before the cast, which does no checking of its own.
        const SoundInstance* instance = m_manager->getInstance(handle);
        return instance && instance->isStream() ? static_cast<const StreamInstance*>(instance) : nullptr;
    }
    // One engine frame. Unless the disc is meant to hold a read back, the
    // reads the frame issued land before it is mixed, as a steady disc does.
    void streamStep(SoundHandle handle, bool waitForReads = true)
    {
        m_manager->update(kStep);
        // Waits up to 2000 times 1 ms for the read. The instance is looked up again on each pass
        // and its absence ends the wait, because the sound may have been released by the update
        // above.
        for (int i = 0; i < 2000 && waitForReads; ++i)
        {
            const StreamInstance* instance = stream(handle);
            if (!instance || !instance->getDataProvider().getStreamer().hasReadInFlight())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Moves the engine clock by the same 30 ms that runFrames mixes next, that is 30000
        // microseconds. Without this the time-based parts would stand still while the mix goes on.
        os::advanceClock(os::microsecondsToTicks(u64(kStep * 1e6f)));
        ASSERT_TRUE(ax::runFrames(kFramesPerStep));
    }
    // Frames until the released streams were deleted (streaming thread and callback done).
    void drainPending(u32 maxSteps = 100)
    {
        // A released stream is deleted only after two parties have let go. The sleep gives the
        // streaming thread real time, and the step runs the voice callback. The limit keeps a
        // stream that is not let go of from hanging the test.
        for (u32 i = 0; i < maxSteps && pool().getPendingStreamCount() > 0; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step();
        }
    }

    std::vector<std::unique_ptr<StreamedSoundResource>> m_streams;
    std::vector<SoundDescriptor_Template*> m_owned;
};

TEST_F(StreamedSoundVoices, AStreamedSoundPlaysFromTheDiscThroughTheComponentThenGoes)
{
    std::vector<s16> expected;
    // Longer than the provider and the voice hold ahead: it must be read while playing.
    StreamedSoundResource* song = makeStream("song.aulo", streamedSine(2.5f), &expected);
    SoundComponent_Template tpl;
    tpl.m_soundList.push_back(describeStream("song", false, false));
    SoundComponent* component = load(tpl, {});
    vector<ResourceID> ids;
    ids.push_back(ResourceID(song));
    component->m_resources.setNewValue(StringID("song").getId(), ids);
    // Throws away what was captured before the play, so the mix compared at the end holds only
    // this sound.
    ax::takeMainCapture();

    const SoundHandle handle =
        component->playSound(StringID("song"), SoundComponent::INVALID_BONE, nullptr, StringID(), 1, 0);
    ASSERT_NE(handle, InvalidSoundHandle);
    const StreamInstance* instance = stream(handle);
    ASSERT_NE(instance, nullptr) << "a streamed descriptor plays on a stream instance";
    EXPECT_EQ(instance->getStreamedResource(), song);
    // Streams do not come out of the fixed pool, so its free count still equals its capacity while
    // one plays. They are counted as pending after their release instead.
    EXPECT_EQ(pool().getFreeCount(), pool().getCapacity()) << "no buffer instance is taken";
    u32 steps = 0;
    for (; steps < 200 && m_manager->getInstance(handle); ++steps)
    {
        streamStep(handle);
        component->Update(kStep);
    }
    EXPECT_EQ(m_manager->getInstance(handle), nullptr) << "ended by itself and released";
    // 83 steps are only 2.49 s, so the sound must last at least 84. A stream that lost data and
    // ended early would fail here.
    EXPECT_GE(steps * kStep, 2.5f);
    EXPECT_TRUE(component->m_instances.empty());
    drainPending();
    EXPECT_EQ(pool().getPendingStreamCount(), 0u) << "deleted once its stream and voice were let go of";
    // Five more steps add 4800 frames to the capture, so there is enough output after the file's
    // end for the check of silence.
    for (u32 i = 0; i < 5; ++i)
        step();

    const std::vector<s16> out = withoutLead(ax::takeMainCapture());
    // The size is asserted first because the comparison walks the whole expected range through the
    // output and would read beyond a shorter one.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << "the whole file, as the tool decodes it";
    // The voice plays its last ADPCM frame whole: at most 13 samples of the
    // frame's padding follow, then nothing.
    const std::ptrdiff_t padding = 2 * 13;
    // 2.5 s are 80000 samples per channel: 5714 full frames of 14 and 4 samples more. The last
    // frame thus adds 10 samples of padding, within the 13 allowed; the factor 2 counts both
    // channels.
    ASSERT_GE(out.size(), expected.size() + size_t(padding));
    EXPECT_TRUE(std::all_of(out.begin() + std::ptrdiff_t(expected.size()) + padding, out.end(),
                            [](s16 v) { return v == 0; }))
        << "silence after it";
}

TEST_F(StreamedSoundVoices, ASlowReadPausesTheStreamWhichResumesWhereItStopped)
{
    std::vector<s16> expected;
    StreamedSoundResource* song = makeStream("slow.aulo", streamedSine(3.0f), &expected);
    SoundDescriptor* desc = bind(describeStream("slow", false));
    ax::takeMainCapture();
    const SoundHandle handle = m_manager->acquireInstance(song, ObjectRef(), desc, 0);
    ASSERT_NE(handle, InvalidSoundHandle);
    m_manager->play(handle);
    bool paused = false, resumed = false, alive = true;
    for (u32 frame = 0; frame < 300 && m_manager->getInstance(handle); ++frame)
    {
        if (frame == 10)
            dvd::stallNextReads(1, 1500);
        const bool held = frame >= 10 && paused == resumed;
        if (held && paused)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the disc's 1.5 s, in real time
        streamStep(handle, !held);
        const StreamInstance* instance = stream(handle);
        if (!instance)
            break;
        const bool now = instance->getDataProvider().getStreamer().isPausedBecauseStreamIsSlow();
        // Paused and resumed are latched, so each stays true once seen. Resuming counts only after
        // a pause was observed; a stream that has not yet stalled is not mistaken for one that
        // recovered.
        resumed = resumed || (paused && !now);
        paused = paused || now;
        // Up to the resumption every frame must report the sound as playing. After it the
        // condition no longer applies, because the file then reaches its normal end.
        alive = alive && (resumed || m_manager->isPlaying(handle));
    }
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(alive) << "a sound paused by its stream still plays";
    EXPECT_EQ(m_manager->getInstance(handle), nullptr);
    drainPending();
    EXPECT_EQ(pool().getPendingStreamCount(), 0u);

    // What was heard, without the silence of the pause, is the whole file.
    std::vector<s16> out = withoutTrail(withoutLead(ax::takeMainCapture()));
    // Finds the longest stretch of silent stereo frames, which is the pause. Its start is the last
    // frame plus one minus the length: a run of 3 ending at frame 10 starts at 10 + 1 - 3 = 8.
    size_t run = 0, longest = 0, at = 0;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
    {
        run = out[i] == 0 && out[i + 1] == 0 ? run + 1 : 0;
        if (run > longest)
        {
            longest = run;
            at = i / 2 + 1 - run;
        }
    }
    // At least the engine frame mixed while the voice was paused.
    EXPECT_GE(longest, size_t(kFramesPerStep) * 96);
    // The run may begin with a silent frame of the sines themselves.
    bool whole = false;
    // Tries the cut twice, once taking out the whole run and once keeping its first frame. If that
    // frame was a zero of both sines it belongs to the file, and without it all later samples
    // would be one frame off.
    for (size_t keep = 0; keep < 2 && !whole; ++keep)
    {
        std::vector<s16> heard = out;
        heard.erase(heard.begin() + std::ptrdiff_t((at + keep) * 2), heard.begin() + std::ptrdiff_t((at + longest) * 2));
        whole = heard.size() >= expected.size() && std::equal(expected.begin(), expected.end(), heard.begin());
    }
    EXPECT_TRUE(whole) << "the file whole, resumed where it stopped";
}

TEST_F(StreamedSoundVoices, AStreamRestartsFromItsStartWhenPlayedAgainLoopedOrInASeries)
{
    std::vector<s16> first, second;
    StreamedSoundResource* a = makeStream("a.aulo", streamedSine(0.6f, 9000.0), &first);
    StreamedSoundResource* b = makeStream("b.aulo", streamedSine(0.6f, 5000.0), &second);
    // The first 4000 stereo frames, 0.125 s, serve as the mark of the file's start. That is short
    // enough to have been played before the stop and long enough not to match elsewhere by chance.
    const std::vector<s16> head(first.begin(), first.begin() + 2 * 4000);

    {
        SCOPED_TRACE("stopped, then played again");
        SoundDescriptor* desc = bind(describeStream("again", false));
        // Both rounds use the same resource and the same descriptor. The second must begin at the
        // file's start again, so nothing of the first round's read position may remain.
        for (int play = 0; play < 2; ++play)
        {
            ax::takeMainCapture();
            const SoundHandle handle = m_manager->acquireInstance(a, ObjectRef(), desc, 0);
            ASSERT_NE(handle, InvalidSoundHandle);
            m_manager->play(handle);
            // Eight steps are 0.24 s of a 0.6 s file, so the stop falls in the middle of it and
            // the end-of-file path is not taken.
            for (u32 i = 0; i < 8; ++i)
                streamStep(handle);
            m_manager->stop(handle);
            for (u32 i = 0; i < 3; ++i)
                streamStep(handle);
            EXPECT_EQ(m_manager->getInstance(handle), nullptr);
            // The first round's stream has to be fully let go of before the next begins; its last
            // samples could otherwise reach the capture of the second.
            drainPending();
            EXPECT_EQ(pool().getPendingStreamCount(), 0u);
            const std::vector<s16> out = withoutLead(ax::takeMainCapture());
            ASSERT_GE(out.size(), head.size());
            EXPECT_TRUE(std::equal(head.begin(), head.end(), out.begin())) << "play " << play;
            EXPECT_LT(out.size(), first.size()) << "stopped before its end";
        }
    }
    {
        SCOPED_TRACE("looping");
        SoundDescriptor* desc = bind(describeStream("loop", true));
        ax::takeMainCapture();
        const SoundHandle handle = m_manager->acquireInstance(a, ObjectRef(), desc, 0);
        ASSERT_NE(handle, InvalidSoundHandle);
        m_manager->play(handle);
        for (u32 i = 0; i < 50; ++i) // 1.5 s: past two ends of the file
            streamStep(handle);
        EXPECT_TRUE(m_manager->isPlaying(handle)) << "a looping stream does not end";
        m_manager->stop(handle);
        streamStep(handle);
        drainPending();
        const std::vector<s16> out = withoutLead(ax::takeMainCapture());
        // Guarantees two full passes and a further head, so the offsets tried below stay within
        // the output.
        ASSERT_GE(out.size(), 2 * first.size() + head.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
        // The file again from its start, after at most its last ADPCM frame's
        // padding; the decoder's history carries over the loop, so the
        // samples differ by a trace.
        f64 best = 1.0;
        // Tries each of 15 starting frames and keeps the best fit. Up to 13 frames of padding can
        // come between the passes, and one more is left for the silent first frame that was cut
        // from the reference.
        for (size_t frame = 0; frame < 15; ++frame)
        {
            // The error is the summed squared difference divided by the power of the reference, so
            // it does not depend on the level. A limit of 1e-4 corresponds to deviations of about
            // one percent in amplitude.
            f64 error = 0.0, power = 0.0;
            for (size_t j = 0; j < head.size(); ++j)
            {
                const f64 x = f64(out[first.size() + frame * 2 + j]) - head[j];
                error += x * x;
                power += f64(head[j]) * head[j];
            }
            best = std::min(best, error / power);
        }
        EXPECT_LT(best, 1e-4) << "the file again from its start, with no gap";
    }
    {
        SCOPED_TRACE("a series of two streamed files");
        SoundDescriptor_Template* tpl = makeTemplate("streams", 0, 2, 0);
        tpl->m_isStream = 1;
        tpl->m_params.m_numChannels = 2;
        tpl->m_params.m_playMode = PlayMode_Serie;
        SoundComponent component;
        vector<ResourceID> ids;
        ids.push_back(ResourceID(a));
        ids.push_back(ResourceID(b));
        // The resources are filed under the template's name before the descriptor is bound. The
        // order a, b decides which file the series takes second.
        component.m_resources.setNewValue(tpl->m_name.getId(), ids);
        SoundDescriptor* desc = bind(tpl, &component);
        desc->reinit();
        ASSERT_EQ(desc->getSoundIndex(), 0);
        ax::takeMainCapture();
        const SoundHandle handle = m_manager->acquireInstance(a, ObjectRef(), desc, 0);
        ASSERT_NE(handle, InvalidSoundHandle);
        m_manager->play(handle);
        std::vector<const StreamedSoundResource*> played;
        bool waited = false;
        // The first file's stream is let go of by the streaming thread: a
        // loaded host takes more steps to get there, so the bound is loose
        // and a waiting step leaves that thread a moment.
        for (u32 i = 0; i < 400 && m_manager->getInstance(handle); ++i)
        {
            const StreamInstance* instance = stream(handle);
            ASSERT_NE(instance, nullptr);
            const bool waiting = instance->isWaitingForReinit();
            waited = waited || waiting;
            // Records a resource when it differs from the last one noted. A file that was skipped
            // would be missing from the list, and one played out of turn would make it longer than
            // two.
            if (played.empty() || played.back() != instance->getStreamedResource())
                played.push_back(instance->getStreamedResource());
            if (waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            streamStep(handle);
        }
        EXPECT_EQ(m_manager->getInstance(handle), nullptr) << "ends after its last file";
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(played[0], a);
        EXPECT_EQ(played[1], b);
        // The voice and stream of the first file must be free before the second can use the
        // instance. Having seen the waiting state proves that this path was run, which the order
        // of the files alone would not show.
        EXPECT_TRUE(waited) << "the second file waited for the first one's stream to be let go of";
        drainPending();
        EXPECT_EQ(pool().getPendingStreamCount(), 0u);
        const std::vector<s16> out = withoutLead(ax::takeMainCapture());
        ASSERT_GE(out.size(), first.size() + second.size());
        EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin()));
        // The second file is searched for because padding and the wait put some silence before it.
        // Both values count samples, so a position from the first file's size on means that the
        // two do not overlap.
        EXPECT_GE(findFrames(out, second), std::ptrdiff_t(first.size())) << "then the second file whole";
    }
}

TEST_F(StreamedSoundVoices, StreamAcquisitionsThatCannotPlayAreRefusedAndLeaveNothingBehind)
{
    StreamedSoundResource* stereo = makeStream("ok.aulo", streamedSine(0.3f), nullptr);
    // Names a file that exists on the disc but is not loaded, so the refusal comes from the state
    // of the resource and not from a missing file.
    StreamedSoundResource unloaded(Path("sound/ok.aulo"));
    SoundDescriptor_Template* mono = describeStream("mono", false);
    mono->m_params.m_numChannels = 1; // the file is stereo: no voice for it
    const struct
    {
        const char* name;
        StreamedSoundResource* sound;
        SoundDescriptor_Template* tpl;
    } cases[] = {
        {"not loaded", &unloaded, describeStream("unloaded", false)},
        {"channel count of the descriptor differs", stereo, mono},
        {"no sound", nullptr, describeStream("none", false)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SoundDescriptor* desc = bind(c.tpl);
        EXPECT_EQ(m_manager->acquireInstance(c.sound, ObjectRef(), desc, 0), InvalidSoundHandle);
        // Checked for each case straight after the refusal, so an instance left behind is reported
        // with the case that caused it. Streams are released in two stages, hence the pending
        // count after draining as well.
        EXPECT_EQ(pool().getUsedCount(), 0u);
        drainPending();
        EXPECT_EQ(pool().getPendingStreamCount(), 0u);
    }
    // Acquired but never played: released at the next update like any sound.
    const SoundHandle idle = m_manager->acquireInstance(stereo, ObjectRef(), bind(describeStream("idle", false)), 0);
    // The acquisition itself has to succeed here; with an invalid handle the release checked below
    // would prove nothing.
    ASSERT_NE(idle, InvalidSoundHandle);
    step();
    EXPECT_EQ(m_manager->getInstance(idle), nullptr);
    drainPending();
    EXPECT_EQ(pool().getPendingStreamCount(), 0u);
}

} // namespace

// ---------------------------------------------------------------- starts on a music transition

namespace
{

// A music-track segment of 16 beats (8 s) playing on the gameplay track, its
// position given by the callback of its voice the way the mixer reports it.
class TransitionStarts : public SoundInstanceVoices
{
protected:
    void SetUp() override
    {
        SoundInstanceVoices::SetUp();
        // Markers lie 24000 samples apart, which is 0.5 s at 48000 Hz. The 16 beats of the segment
        // therefore end at sample 384000, and the 64 markers reach well beyond that.
        for (u32 i = 0; i < 64; ++i)
            m_data.m_structure.m_markers.push_back(i * 24000);
        m_data.m_structure.m_signatures.push_back({0, 4});
        // The sound manager takes the track manager over and m_tracks is only a way to reach it,
        // so the fixture must not delete it. The music data is a member of the fixture and
        // outlives the manager, which goes in TearDown.
        m_tracks = new (MemoryId::mId_AudioEngine) MusicTrackManager();
        m_manager->adoptMusicTrackManager(m_tracks);
        m_segment = m_tracks->prepare(1, &m_data, 0, 0.0f, 16.0f, 0.0f, false, &m_owner, String8());
        m_tracks->update(0.0f);
        m_tracks->resume(1);
        // Set by hand, since no file gives this segment a rate. The transition is reckoned in its
        // samples, so the value has to match the spacing of the markers.
        m_tracks->getInstance(m_segment)->setSamplingRate(48000);
    }
    SoundDescriptor* onTransition(const char* name, u32 metronome, bool transition)
    {
        SoundDescriptor_Template* tpl = makeTemplate(name, 0, 0, 0);
        tpl->m_params.m_metronomeType = metronome;
        tpl->m_params.m_playOnNextTransition = transition ? 1 : 0;
        // The sound is to start this many samples before the segment ends, 0.1 s at 48000 Hz. The
        // start position used by the tests is derived from the same number, so the two must be
        // changed together.
        tpl->m_params.m_transitionSampleOffset = 4800;
        return bind(tpl);
    }
    // The segment's voice reports from the callback that it reached `sample`.
    void reach(u64 sample) { m_tracks->getInstance(m_segment)->audioCallbackUpdateStreamPosition(nullptr, sample); }
    // The mix of the steps: any sound in it.
    bool heard(u32 steps)
    {
        // Empties the capture first, so the answer covers just the steps made here. The steps do
        // advance the engine, which means that every call also uses up time in the test.
        ax::takeMainCapture();
        step(steps);
        const std::vector<s16> out = ax::takeMainCapture();
        return std::any_of(out.begin(), out.end(), [](s16 v) { return v != 0; });
    }

    MusicTrackData m_data;
    MusicTrackManager* m_tracks = nullptr;
    u32 m_segment = 0;
    // Only its address is used, as the identity of the segment's owner; the value has no meaning.
    const int m_owner = 0;
    // Where a sound 4800 samples before the segment's end starts.
    static constexpr u64 kStart = 16 * 24000 - 4800 - 1;
};

TEST_F(TransitionStarts, ASoundWaitsForTheTransitionOfItsMetronomesTrackElseStartsAtOnce)
{
    Sound* sound = makeSound(0.3f);
    const struct
    {
        const char* name;
        u32 metronome;
        bool transition;
        bool waits;
    } cases[] = {
        {"gameplay metronome: the gameplay track's segment", 2, true, true},
        {"menu metronome: no segment on the menu track", 1, true, false},
        {"no transition asked", 2, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SoundHandle handle = play(sound, onTransition(c.name, c.metronome, c.transition));
        ASSERT_NE(handle, InvalidSoundHandle);
        const aulo::Sound* voice = m_manager->getInstance(handle)->getAuloInstance();
        EXPECT_EQ(voice->getIsPendingSyncStart(), c.waits);
        // Five steps are 0.15 s, half of the sound's length. A sound that does not wait is heard
        // in them, and one that waits must leave the mix silent.
        EXPECT_EQ(heard(5), !c.waits);
        if (c.waits)
        {
            EXPECT_TRUE(m_manager->isPlaying(handle)) << "waiting is not ending";
            // The segment ends at 384000, so the start falls at 384000 - 4800 - 1 = 379199. One
            // sample earlier, at 379198, the sound must still wait.
            reach(kStart - 1);
            EXPECT_FALSE(heard(1));
            reach(kStart);
            // Checked before another frame is mixed: the report itself clears the waiting state,
            // without the help of a manager update.
            EXPECT_FALSE(voice->getIsPendingSyncStart());
            EXPECT_TRUE(heard(2)) << "started by the callback at the transition";
        }
        // Fifteen steps are 0.45 s against a sound of 0.3 s, so each case ends with its instance
        // released and the next one begins without it.
        step(15);
        EXPECT_EQ(m_manager->getInstance(handle), nullptr) << "ended after its length";
    }
}

TEST_F(TransitionStarts, ASoundStoppedBeforeItsTransitionIsNotStartedByIt)
{
    Sound* sound = makeSound(0.3f);
    SoundDescriptor* desc = onTransition("cancelled", 2, true);
    const SoundHandle handle = play(sound, desc);
    ASSERT_NE(handle, InvalidSoundHandle);
    // The voice object belongs to the pooled instance and is still there after the handle is
    // released. Keeping the pointer lets the test recognise the voice when it is used again.
    const aulo::Sound* voice = m_manager->getInstance(handle)->getAuloInstance();
    ASSERT_TRUE(voice->getIsPendingSyncStart());
    m_manager->stop(handle);
    step();
    EXPECT_EQ(m_manager->getInstance(handle), nullptr);
    // The stop must also withdraw the wait. A request left in place would belong to the voice and
    // act on whatever sound uses it next.
    EXPECT_FALSE(voice->getIsPendingSyncStart());

    // Its voice, taken meanwhile by a sound still in its 1 s delay, must not
    // be started by the transition the first sound waited for.
    for (u32 i = 1; i < pool().getCapacity(); ++i)
        ASSERT_NE(pool().acquireInstance(), InvalidSoundHandle);
    SoundDescriptor_Template* tpl = makeTemplate("delayed", 0, 0, 0);
    tpl->m_params.m_delay = 1.0f;
    const SoundHandle delayed = play(sound, bind(tpl));
    ASSERT_NE(delayed, InvalidSoundHandle);
    // All other instances were taken above with no update in between, so the stopped one was the
    // last left. Without this check the test could pass on another voice and show nothing about
    // the cancelled wait.
    ASSERT_EQ(m_manager->getInstance(delayed)->getAuloInstance(), voice) << "the same voice, from the pool";
    EXPECT_FALSE(heard(1)) << "its voice made, not started";
    // Reports the very position the first sound was waiting for. The new sound is still in its 1 s
    // delay, so a start that was not cancelled would be heard in the next five steps.
    reach(kStart);
    EXPECT_FALSE(heard(5)) << "still in its delay";
    EXPECT_TRUE(m_manager->isPlaying(delayed));
    // Forty steps are 1.2 s, which alone is more than the whole delay. It shows that the voice was
    // merely waiting and had not been made unusable by the cancelled start.
    EXPECT_TRUE(heard(40)) << "after its delay";
}


TEST_F(TransitionStarts, WithoutItsCallbackTheTrackStartsTheSoundAtTheTransitionOrWhenTheSegmentGoes)
{
    Sound* sound = makeSound(0.3f);
    // The segment has no file: it keeps its time on the engine's frames and
    // no callback reports it.
    const MusicTrackInstance* segment = m_tracks->getInstance(m_segment);
    // The rest of the test depends on this state: the segment's position moves with the manager's
    // updates and not with reports from a voice.
    ASSERT_EQ(segment->getState(), MusicTrackState_VirtualPlaying);
    const SoundHandle handle = play(sound, onTransition("virtual", 2, true));
    ASSERT_NE(handle, InvalidSoundHandle);
    // Together these bracket the start: one keeps the segment's position after the last silent
    // step, the other its position after the first step with sound. If no sound comes, the second
    // stays at -1 and the check on it fails.
    s64 before = segment->getCurrentSamplePosition(), at = -1;
    // One step advances the segment by 0.03 * 48000 = 1440 samples, so the start at 379199 is
    // reached after about 264 steps. The limit of 400 leaves ample room.
    for (u32 i = 0; i < 400 && at < 0; ++i)
    {
        const bool now = heard(1);
        if (now)
            at = segment->getCurrentSamplePosition();
        else
            before = segment->getCurrentSamplePosition();
    }
    EXPECT_LT(before, s64(kStart));
    EXPECT_GE(at, s64(kStart)) << "in the frame that crossed the transition";
    EXPECT_FALSE(m_manager->getInstance(handle)->getAuloInstance()->getIsPendingSyncStart());
    step(15);
    EXPECT_EQ(m_manager->getInstance(handle), nullptr);

    // A segment released before its end: the sounds waiting for it start.
    const u32 next = m_tracks->prepare(1, &m_data, 100, 0.0f, 16.0f, 0.0f, false, &m_owner, String8());
    // Gives the newly prepared segment time to become the one playing on the track, so that the
    // next sound waits for its end and not for that of the first segment.
    step(2);
    const SoundHandle waiting = play(sound, onTransition("released", 2, true));
    ASSERT_TRUE(m_manager->getInstance(waiting)->getAuloInstance()->getIsPendingSyncStart());
    EXPECT_FALSE(heard(2));
    // Released only a few steps after it began, long before its end. The sound would otherwise
    // wait for a transition that can no longer come, so the release has to start it.
    m_tracks->release(next);
    // The sound has to be heard within two steps of the release, without any position report. That
    // sets this start apart from the one by the callback in the first test.
    EXPECT_TRUE(heard(2));
    step(15);
    EXPECT_EQ(m_manager->getInstance(waiting), nullptr) << "played, ended, released";
}

} // namespace
