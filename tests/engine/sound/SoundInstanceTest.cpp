// Instance fades, pause fades and start delays, traced frame by frame on a
// fixed step: the levels must join up where one fade takes over from another.

#include "engine/sound/SoundInstance.h"

#include "core/memory/Memory.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundDescriptor.h"
#include "engine/sound/SoundModifiers.h"

#include "AuloEngine/Routing/Volume.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace QAN;

constexpr f32 kStep = 1.0f / 64.0f; // exact in binary: traces land on their marks

// Steps a bare BaseInstance by hand, with no sound manager or voice behind it. Tests write its
// state and lengths directly, call the fade method under test, then advance time through run() and
// compare the level heard.
class SoundInstanceFadeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The two lengths differ on purpose for the traces: a pause that turns round a
        // half-finished resume has half of 0.5 s left, and using the resume's 1 s would give 0.5 s
        // instead of 0.25 s.
        m_config.m_pauseFadeOut = 0.5f;
        m_config.m_pauseFadeIn = 1.0f;
        m_instance.setPauseFadeConfig(&m_config);
    }
    // Without the audio engine's tables the loudness curve is computed directly.
    static f32 dB(f32 perceptual) { return aulo::Volume::getDecibels(perceptual); }

    // Advances the instance in whole steps. The half-step margin keeps the count exact: run(0.25f)
    // makes 16 updates and run(0.125f) makes 8, while run(0.0f) makes none.
    void run(f32 seconds)
    {
        for (f32 t = 0.0f; t < seconds - kStep / 2; t += kStep)
            m_instance.update(kStep);
    }
    // fadeIn() takes no argument, so the length has to be stored before the call. A length of 0
    // means no fade: the sound is at full level straight away.
    void playWithFadeIn(f32 fadeIn)
    {
        m_instance.m_state = InstanceState_Playing;
        m_instance.m_fadeInDuration = fadeIn;
        m_instance.fadeIn();
    }
    // The level heard now must be the given share of full level.
    void expectLevel(f32 perceptual, const char* what)
    {
        // Both sides are decibels, so the tolerance is 0.05 dB and not a share of the level. A
        // share of 0 is compared with whatever getDecibels() gives for silence.
        EXPECT_NEAR(m_instance.getFadeVolume(), dB(perceptual), 0.05f) << what;
    }

    // Declared before the instance, which is given its address, so the configuration is destroyed
    // after it.
    SoundConfig_Template m_config;
    BaseInstance m_instance;
};

TEST_F(SoundInstanceFadeTest, FadeInRisesOverItsLengthThenEnds)
{
    playWithFadeIn(2.0f);
    expectLevel(0.0f, "start of the fade-in");
    run(1.0f);
    expectLevel(0.5f, "half way");
    // Different offsets show that the base, modifier and fade levels are added: -6 - 3 = -9 dB,
    // plus the level of a half-finished fade.
    m_instance.m_baseVolumeDb = -6.0f;
    m_instance.m_modifierVolumeDb = -3.0f;
    EXPECT_NEAR(m_instance.getLimiterVolume(), -9.0f + dB(0.5f), 0.05f) << "the limiter hears the fade while playing";
    // The same sum as the limiter's, but with a floor of -100 dB.
    EXPECT_NEAR(m_instance.computeVolumeDb(), std::max(-9.0f + dB(0.5f), -100.0f), 0.05f);
    run(1.0f);
    expectLevel(1.0f, "end of the fade-in");
    // Compared with exact zeros, so a small or negative remainder from the last step does not
    // pass.
    EXPECT_EQ(m_instance.m_fadeInDuration, 0.0f) << "a finished fade-in is forgotten";
    EXPECT_EQ(m_instance.m_fadeTimeRemain, 0.0f);
}

