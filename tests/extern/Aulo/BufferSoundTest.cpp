/*
 * Plays cooked sounds through the buffer sound class and checks the captured output. A sox sine is
 * encoded to ADPCM, loaded into the voice arena and given to a sound; the sound posts commands,
 * and the audio callback carries them out as frames are run by hand. What was mixed is then
 * compared with the cooker's own decoder or measured as RMS. Since nothing advances between
 * renders, command counts and frame positions are exact. A sound must be destroyed before its wave
 * and the audio set-up go away, and tests that need sox are skipped without it.
 */
#include "AuloTestSupport.h"

#include "AdpcmCodec.h"
#include "AuloWriter.h"
#include "MemoryStream.h"
#include "WavReader.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Routing/FilterParams.h"
#include "AuloEngine/Sounds/SoundParams.h"
#include "AuloEngine/Specific/_Wii/BufferSoundNative_Wii.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace
{

const char* const kNoSox = "sox is not installed (scripts/deps)";

// Counts the commands the callback runs, by id.
class CountingBufferSound : public aulo::BufferSoundNative
{
public:
    // Counts first and then passes the command on, so the sound behaves as usual. Commands are run
    // by the callback, so a test has to render a frame before it reads the counts.
    void processCommand(u32 commandId, void* params[4]) override
    {
        ++m_commands[commandId];
        BufferSoundNative::processCommand(commandId, params);
    }
    // Looking up an id that never came adds it with 0, so tests can compare with 0 directly.
    std::map<u32, u32> m_commands;
};

// `from` and `to` are stereo frame positions, not indices into the interleaved vector, and `to` is
// exclusive and cut to the length. An empty range gives 0 instead of dividing by zero.
f64 bufferSoundRms(const std::vector<s16>& interleaved, u32 channel, size_t from = 0, size_t to = SIZE_MAX)
{
    f64 sum = 0;
    size_t n = 0;
    for (size_t i = from; i < interleaved.size() / 2 && i < to; ++i, ++n)
        sum += f64(interleaved[2 * i + channel]) * interleaved[2 * i + channel];
    return n ? std::sqrt(sum / f64(n)) : 0.0;
}

// Index one past the last non-zero stereo frame.
size_t bufferSoundExtent(const std::vector<s16>& interleaved)
{
    // Scans to the end instead of stopping at the first silent frame, because a sine passes
    // through zero in the middle. Complete silence gives 0.
    size_t end = 0;
    for (size_t i = 0; i < interleaved.size() / 2; ++i)
        if (interleaved[2 * i] != 0 || interleaved[2 * i + 1] != 0)
            end = i + 1;
    return end;
}

class BufferSound : public ::testing::Test
{
protected:
    void SetUp() override { bringUp(false); }

    // May be called again inside a test to change the console setting. It takes the earlier set-up
    // down first, which also drops the waves loaded so far, so waves must be loaded after the
    // call.
    void bringUp(bool monoConsole)
    {
        tearDownAudio();
        ASSERT_TRUE(ax::arenaInit(8u << 20));
        ax::init(ax::MAX_VOICES, nullptr);
        ax::setFaults({});
        ax::setCapture(true);
        m_up = std::make_unique<aulotest::AuloUp>();
        // Set before any wave is loaded, because voices can read samples from the arena and not
        // from the host heap.
        m_up->allocator.m_mem2InArena = true;
        aulo::EngineNative::InitStruct init;
        init.m_consoleIsSetAsMono = monoConsole;
        m_up->initializer->initAudio(init, 8);
        // Installed after initAudio, so that no frame calls into an engine that is not up yet.
        ax::setFrameCallback(&aulo::AudioCallbackManager::staticAudioCallback);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
    }

    void TearDown() override { tearDownAudio(); }

    // Does nothing when nothing is up, so bringUp and TearDown can both call it. The output and
    // callback go first, so no frame reaches the engine while it is taken apart. The waves are
    // dropped before m_up, whose allocator takes their blocks back, and the arena that holds those
    // blocks is shut down last.
    void tearDownAudio()
    {
        if (!m_up)
            return;
        ax::closeOutput();
        ax::setFrameCallback(nullptr);
        m_waves.clear();
        m_up.reset();
        ax::setCapture(false);
        ax::setFaults({});
        ax::quit();
        ax::arenaShutdown();
    }

    // The wave container the cooker makes of `pcm`, loaded whole.
    const aulo::BinWaveData* load(const aulocook::PcmWave& pcm)
    {
        aulocook::MemoryStream stream(aulocook::cookAdpcm(pcm, false, {}, 0));
        auto wave = std::make_unique<aulo::BinWaveData>();
        if (!wave->read(stream))
            return nullptr;
        // The wave is kept here and the caller gets a plain pointer. Each wave sits in its own
        // heap object, so the pointer survives growth of the vector and stays valid until
        // tearDownAudio.
        m_waves.push_back(std::move(wave));
        return m_waves.back().get();
    }

    // A sox sine cooked and loaded; false when sox is missing (the test is
    // then skipped), a failure when the container does not load.
    bool soxSound(const char* synth, u32 rate, u32 channels, const aulo::BinWaveData*& wave,
                  aulocook::PcmWave* source = nullptr)
    {
        aulocook::PcmWave pcm;
        if (!aulotest::soxWave(synth, rate, channels, pcm))
            return false;
        wave = load(pcm);
        EXPECT_NE(wave, nullptr);
        // The caller gets the samples from before encoding, so a test can measure what ADPCM lost.
        if (source)
            *source = pcm;
        return wave != nullptr;
    }

    // What the cooker's own decoder makes of the loaded container.
    static aulocook::PcmWave decode(const aulo::BinWaveData& wave)
    {
        aulocook::PcmWave out;
        std::string error;
        EXPECT_TRUE(aulocook::decodeAdpcmContainer(wave, out, error)) << error;
        return out;
    }

    // Runs the frames by hand and takes what they mixed, interleaved left and right. Tests count
    // on a call returning just the output since the last one: after a pause, the next render must
    // be pure silence.
    static std::vector<s16> render(u32 frames)
    {
        EXPECT_TRUE(ax::runFrames(frames));
        return ax::takeMainCapture();
    }

    // Rounds up, so a partly filled last frame is rendered too: FRAME_SAMPLES + 1 samples need two
    // frames.
    static u32 framesFor(size_t samples) { return u32((samples + ax::FRAME_SAMPLES - 1) / ax::FRAME_SAMPLES); }

    // Creates, routes at 0 dB and starts.
    static void play(aulo::BufferSoundNative& sound, const aulo::BinWaveData& wave, bool looping = false)
    {
        // True means that the wave was accepted and the command posted. The voice itself is made
        // when the callback next runs, so this passes even when no voice is free.
        ASSERT_TRUE(sound.createVoice(wave, aulo::SoundParams(false, looping)));
        sound.updateRouting(true);
        sound.start();
    }

    // The stop and destroy are carried out by the callback, so one frame has to run before the
    // voice is really gone. After that the wave's memory is no longer read.
    static void destroy(aulo::BufferSoundNative& sound)
    {
        sound.stop();
        sound.destroyVoice();
        render(1);
        EXPECT_TRUE(sound.isVoiceDestroyed());
    }

    // Declared before the waves: members are destroyed in reverse, so the waves go while their
    // allocator still exists.
    std::unique_ptr<aulotest::AuloUp> m_up;
    std::vector<std::unique_ptr<aulo::BinWaveData>> m_waves;
};

// Played at 0 dB, a memory-resident sound is what the cooker decodes, and
// close to what sox made: stereo channel for channel, mono centred by the
// pan law on both sides.
TEST_F(BufferSound, PlaysCookedSinesAsTheirSource)
{
    struct Case
    {
        u32 channels;
        const char* synth;
    };
    for (const Case& c : {Case{1, "0.25 sine 440 vol 0.5"}, Case{2, "0.25 sine 440 sine 1000 vol 0.5"}})
    {
        SCOPED_TRACE(c.channels);
        aulocook::PcmWave source;
        const aulo::BinWaveData* wave = nullptr;
        if (!soxSound(c.synth, 32000, c.channels, wave, &source))
            GTEST_SKIP() << kNoSox;
        const aulocook::PcmWave decoded = decode(*wave);
        const size_t frames = decoded.samples.size() / c.channels;

        aulo::BufferSoundNative sound;
        play(sound, *wave);
        EXPECT_EQ(sound.getLastMultipliedLinearVolume(), 10000);
        // The four extra frames leave room to see that the sound ends. Without them, one that ran
        // on would give the same extent.
        const std::vector<s16> out = render(framesFor(frames) + 4);
        EXPECT_EQ(bufferSoundExtent(out), frames) << "plays once, then stops";
        EXPECT_FALSE(sound.isPlaying());

        // The mono voice's level on each side: 0x8000 times sqrt(1/2).
        const s32 monoLevel = s32(32768.0f * f32(7071) / 10000.0f);
        // Two comparisons in one loop. The output must equal the decoded samples exactly, which
        // tests the playback; the distance to the sox original is summed up as noise, which tests
        // the encoding.
        f64 signal = 0, noise = 0;
        for (size_t i = 0; i < frames; ++i)
            for (u32 side = 0; side < 2; ++side)
            {
                // Stereo at 0 dB passes unchanged. Mono is scaled in 15-bit fixed point with level
                // 23170: a sample of 10000 gives 7070 and -10000 gives -7071, as the shift rounds
                // down.
                const s32 expected = c.channels == 2 ? decoded.samples[2 * i + side]
                                                     : (s32(decoded.samples[i]) * monoLevel) >> 15;
                ASSERT_EQ(out[2 * i + side], expected) << "sample " << i << " side " << side;
                const f64 s = c.channels == 2 ? source.samples[2 * i + side] : source.samples[i] * 0.70710678;
                signal += s * s;
                noise += (s - out[2 * i + side]) * (s - out[2 * i + side]);
            }
        // 20 dB means that the noise power is less than a hundredth of the signal power.
        EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);
        destroy(sound);
    }
}

