// The video's sound on the mixer stand-in: a clip's float samples written
// into the video audio source, played by the "video" PCM source's streamed
// voice, and heard in the main mix exactly as converted, with the voice's
// own position published at 48 kHz.

#include "SoundDisc.h"

#include "engine/sound/PCMSourceManager.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/WebMAudioSource.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"
#include "platform/os/os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace QAN;

namespace
{

constexpr u32 kClipFrames = 64000; // two seconds at the mixer's rate

class VideoSoundVoice : public QANTest::SoundDisc
{
protected:
    void SetUp() override
    {
        SoundDisc::SetUp();
        if (HasFatalFailure())
            return;
        os::setClockMode(os::ClockMode_FixedStep);
        ax::setCapture(true);
        ASSERT_TRUE(ax::openOutput({ax::Output_Null, "", ax::Pacing_Manual}));
        PCMSourceDef video;
        video.m_name = StringID("video");
        video.m_nbChannels = 2;
        m_config.m_pcmSourceDefs.push_back(video);
        m_sources.init(&m_config, m_sound);
        // A 440 Hz sine on the left, a slow ramp on the right, at 32 kHz so
        // that each clip frame is one mixed frame.
        m_left.resize(kClipFrames);
        m_right.resize(kClipFrames);
        for (u32 i = 0; i < kClipFrames; ++i)
        {
            m_left[i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * f32(i) / 32000.0f);
            m_right[i] = -0.9f + 1.8f * f32(i) / f32(kClipFrames);
        }
        ax::takeMainCapture();
    }
    void TearDown() override
    {
        m_source.destroy();
        ax::closeOutput();
        ax::setCapture(false);
        os::setClockMode(os::ClockMode_RealTime);
        SoundDisc::TearDown();
    }

    // Writes what the ring can take of the clip, as the decoder's packets do.
    void feed()
    {
        const u32 take = std::min(kClipFrames - m_fed, std::min(m_source.getFreeSampleSize(), 1600u));
        if (take == 0)
            return;
        const f32* channels[2] = {m_left.data() + m_fed, m_right.data() + m_fed};
        const u32 written = m_source.writeAudioData(channels, take);
        vector<u32> sizes;
        sizes.push_back(written);
        m_source.update(sizes);
        m_fed += take;
    }
    // One engine frame: the sources' update, then 16.7 ms of mix.
    void frame()
    {
        feed();
        m_sources.update(1.0f / 60.0f);
        os::advanceClock(os::microsecondsToTicks(16667));
        ASSERT_TRUE(ax::runFrames((m_frame + 1) * 50 / 9 - m_frame * 50 / 9));
        ++m_frame;
    }
    PCMSourceInstance& video() { return *m_sources.getInstance(StringID("video")); }

    SoundConfig_Template m_config;
    SoundManager m_sound;
    PCMSourceManager m_sources;
    WebMAudioSource m_source;
    std::vector<f32> m_left, m_right;
    u32 m_fed = 0;
    u32 m_frame = 0;
};

// The clip as the mix should carry it: trunc(32767 v) per sample.
std::vector<s16> converted(const std::vector<f32>& left, const std::vector<f32>& right, u32 from, u32 count)
{
    std::vector<s16> out;
    for (u32 i = from; i < from + count && i < left.size(); ++i)
    {
        out.push_back(s16(std::trunc(32767.0f * left[i])));
        out.push_back(s16(std::trunc(32767.0f * right[i])));
    }
    return out;
}

size_t firstSound(const std::vector<s16>& capture)
{
    size_t lead = 0;
    while (lead + 1 < capture.size() && capture[lead] == 0 && capture[lead + 1] == 0)
        lead += 2;
    return lead;
}

} // namespace

TEST_F(VideoSoundVoice, TheClipIsHeardAsConvertedAndTheVoicesPositionIsPublished)
{
    ASSERT_TRUE(m_source.create(32000, &m_sources));
    ASSERT_TRUE(video().hasVoice());
    m_source.start();
    s32 last = -1;
    for (u32 i = 0; i < 90; ++i)
    {
        ASSERT_NO_FATAL_FAILURE(frame());
        const SynchronizationData latest = video().getLatestSynchronization();
        EXPECT_EQ(u64(u32(latest.m_samplePosition)), video().getVoice().getSamplePosition() * 48000 / 32000);
        EXPECT_GE(latest.m_samplePosition, last) << "frame " << i;
        last = latest.m_samplePosition;
    }
    EXPECT_GT(last, 48000) << "more than a second played";

    const std::vector<s16> capture = ax::takeMainCapture();
    const size_t lead = firstSound(capture);
    const std::vector<s16> heard(capture.begin() + std::ptrdiff_t(lead), capture.end());
    // The first frame of the clip is a silent sine sample on the left but
    // not on the right, so the sound starts with it.
    const std::vector<s16> expected = converted(m_left, m_right, 0, u32(heard.size() / 2));
    ASSERT_GE(heard.size(), size_t(2 * 40000));
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin())) << "the clip from its first frame";
}

TEST_F(VideoSoundVoice, PauseHoldsTheSoundResumeGoesOnAndDestroyFreesTheVoice)
{
    ASSERT_TRUE(m_source.create(32000, &m_sources));
    m_source.start();
    for (u32 i = 0; i < 30; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    m_source.pause();
    EXPECT_TRUE(video().m_paused);
    // A second pause of a paused voice changes nothing.
    video().pause();
    EXPECT_TRUE(video().m_paused);
    std::vector<s16> before = ax::takeMainCapture();
    const size_t lead = firstSound(before);
    const u32 playedBefore = u32((before.size() - lead) / 2);
    for (u32 i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const std::vector<s16> paused = ax::takeMainCapture();
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](s16 v) { return v == 0; })) << "silent while paused";

    m_source.resume();
    EXPECT_FALSE(video().m_paused);
    for (u32 i = 0; i < 20; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const std::vector<s16> after = ax::takeMainCapture();
    // Whatever was mixed up to the pause, then the clip goes on from the
    // first frame not yet heard.
    const size_t resumed = firstSound(after);
    ASSERT_GE((after.size() - resumed) / 2, size_t(5000)) << "sound again after the resume";
    const std::vector<s16> expected = converted(m_left, m_right, playedBefore, u32((after.size() - resumed) / 2));
    EXPECT_TRUE(std::equal(after.begin() + std::ptrdiff_t(resumed), after.end(), expected.begin()));
    const std::vector<s16> start = converted(m_left, m_right, 0, playedBefore);
    EXPECT_TRUE(std::equal(before.begin() + std::ptrdiff_t(lead), before.end(), start.begin()));

    m_source.destroy();
    EXPECT_FALSE(video().hasVoice());
    for (u32 i = 0; i < 10; ++i)
        ASSERT_NO_FATAL_FAILURE(frame());
    const std::vector<s16> gone = ax::takeMainCapture();
    EXPECT_TRUE(std::all_of(gone.begin(), gone.end(), [](s16 v) { return v == 0; })) << "nothing after destroy";
}
