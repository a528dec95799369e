/*
 * Checks how clock time and stream progress turn into decoder commands. Each fixture test adds a
 * clip through the facade, moves a manual clock, runs one Update per frame and compares the
 * commands a scripted decoder logged. The clock, stream state and script are fixture members that
 * a test edits between frames, so each expected list depends on the frames before it. The
 * starvation rule is also checked by itself through the static functions of
 * VideoClipStreamingControl, with no facade at all.
 */
#include "extern/Vexo/VexoTestKit.h"

#include "private/VideoClip.h"

#include <gtest/gtest.h>

namespace
{
using namespace vexotest;
using Strings = std::vector<std::string>;

class VexoClipCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedDecoder::install(m_script);
        m_scope = std::make_unique<FacadeScope>(m_allocator, m_pool, m_handler, &m_tracker);
    }
    void TearDown() override
    {
        // The scope goes first, so the decoders are shut down while their script is still
        // installed. The allocation count is read last, when the facade has given back what it
        // took.
        m_scope.reset();
        ScriptedDecoder::uninstall();
        EXPECT_EQ(m_allocator.live(), 0);
    }

    vexo::VideoClipId add(double start, double duration, uint32_t flags, const vexo::CodecConfig* config = nullptr)
    {
        vexo::ClipOptions clip;
        clip.m_clipStart = start;
        clip.m_clipDuration = duration;
        clip.m_flags = flags;
        TestInStreamCreator streams(m_stream);
        return m_scope->facade().AddVideoClip(vexo::VideoClipOptions(clip, vexo::FactoryOptions(streams, m_clocks)),
                                              config);
    }
    // One frame at the given clock time: the commands it made, once run.
    Strings frame(double time)
    {
        // The clock is set before Update because the clip's commands are chosen from the time read
        // there. The log is emptied first and copied only after settle, so it holds the commands
        // of this frame and not those of an earlier one. The lock is not held while Update and
        // settle run.
        m_clocks.set(time);
        {
            std::lock_guard<std::mutex> lock(m_script.lock);
            m_script.log.clear();
        }
        m_scope->facade().Update();
        EXPECT_TRUE(m_tracker.settle());
        std::lock_guard<std::mutex> lock(m_script.lock);
        return m_script.log;
    }

    CountingAllocator m_allocator;
    TestThreadPool m_pool;
    RecordingHandler m_handler;
    CountingTracker m_tracker;
    ScriptedDecoder::Script m_script;
    StreamState m_stream;
    ManualClockCreator m_clocks;
    std::unique_ptr<FacadeScope> m_scope;
};