// A looping sound comes back to its first sample with the decoder state it
// started with: every pass is the first one again.
TEST_F(BufferSound, LoopingSoundRepeatsItselfExactly)
{
    aulocook::PcmWave source;
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("0.05 sine 500 vol 0.5", 32000, 1, wave, &source))
        GTEST_SKIP() << kNoSox;
    const size_t length = decode(*wave).samples.size();
    aulo::BufferSoundNative sound;
    play(sound, *wave, true);
    // Three passes, rounded up to whole frames. The comparison below reads up to frame 3 x length
    // - 1, so fewer would run past the vector.
    const std::vector<s16> out = render(framesFor(length * 3));
    // Makes sure there is something to hear; silence would repeat itself just as exactly.
    EXPECT_GT(bufferSoundRms(out, 0, 0, length), 1000.0);
    for (size_t i = 0; i < length * 2; ++i)
        ASSERT_EQ(out[2 * (length + i)], out[2 * i]) << "sample " << i << " of the later passes";
    EXPECT_TRUE(sound.isPlaying());
    destroy(sound);
}

// Volume: what is sent, what is heard, and that an unchanged value is not
// sent again.
TEST_F(BufferSound, VolumeSendsTruncatedValuesOnlyWhenTheyChange)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 sine 440 vol 0.5", 32000, 2, wave))
        GTEST_SKIP() << kNoSox;
    CountingBufferSound sound;
    play(sound, *wave);
    // The reference for the gains below. The tone has to outlast it and the four cases, 40 + 4 x
    // 41 = 204 frames in all.
    const f64 full = bufferSoundRms(render(40), 0);

    struct Case
    {
        f32 dB;
        int sent;
        f64 gain;
    };
    // The order matters, as each case starts from the value the one before sent. -6.0206 dB is a
    // factor of 0.5, so 5000 of 10000. -96 dB is about 0.16 of 10000 and is cut to 0, so -120 dB
    // changes nothing and must send nothing.
    for (const Case& c : {Case{-6.0206f, 5000, 0.5}, Case{-96.0f, 0, 0.0}, Case{-120.0f, 0, 0.0}, Case{0.0f, 10000, 1.0}})
    {
        SCOPED_TRACE(c.dB);
        sound.m_commands.clear();
        // Set twice on purpose: the repeat must not add a second command.
        sound.internalSetDecibelVolume(c.dB, false);
        sound.internalSetDecibelVolume(c.dB, false);
        EXPECT_NEAR(sound.getLastMultipliedLinearVolume(), c.sent, 1);
        // Lets the callback apply the volume before the next render is measured.
        render(1);
        const bool changed = c.dB != -120.0f; // -96 dB already sent 0
        EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdSetLinearVolumeLR], changed ? 1u : 0u);
        EXPECT_NEAR(bufferSoundRms(render(40), 0) / full, c.gain, 0.003);
    }
    destroy(sound);
}