// A stop takes over from the level reached and shortens the fade-out by the same share, so the
// slope stays that of a full fade-out. A quarter into a 2 s fade-in the level is 0.25, and a 1 s
// fade-out has 1 x 0.25 = 0.25 s left.
TEST_F(SoundInstanceFadeTest, StopFadesOutFromTheLevelReached)
{
    struct Case
    {
        const char* name;
        f32 fadeIn, playFor, fadeOut;
        f32 startLevel, lasts; // level when the stop is asked, fade-out length left
    };
    const Case cases[] = {
        {"fade-out 0 stops at once", 0.0f, 0.5f, 0.0f, 1.0f, 0.0f},
        {"fade-out of 1 s", 0.0f, 0.5f, 1.0f, 1.0f, 1.0f},
        {"stop half way through a 2 s fade-in", 2.0f, 1.0f, 1.0f, 0.5f, 0.5f},
        {"stop a quarter into a 2 s fade-in", 2.0f, 0.5f, 1.0f, 0.25f, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's instance, so each one has to begin from reset values, or
        // the Stopped or Stopping state of the case before would carry over.
        m_instance.initValues(false);
        playWithFadeIn(c.fadeIn);
        run(c.playFor);
        m_instance.stop(c.fadeOut);
        // A length of 0 skips the Stopping state altogether, which leaves no fade to trace.
        if (c.fadeOut == 0.0f)
        {
            EXPECT_EQ(m_instance.m_state, InstanceState_Stopped);
            EXPECT_FALSE(m_instance.isPlaying());
            continue;
        }
        EXPECT_EQ(m_instance.m_state, InstanceState_Stopping);
        expectLevel(c.startLevel, "no jump at the stop");
        EXPECT_NEAR(m_instance.m_fadeTimeRemain, c.lasts, 1e-5f);
        run(c.lasts / 2);
        expectLevel(c.startLevel / 2, "half way down");
        run(c.lasts / 2);
        expectLevel(0.0f, "silent at the end");
        // The last step may land on zero or just past it, so a negative remainder is accepted
        // here, unlike at the end of a fade-in.
        EXPECT_LE(m_instance.m_fadeTimeRemain, 0.0f);
    }
}

TEST_F(SoundInstanceFadeTest, StopWithoutAFadeUsesTheInstancesOwnAndIgnoresIdleInstances)
{
    m_instance.stop(1.0f);
    EXPECT_EQ(m_instance.m_state, InstanceState_Unused) << "nothing to stop";
    m_instance.m_state = InstanceState_Playing;
    m_instance.m_fadeOutDuration = 0.5f;
    // A negative length asks for the instance's own m_fadeOutDuration, here 0.5 s; 0 would have
    // meant an immediate stop.
    m_instance.stop(-1.0f);
    EXPECT_EQ(m_instance.m_state, InstanceState_Stopping);
    EXPECT_FLOAT_EQ(m_instance.m_fadeTimeRemain, 0.5f);
    // A second, shorter stop during the fade-out keeps the level reached.
    run(0.25f);
    // After 0.25 s of the 0.5 s fade the level is 0.5. The new 1 s fade-out starts there, so 1 x
    // 0.5 = 0.5 s remains.
    m_instance.stop(1.0f);
    EXPECT_FLOAT_EQ(m_instance.m_fadeTimeRemain, 0.5f);
    expectLevel(0.5f, "continues from half level");
}

// The first argument of pause() and resume() is a bit mask of reasons and the second is the fade
// length. Each call that interrupts the opposite fade must start from the level reached.
TEST_F(SoundInstanceFadeTest, PauseAndResumeFadeOverTheConfiguredLengths)
{
    m_instance.m_state = InstanceState_Playing;
    m_instance.pause(1, 0.5f);
    EXPECT_TRUE(m_instance.isPaused());
    run(0.25f);
    expectLevel(0.5f, "pause fade half way");
    run(0.25f);
    expectLevel(0.0f, "paused");
    m_instance.resume(1, 1.0f);
    run(0.5f);
    expectLevel(0.5f, "resume fade half way");

    // Pausing again during the resume turns round from there.
    m_instance.pause(1, 0.5f);
    // The resume had reached level 0.5, so half of the 0.5 s pause fade is left.
    EXPECT_NEAR(m_instance.m_pauseFadeTimeRemain, 0.25f, 1e-5f);
    expectLevel(0.5f, "no jump when a pause interrupts the resume");
    run(0.25f);
    expectLevel(0.0f, "paused again");

    // Resuming during the pause fade likewise.
    m_instance.resume(1, 1.0f);
    // Three fades in a row: 0.5 s of a 1 s resume reaches 0.5, then 0.125 s of a 0.5 s pause takes
    // 0.25 off. The last resume needs just 0.75 s from there, so the 1 s run below ends at full
    // level.
    run(0.5f);
    m_instance.pause(1, 0.5f);
    run(0.125f);
    m_instance.resume(1, 1.0f);
    expectLevel(0.25f, "resume from a quarter-way pause fade");
    run(1.0f);
    expectLevel(1.0f, "fully back");
}

TEST_F(SoundInstanceFadeTest, PauseHoldsTheFadeInAndInsensitiveBitsAreIgnored)
{
    playWithFadeIn(1.0f);
    m_instance.pause(1, 0.0f);
    expectLevel(0.0f, "a pause of 0 s is silent at once");
    // Twice the length of the fade-in, so it would have run out if paused time counted.
    run(2.0f);
    EXPECT_FLOAT_EQ(m_instance.m_fadeTimeRemain, 1.0f) << "the fade-in waits for the resume";
    m_instance.resume(1, 0.0f);
    run(0.5f);
    expectLevel(0.5f, "the fade-in runs after the resume");

    // Clears the bit of reason 2, which makes the instance deaf to it while the other reasons
    // still work.
    m_instance.m_pauseSensitivityMask = ~2u;
    m_instance.pause(2, 0.0f);
    EXPECT_FALSE(m_instance.isPaused()) << "an insensitive reason is not obeyed";
    // Mask 3 holds reasons 1 and 2. The ignored bit is filtered out before it is stored, which
    // leaves 1, so a later resume of 2 finds nothing to clear.
    m_instance.pause(3, 0.0f);
    EXPECT_EQ(m_instance.getPausedMask(), 1u);
    m_instance.resume(2, 0.0f);
    EXPECT_TRUE(m_instance.isPaused()) << "resuming an ignored reason changes nothing";
}

TEST_F(SoundInstanceFadeTest, DelayedSoundKeepsItsFadeInForItsStart)
{
    m_instance.m_state = InstanceState_Initialized;
    m_instance.m_fadeInDuration = 1.0f;
    m_instance.setDelay(0.5f, 0.0f);
    EXPECT_EQ(m_instance.m_state, InstanceState_Delay);
    EXPECT_TRUE(m_instance.isPlaying()) << "a delayed sound counts as playing";
    // Called while the sound is still waiting: the fade is armed now, but its time must not run
    // until the delay is over.
    m_instance.fadeIn();
    run(0.5f);
    EXPECT_EQ(m_instance.m_delay, 0.0f);
    EXPECT_FLOAT_EQ(m_instance.m_fadeTimeRemain, 1.0f) << "the delay did not eat the fade-in";
    // The test moves the state on itself, as no voice is started here.
    m_instance.m_state = InstanceState_Playing;
    expectLevel(0.0f, "the fade-in starts with the sound");

    // Random delays spread around the given one and never go below 0.
    for (int i = 0; i < 200; ++i)
    {
        // setDelay() changes the state to Delay, so it is put back before each draw. With 0.1
        // given and a spread of 0.3, draws run from -0.2 to 0.4; the negative ones become 0 and
        // leave the state at Initialized.
        m_instance.m_state = InstanceState_Initialized;
        m_instance.setDelay(0.1f, 0.3f);
        EXPECT_GE(m_instance.m_delay, 0.0f);
        EXPECT_LE(m_instance.m_delay, 0.4f);
        EXPECT_EQ(m_instance.m_state, m_instance.m_delay != 0.0f ? InstanceState_Delay : InstanceState_Initialized);
    }
    m_instance.m_state = InstanceState_Initialized;
    m_instance.setDelay(0.0f, 0.0f);
    EXPECT_EQ(m_instance.m_state, InstanceState_Initialized) << "no delay, no delay state";
}

TEST_F(SoundInstanceFadeTest, ClearForgetsEverythingAndKeepingTheHandleKeepsTheState)
{
    m_instance.m_handle = SoundHandle(7u);
    playWithFadeIn(1.0f);
    m_instance.pause(1, 0.5f);
    // Passing true keeps the handle and the state but still drops the pause and returns the
    // current level to the -100 dB floor; clear() then drops the handle and state too.
    m_instance.initValues(true);
    EXPECT_EQ(u32(m_instance.m_handle), 7u);
    EXPECT_EQ(m_instance.m_state, InstanceState_Playing);
    EXPECT_FALSE(m_instance.isPaused());
    EXPECT_EQ(m_instance.m_currentVolumeDb, -100.0f);
    m_instance.clear();
    EXPECT_EQ(m_instance.m_handle, InvalidSoundHandle);
    EXPECT_EQ(m_instance.m_state, InstanceState_Unused);
}

// ---------------------------------------------------------------- voice values

// A modifier that answers fixed values.
class FixedModifier : public SoundModifier
{
public:
    // The tests create these with new, push them into m_modifiers and do not delete them, so they
    // are left to the instance.
    FixedModifier(f32 volume, f32 pitch, f32 pan) : m_volume(volume), m_pitch(pitch), m_pan(pan) {}
    f32 getVolume(const SoundInstance*) override { return m_volume; }
    f32 getPitch(const SoundInstance*) override { return m_pitch; }
    f32 getPan(const SoundInstance*) override { return m_pan; }
    f32 m_volume, m_pitch, m_pan;
};

// Factors are held to 0.1 to 1.9 one by one, then their product is held to the same range. 1.9 x
// 1.9 = 3.61 comes back as 1.9, and 0.2 x 0.2 = 0.04 as 0.1.
TEST(SoundInstanceVoiceValues, EachPitchFactorIsClampedBeforeTheProductAndLevelsStayInRange)
{
    const struct
    {
        f32 a, b, pitch;
    } pitches[] = {
        {2.5f, 0.5f, 0.95f}, // 1.9 x 0.5, not 1.25
        {0.05f, 4.0f, 0.19f}, // 0.1 x 1.9
        {1.9f, 1.9f, 1.9f},  // the product too
        {0.2f, 0.2f, 0.1f},
    };
    for (const auto& c : pitches)
    {
        SoundInstance instance;
        instance.m_modifiers.push_back(new (MemoryId::mId_AudioEngine) FixedModifier(1.0f, c.a, 0.0f));
        instance.m_modifiers.push_back(new (MemoryId::mId_AudioEngine) FixedModifier(1.0f, c.b, 0.0f));
        EXPECT_NEAR(instance.computePitch(), c.pitch, 1e-5f) << c.a << " x " << c.b;
    }

    const struct
    {
        // Pans are added, not multiplied, and the sum is held to -1 to 1: 0.8 + 0.7 = 1.5 gives 1,
        // and -0.3 + 0.1 gives -0.2.
        f32 a, b, pan;
    } pans[] = {{0.8f, 0.7f, 1.0f}, {-0.3f, 0.1f, -0.2f}, {-0.9f, -0.9f, -1.0f}};
    for (const auto& c : pans)
    {
        SoundInstance instance;
        instance.m_modifiers.push_back(new (MemoryId::mId_AudioEngine) FixedModifier(1.0f, 1.0f, c.a));
        instance.m_modifiers.push_back(new (MemoryId::mId_AudioEngine) FixedModifier(1.0f, 1.0f, c.b));
        EXPECT_NEAR(instance.computePan(), c.pan, 1e-6f);
    }

    const struct
    {
        // The level is held to -100 to 0 dB, so a base of +6 gives 0. A modifier factor of 1
        // leaves the base alone and a factor of 0 silences the sound, whatever its base.
        f32 base, factor, dB;
    } levels[] = {{6.0f, 1.0f, 0.0f}, {-150.0f, 1.0f, -100.0f}, {-3.0f, 1.0f, -3.0f}, {-3.0f, 0.0f, -100.0f}};
    for (const auto& c : levels)
    {
        SoundInstance instance;
        instance.m_state = InstanceState_Playing;
        instance.m_baseVolumeDb = c.base;
        instance.m_modifiers.push_back(new (MemoryId::mId_AudioEngine) FixedModifier(c.factor, 1.0f, 0.0f));
        instance.computeVolume();
        EXPECT_NEAR(instance.m_currentVolumeDb, c.dB, 1e-4f) << c.base << " dB, factor " << c.factor;
    }
}

TEST(SoundInstanceParams, SetParamsCopiesTheModifiersAndDrawsWithinTheDescribedRanges)
{
    SoundDescriptor_Template tpl;
    tpl.m_name = StringID("horn");
    tpl.m_volume = Volume(-6.0f);
    // The random offset is added to the described volume: -6 plus a draw from -4 to 0 gives the
    // -10 to -6 dB checked below.
    tpl.m_params.m_randomVolMin = Volume(-4.0f);
    tpl.m_params.m_randomVolMax = Volume(0.0f);
    tpl.m_params.m_randomPitchMin = 0.8f;
    tpl.m_params.m_randomPitchMax = 1.2f;
    tpl.m_params.m_fadeInTime = 0.5f;
    tpl.m_params.m_fadeOutTime = 0.25f;
    tpl.m_params.m_loop = 1;
    tpl.m_params.m_numChannels = 2;
    tpl.m_pauseInsensitiveFlags = 2;
    tpl.m_outDevices = 0x5;
    auto* roll = new (MemoryId::mId_Serialization) ZRollOff();
    roll->m_distanceMax = 5.0f;
    tpl.m_params.m_modifiers.push_back(roll);
    SoundComponent component;
    component.m_inputList.resize(1);
    SoundDescriptor desc;
    desc.init(&tpl, &component, 1);

    SoundInstance instance;
    // Each starts at the opposite end of the level range, so the first draw replaces both.
    f32 lowest = 0.0f, highest = -100.0f;
    for (int i = 0; i < 64; ++i)
    {
        instance.m_state = InstanceState_Initialized;
        instance.setParams(ObjectRef(), &desc, 0);
        ASSERT_EQ(instance.m_modifiers.size(), 1u) << "one copy per play, the last ones deleted";
        EXPECT_GE(instance.m_baseVolumeDb, -10.0f);
        EXPECT_LE(instance.m_baseVolumeDb, -6.0f);
        EXPECT_GE(instance.m_initialPitch, 0.8f);
        EXPECT_LE(instance.m_initialPitch, 1.2f);
        lowest = std::min(lowest, instance.m_baseVolumeDb);
        highest = std::max(highest, instance.m_baseVolumeDb);
    }
    // 64 draws over a 4 dB range should lie more than 1 dB apart, while a fixed volume would give
    // 0.
    EXPECT_GT(highest - lowest, 1.0f) << "the volume is drawn, not fixed";
    auto* copy = DynamicCast<ZRollOff>(instance.m_modifiers[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, roll) << "the instance's own copy";
    EXPECT_EQ(copy->m_distanceMax, 5.0f);
    EXPECT_EQ(instance.m_fadeInDuration, 0.5f);
    EXPECT_EQ(instance.m_fadeOutDuration, 0.25f);
    EXPECT_TRUE(instance.m_loop);
    EXPECT_FALSE(instance.m_isSerial);
    EXPECT_EQ(instance.m_channel, 2u);
    // The template lists the reasons to ignore and the instance keeps the reasons to obey, hence
    // the inverted mask.
    EXPECT_EQ(instance.m_pauseSensitivityMask, ~2u);
    EXPECT_EQ(instance.m_state, InstanceState_Initialized) << "no delay";
    EXPECT_EQ(instance.computeOutDevices(), 0x5u);
    EXPECT_EQ(&instance.getInputs(), &component.m_inputList) << "the owner's inputs";
    EXPECT_EQ(instance.getBusName(), tpl.m_category);

    instance.setParams(ObjectRef(), &desc, 0x10);
    EXPECT_EQ(instance.computeOutDevices(), 0x10u) << "forced devices replace the described ones";
    // Changed after desc.init(), yet the next setParams() sees it: the descriptor refers to the
    // template and does not hold a copy. The template still asks for a loop, and the serial mode
    // overrides it.
    tpl.m_params.m_playMode = PlayMode_Serie;
    instance.setParams(ObjectRef(), &desc, 0);
    EXPECT_TRUE(instance.m_isSerial);
    EXPECT_FALSE(instance.m_loop) << "a series never loops its voice";

    // A paused insensitive reason leaves it playing; another pauses it.
    instance.m_state = InstanceState_Playing;
    instance.pause(2, 0.0f);
    EXPECT_FALSE(instance.isPaused());
    instance.pause(4, 0.0f);
    EXPECT_TRUE(instance.isPaused());
}

} // namespace