TEST_F(VexoClipCommands, ClockTimeTurnsIntoDecoderCommands)
{
    const uint32_t defer = vexo::ClipFlag_DeferOpen;
    const uint32_t close = vexo::ClipFlag_CloseAtEnd;
    struct Step
    {
        double time;
        Strings commands;
    };
    struct Case
    {
        const char* name;
        double start;
        double duration;
        uint32_t flags;
        std::vector<Step> steps;
    };
    // The numbers follow from start and duration. Start 10 needs a seek but start 2 does not. A
    // deferred clip with start 10 is still idle at 7.0 and opens at 8.0, two seconds ahead. Start
    // 1 with duration 5 gives SetEnd 6, and the close comes at 6.0, not at 5.9. Going back to 2.0
    // sends nothing, yet passing the end again at 6.5 sends Close once more.
    const Case cases[] = {
        {"start 0", 0.0, 0.0, 0, {{0.0, {"Open", "Resume"}}, {5.0, {}}}},
        {"start 10", 10.0, 0.0, 0, {{0.0, {"Open", "Seek 10", "Resume"}}, {12.0, {}}}},
        {"start at the seek threshold", 2.0, 0.0, 0, {{0.0, {"Open", "Resume"}}}},
        {"deferred open", 10.0, 0.0, defer,
         {{7.0, {}}, {8.0, {"Open", "Seek 10", "Resume"}}, {9.0, {}},
          // The clock goes back before the open point and crosses it again.
          {3.0, {}}, {8.5, {"Open", "Seek 10", "Resume"}}}},
        {"close at end", 1.0, 5.0, close,
         {{0.0, {"Open", "SetEnd 6", "Resume"}}, {5.9, {}}, {6.0, {"Close"}}, {7.0, {}}, {2.0, {}}, {6.5, {"Close"}}}},
        {"end without the close flag", 1.0, 5.0, 0, {{0.0, {"Open", "SetEnd 6", "Resume"}}, {6.0, {}}, {100.0, {}}}},
        {"duration 0 never closes", 1.0, 0.0, close, {{0.0, {"Open", "Resume"}}, {1000.0, {}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case leaves the clock at its last time, for instance 8.5 after the deferred
        // one, so it is put back before the clip is added.
        m_clocks.set(c.steps.front().time);
        const vexo::VideoClipId id = add(c.start, c.duration, c.flags);
        for (const Step& step : c.steps)
            EXPECT_EQ(frame(step.time), step.commands) << "at " << step.time;
        // Flush waits for the removal, so the Close it causes cannot land in the first frame of
        // the next case.
        m_scope->facade().RemoveVideoClip(id);
        m_scope->facade().Flush();
    }
}

TEST(VexoStarvationEstimate, ThresholdsAndTheWrapCase)
{
    using Control = vexo::VideoClipStreamingControl;
    const uint64_t line = 128 * 1024;
    struct Case
    {
        const char* name;
        Control::State state;
        int64_t remaining;
        long long toStream;
        uint64_t streamRate;
        uint64_t videoRate;
        bool starving;
    };
    // What is buffered is remaining minus toStream, so the first row has 255 KiB against two lines
    // of 256 KiB and starves, while exactly 256 KiB does not. A paused clip needs more than three
    // lines, 384 KiB, and a download faster than the video: 385 KiB is enough at rates 100 to 1
    // but not at 1 to 100.
    const Case cases[] = {
        {"watching, under two lines", Control::Watching, 1000000, 1000000 - 255 * 1024, 1, 1, true},
        {"watching, two lines", Control::Watching, 1000000, 1000000 - 256 * 1024, 1, 1, false},
        {"paused, three lines exactly", Control::PausedBecauseStarving, 1000000, 1000000 - 384 * 1024, 100, 1,
         true},
        {"paused, above three lines, fast download", Control::PausedBecauseStarving, 1000000,
         1000000 - 385 * 1024, 100, 1, false},
        {"paused, above three lines, slow download", Control::PausedBecauseStarving, 1000000,
         1000000 - 385 * 1024, 1, 100, true},
        // More still to arrive than is left to read: nothing is buffered.
        {"wrap: watching", Control::Watching, 100000, 900000, 1, 1, true},
        {"wrap: paused", Control::PausedBecauseStarving, 100000, 900000, 1000, 1, true},
    };
    for (const Case& c : cases)
    {
        const uint64_t buffered = Control::Buffered(c.remaining, c.toStream);
        EXPECT_EQ(Control::EstimateStarving(c.state, buffered, static_cast<uint64_t>(c.toStream),
                                            static_cast<uint64_t>(c.remaining), c.streamRate, c.videoRate, line),
                  c.starving)
            << c.name;
    }
    // An unsigned 100 - 1000 would wrap to a huge amount and hide the starvation, so a negative
    // difference or a negative remainder has to give 0.
    EXPECT_EQ(Control::Buffered(100, 1000), 0u);
    EXPECT_EQ(Control::Buffered(-5, 0), 0u);
    EXPECT_EQ(Control::Buffered(1000, 100), 900u);
}

// A streamed clip pauses when it starves, resumes once enough arrived fast
// enough, and is resumed for good when its stream stops streaming.
TEST_F(VexoClipCommands, StarvingStreamPausesAndResumesTheClip)
{
    const vexo::CodecConfig config = codecConfigWithLines(128 * 1024);
    m_stream.streaming = true;
    m_stream.size = 4 * 1024 * 1024;
    // Only 100 KiB of the 4 MiB have arrived, less than the two lines of 128 KiB a playing clip
    // needs.
    m_stream.toStream = m_stream.size - 100 * 1024;
    m_stream.bitRate = 1000;
    m_script.bitRate = 1;
    m_script.title = nullptr; // reports fall back to the stream's name
    vexo::Facade& facade = m_scope->facade();
    const vexo::VideoClipId id = add(0.0, 0.0, 0, &config);

    EXPECT_EQ(frame(0.0), Strings({"Open", "Resume"})); // the decoder was closed when the watch ran
    EXPECT_EQ(frame(0.1), Strings({"Pause"}));
    EXPECT_TRUE(facade.IsVideoClipStreamingStarving(id));
    EXPECT_TRUE(m_handler.has(Report::Message,
                              "[VEXO] Video clip (clip.webm) will be paused because of starving input data (streaming)"));
    // Exactly three lines have arrived, which is still too little to leave the pause. The 400 KiB
    // set next are enough, as the stream's rate of 1000 also beats the video's rate of 1.
    m_stream.toStream = m_stream.size - 384 * 1024;
    EXPECT_EQ(frame(0.2), Strings());
    m_stream.toStream = m_stream.size - 400 * 1024;
    EXPECT_EQ(frame(0.3), Strings({"Resume"}));
    EXPECT_FALSE(facade.IsVideoClipStreamingStarving(id));

    // After the first resume the decoder's read position counts: reading
    // close to what arrived starves again (the case that used to wrap).
    m_script.lastRead = 390 * 1024;
    // With 400 KiB arrived and 390 KiB read, 10 KiB are left, far below two lines.
    EXPECT_EQ(frame(0.4), Strings({"Pause"}));
    m_stream.streaming = false;
    EXPECT_EQ(frame(0.5), Strings({"Resume"}));
    EXPECT_TRUE(m_handler.has(Report::Message, "[VEXO] Video clip (clip.webm) streaming control switched to disabled "
                                               "(not streaming anymore)"));
    // These are the same numbers that paused the clip at 0.4, so an empty log shows that the watch
    // itself has ended.
    m_stream.streaming = true;
    EXPECT_EQ(frame(0.6), Strings()); // the watch is off for good
    EXPECT_FALSE(facade.IsVideoClipStreamingStarving(id));
}

} // namespace