// Making the voice in the callback must not pass for a silence sent: the
// first change to silence after it goes out and is heard.
TEST_F(BufferSound, AFirstChangeToSilenceAfterTheVoiceIsMadeIsSent)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 sine 440 vol 0.5", 32000, 2, wave))
        GTEST_SKIP() << kNoSox;
    CountingBufferSound sound;
    play(sound, *wave); // 0 dB sent before the callback makes the voice
    // The voice must be heard first, or the silence measured below would prove nothing.
    EXPECT_GT(bufferSoundRms(render(10), 0), 1000.0);
    sound.m_commands.clear();
    sound.internalSetDecibelVolume(-120.0f, false);
    render(1);
    EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdSetLinearVolumeLR], 1u);
    EXPECT_EQ(bufferSoundRms(render(20), 0), 0.0);
    destroy(sound);
}

TEST_F(BufferSound, StereoSoundOnAMonoConsoleIsThreeDecibelsQuieterOnBothSides)
{
    aulocook::PcmWave source;
    // Made before the set-up is rebuilt, since plain samples survive it; a loaded wave would not.
    if (!aulotest::soxWave("0.25 sine 440 sine 1000 vol 0.4", 32000, 2, source))
        GTEST_SKIP() << kNoSox;
    bringUp(true);
    const aulo::BinWaveData* wave = load(source);
    ASSERT_NE(wave, nullptr);
    const aulocook::PcmWave decoded = decode(*wave);
    aulo::BufferSoundNative sound;
    play(sound, *wave);
    // -3 dB is a factor of 0.70795, which is cut to 7079 of 10000.
    EXPECT_EQ(sound.getLastMultipliedLinearVolume(), 7079);
    const std::vector<s16> out = render(40);
    const s32 level = s32(32768.0f * 7079.0f / 10000.0f);
    for (size_t i = 0; i < 40 * ax::FRAME_SAMPLES; ++i)
    {
        // Each channel is scaled and rounded down on its own before the sum. Adding first and
        // shifting once could differ by one, and the comparison is exact. At volume 0.4 the sum
        // stays within 16 bits.
        const s32 both = ((s32(decoded.samples[2 * i]) * level) >> 15) + ((s32(decoded.samples[2 * i + 1]) * level) >> 15);
        ASSERT_EQ(out[2 * i], both) << i;
        ASSERT_EQ(out[2 * i + 1], both) << i;
    }
    // A console set to mono ignores the pan.
    const int panBefore = sound.getLastMultipliedPan();
    sound.setPan(1.0f);
    EXPECT_EQ(sound.getLastMultipliedPan(), panBefore);
    destroy(sound);
}

TEST_F(BufferSound, PanMovesAMonoSoundBetweenTheSides)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 vol 0.5", 32000, 1, wave))
        GTEST_SKIP() << kNoSox;
    aulo::BufferSoundNative sound;
    play(sound, *wave);
    render(1);
    sound.setPan(-1.0f);
    std::vector<s16> out = render(20);
    // Measured from stereo frame 96 on, to leave the changeover from the old pan out.
    EXPECT_GT(bufferSoundRms(out, 0, 96), 5000.0);
    EXPECT_EQ(bufferSoundRms(out, 1, 96), 0.0);
    // Half way to the right gives the right side three quarters of the power and the left one
    // quarter, so the left level is sqrt(1/3), about 0.577, of the right.
    sound.setPan(0.5f);
    out = render(20);
    // sqrt(3/4) against sqrt(1/4).
    EXPECT_NEAR(bufferSoundRms(out, 0, 96) / bufferSoundRms(out, 1, 96), std::sqrt(0.25 / 0.75), 0.01);
    destroy(sound);
}

// The voice's ratio is the pitch times the sound's rate over the mix rate,
// clamped: the sound lasts its length divided by it.
TEST_F(BufferSound, PitchAndSamplingRateSetTheRatio)
{
    struct Case
    {
        u32 rate;
        f32 pitch;
        f64 ratio;
    };
    // Worked against a mix rate of 32000: pitch 3 would give 3.0 and is clamped to 2.0, 48000 Hz
    // gives 1.5 and 16000 Hz gives 0.5.
    for (const Case& c : {Case{32000, 3.0f, 2.0}, Case{48000, 1.0f, 1.5}, Case{16000, 1.0f, 0.5}, Case{32000, 0.5f, 0.5}})
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz at pitch " + std::to_string(c.pitch));
        aulocook::PcmWave source;
        const aulo::BinWaveData* wave = nullptr;
        if (!soxSound("0.3 sine 300 vol 0.5", c.rate, 1, wave, &source))
            GTEST_SKIP() << kNoSox;
        aulo::BufferSoundNative sound;
        // play() is not used because the pitch has to be set before the start. Otherwise the first
        // samples would run at another ratio and the length would be off.
        ASSERT_TRUE(sound.createVoice(*wave, aulo::SoundParams(false, false)));
        sound.updateRouting(true);
        sound.internalSetPitch(c.pitch);
        sound.start();
        // 0.3 s at 48000 Hz are 14400 samples, which last 9600 output samples at ratio 1.5.
        const f64 expected = f64(source.samples.size()) / c.ratio;
        const std::vector<s16> out = render(framesFor(size_t(expected)) + 8);
        EXPECT_NEAR(f64(bufferSoundExtent(out)), expected, 3.0);
        destroy(sound);
    }
}

TEST_F(BufferSound, PausesNestAndOnlyTheLastResumePosts)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 vol 0.5", 32000, 1, wave))
        GTEST_SKIP() << kNoSox;
    CountingBufferSound sound;
    play(sound, *wave);
    render(2);
    // Two pauses and one resume leave one pause open, so the sound stays silent. The first pause
    // posted a command, and neither the second nor this resume did.
    sound.pause();
    sound.pause();
    sound.resume();
    EXPECT_EQ(bufferSoundRms(render(4), 0), 0.0);
    EXPECT_TRUE(sound.isPlaying()) << "paused counts as playing";
    EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdPause], 1u);
    EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdResume], 0u);
    sound.resume();
    sound.resume(); // one too many: ignored
    EXPECT_GT(bufferSoundRms(render(4), 0), 1000.0);
    EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdResume], 1u);
    // The surplus resume must not push the count below zero, or a later pause would be swallowed.
    EXPECT_EQ(sound.getClientSidePauseState(), 0);
    destroy(sound);
}

// Low- and high-pass routing filters reach the voice's biquad; band-pass is
// not applied on this console.
TEST_F(BufferSound, RoutingFiltersShapeTheVoice)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 6000 vol 0.5", 32000, 1, wave))
        GTEST_SKIP() << kNoSox;
    struct Case
    {
        aulo::FilterParams::Type type;
        f32 frequency;
        f64 minGain, maxGain;
    };
    // The 6000 Hz tone lies far above the 500 Hz cutoff and well below 12000 Hz, so one low-pass
    // all but removes it while the other filters let it through. The narrow range for band-pass
    // checks that the level does not move.
    for (const Case& c : {Case{aulo::FilterParams::lowPass, 500.0f, 0.0, 0.05},
                          Case{aulo::FilterParams::lowPass, 12000.0f, 0.8, 1.2},
                          Case{aulo::FilterParams::highPass, 500.0f, 0.8, 1.2},
                          Case{aulo::FilterParams::bandPass, 500.0f, 0.99, 1.01}})
    {
        SCOPED_TRACE(std::to_string(c.type) + " at " + std::to_string(c.frequency));
        aulo::BufferSoundNative sound;
        play(sound, *wave);
        const f64 dry = bufferSoundRms(render(20), 0);
        sound.setRoutingFilterParams(aulo::FilterParams(c.type, c.frequency, 1.0f));
        sound.updateRouting(false);
        const std::vector<s16> out = render(30);
        // Skips the first 10 of the 30 frames, so the filter's settling does not count in the
        // gain.
        const f64 gain = bufferSoundRms(out, 0, 10 * ax::FRAME_SAMPLES) / dry;
        EXPECT_GE(gain, c.minGain);
        EXPECT_LE(gain, c.maxGain);
        destroy(sound);
    }
}

// Only the selected outputs carry the sound.
TEST_F(BufferSound, OutDevicesSelectConsoleAndRemoteOutputs)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 vol 0.5", 32000, 1, wave))
        GTEST_SKIP() << kNoSox;
    aulo::BufferSoundNative sound;
    // Chosen before play(), so the first routing already leaves the console outputs out; they must
    // stay at exactly zero.
    sound.setOutDevices(aulo::SoundBase::remote1);
    play(sound, *wave);
    // The result is dropped: it empties the remote's capture before the frames that count.
    ax::takeRemoteCapture(1);
    const std::vector<s16> out = render(20);
    EXPECT_EQ(bufferSoundRms(out, 0), 0.0);
    EXPECT_EQ(bufferSoundRms(out, 1), 0.0);
    for (u32 remote = 0; remote < ax::REMOTE_COUNT; ++remote)
    {
        const std::vector<s16> heard = ax::takeRemoteCapture(remote);
        f64 energy = 0;
        for (s16 s : heard)
            energy += f64(s) * s;
        EXPECT_EQ(energy > 0, remote == 1) << "remote " << remote;
    }
    destroy(sound);
}

// Without a voice, or once the library takes its voice back, a sound is
// destroyed and no longer playing.
TEST_F(BufferSound, SoundWithoutAVoiceIsDestroyedAndNotPlaying)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("1 sine 440 sine 440 vol 0.5", 32000, 2, wave))
        GTEST_SKIP() << kNoSox;
    for (bool takenBack : {false, true})
    {
        SCOPED_TRACE(takenBack ? "taken back" : "none free");
        ax::Faults faults;
        faults.noVoice = !takenBack;
        // Three frames ahead of the counter falls within the five rendered below. The other pass
        // uses -1 for no such frame, and there the voice is refused from the start.
        faults.takeBackAtFrame = takenBack ? s64(ax::getCounters().frames + 3) : -1;
        ax::setFaults(faults);
        aulo::BufferSoundNative sound;
        play(sound, *wave);
        render(5);
        EXPECT_TRUE(sound.isVoiceDestroyed());
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_EQ(ax::getCounters().voicesLastFrame, 0u);
        ax::setFaults({});
        // Destroying a sound that has already lost its voice must be harmless. The frame after it
        // runs the command before `sound` goes out of scope.
        sound.destroyVoice();
        render(1);
    }
}

// A sound deleted while its commands wait for the callback takes them with
// it: the callback never reaches the deleted object (the sanitizer build
// would see it) and no voice is left behind.
TEST_F(BufferSound, DeletedSoundLeavesNoCommandOrVoiceBehind)
{
    const aulo::BinWaveData* wave = nullptr;
    if (!soxSound("0.5 sine 440 vol 0.5", 32000, 1, wave))
        GTEST_SKIP() << kNoSox;
    // With 0 the create command itself is still waiting when the sound is deleted. With 2 the
    // voice exists, and the volume and pause commands are the ones left in the queue.
    for (u32 callbacksBefore : {0u, 2u})
    {
        SCOPED_TRACE(callbacksBefore);
        auto sound = std::make_unique<aulo::BufferSoundNative>();
        play(*sound, *wave);
        render(callbacksBefore);
        sound->internalSetDecibelVolume(-6.0f, false);
        sound->pause();
        sound.reset();
        render(3);
        EXPECT_EQ(ax::getCounters().voicesLastFrame, 0u);
    }
}

// Containers a voice cannot play are refused before any voice is asked for.
TEST_F(BufferSound, RefusesWaveDataAVoiceCannotPlay)
{
    aulocook::PcmWave source;
    if (!aulotest::soxWave("0.1 sine 440 vol 0.5", 32000, 1, source))
        GTEST_SKIP() << kNoSox;
    // Encoded directly rather than through load(), so that single header bytes and the place of
    // the samples can be changed.
    const aulocook::AdpcmChannel channel = aulocook::encodeAdpcm(source.samples, 32000);
    const std::vector<uint8_t> header = aulocook::adpcmHeader(channel);

    struct Case
    {
        const char* name;
        bool withHeader;
        u32 headerBytes;
        u32 eaShift; // added to the last-sample address
        bool inArena;
    };
    // Each case spoils one thing, and the last one spoils nothing: it shows that the refusals come
    // from the damage and not from the way this test builds its wave.
    for (const Case& c : {Case{"no header", false, 96, 0, true}, Case{"short header", true, 95, 0, true},
                          Case{"end past the data", true, 96, 32, true}, Case{"host memory", true, 96, 0, false},
                          Case{"playable", true, 96, 0, true}})
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> h = header;
        // The last-sample address is stored big-endian at bytes 20 to 23. It is put together,
        // shifted and written back even when the shift is 0.
        u32 ea = (u32(h[20]) << 24) | (u32(h[21]) << 16) | (u32(h[22]) << 8) | h[23];
        ea += c.eaShift;
        for (int b = 0; b < 4; ++b)
            h[20 + b] = uint8_t(ea >> (24 - 8 * b));
        h.resize(c.headerBytes);

        // A wave whose chunks lie where the case says.
        class Chunks : public aulo::WaveData
        {
        public:
            // Holds pointers, not copies. The header, host data and arena block must therefore
            // outlive the use of the wave.
            std::map<std::string, std::pair<const u8*, u32>> m_chunks;
            const u8* getChunkData(const char* name) const override
            {
                auto it = m_chunks.find(name);
                return it == m_chunks.end() ? nullptr : it->second.first;
            }
            u32 getChunkSize(const char* name) const override
            {
                auto it = m_chunks.find(name);
                return it == m_chunks.end() ? 0 : it->second.second;
            }
        } wave;
        const u32 dataSize = u32(channel.frames.size());
        u8* data = c.inArena ? static_cast<u8*>(ax::arenaAlloc(dataSize)) : nullptr;
        std::vector<u8> hostData(channel.frames.begin(), channel.frames.end());
        // Without an arena block, the chunk points at the same samples in host memory, so just
        // their location differs from the playable case.
        if (data)
            std::copy(channel.frames.begin(), channel.frames.end(), data);
        wave.m_chunks["datL"] = {data ? data : hostData.data(), dataSize};
        if (c.withHeader)
            wave.m_chunks["dspL"] = {h.data(), u32(h.size())};

        CountingBufferSound sound;
        const bool playable = std::string(c.name) == "playable";
        EXPECT_EQ(sound.createVoice(wave, aulo::SoundParams(false, false)), playable);
        // Gives a create command the chance to run, so that a count of 0 shows none was posted.
        render(1);
        EXPECT_EQ(sound.m_commands[aulo::SoundNative::cmdCreateVoice], playable ? 1u : 0u);
        // Comes before arenaFree, because the voice reads its samples from that block until it is
        // destroyed.
        if (playable)
            destroy(sound);
        ax::arenaFree(data);
    }
}

} // namespace
