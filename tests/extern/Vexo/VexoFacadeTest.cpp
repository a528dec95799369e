/*
 * Tests the facade from creation to destruction and the life of the clips it holds: ids, removal,
 * decoder threads, queued commands, queries and failures. A clip is added with a scripted decoder,
 * its commands are queued for a decoder thread from the test's pool, and the results are read from
 * the decoder's log, the handler's reports and the live counters. Holding the pool keeps threads
 * from running, which makes the states between request and completion visible. Tests that inspect
 * the log or a consumer first wait with Flush or settle. The last test needs no facade and checks
 * only the conversion between time and frames.
 */
#include "extern/Vexo/VexoTestKit.h"

#include <gtest/gtest.h>

namespace
{
using namespace vexotest;

// A facade on the kit's services with scripted decoders and a clock, stream
// and consumer for its clips.
class VexoFacadeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripted decoder is installed before the facade exists, so the first clip added
        // already gets one.
        ScriptedDecoder::install(m_script);
        m_scope = std::make_unique<FacadeScope>(m_allocator, m_pool, m_handler, &m_tracker);
    }
    void TearDown() override
    {
        // A test that stopped early may have left the pool on hold. Shutdown waits for the decoder
        // threads, so they must be free to run before the scope is destroyed, or teardown would
        // hang.
        m_pool.release();
        m_scope.reset();
        ScriptedDecoder::uninstall();
        // These counters are read after the scope is gone, as decoders, streams, clocks and memory
        // may rightly be alive until then.
        EXPECT_EQ(m_script.live.load(), 0);
        EXPECT_EQ(m_stream.live.load(), 0);
        EXPECT_EQ(m_clocks.liveClocks(), 0);
        EXPECT_EQ(m_allocator.live(), 0);
    }

    vexo::Facade& facade() { return m_scope->facade(); }
    // Without a config the clip runs on the facade's own one. A clip is only added here, and stays
    // unopened until the test calls Update.
    vexo::VideoClipId add(double start = 0.0, const vexo::CodecConfig* config = nullptr)
    {
        vexo::ClipOptions clip;
        clip.m_clipStart = start;
        TestInStreamCreator streams(m_stream);
        return facade().AddVideoClip(vexo::VideoClipOptions(clip, vexo::FactoryOptions(streams, m_clocks)), config);
    }
    std::vector<std::string> log()
    {
        // Decoder threads may be adding to the log, so a copy is taken under the lock and compared
        // outside it.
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

TEST(VexoFacadeLifecycle, SecondCreateWarnsThroughTheFirstHandlerAndChangesNothing)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler first;
    RecordingHandler second;
    vexo::Facade::Create(&allocator, &pool, &first);
    vexo::Facade* facade = vexo::Facade::ms_instance;
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(allocator.allocations(vexo::MemoryAllocID::Facade), 2); // facade and its implementation

    // Before Init the configuration is the default one.
    const vexo::CodecConfig& config = facade->GetConfig().m_codecConfig;
    EXPECT_EQ(config.m_threading.m_decThreadPriority, vexo::ThreadPool::Prio_Normal);
    EXPECT_EQ(config.m_threading.m_decThreadAffinity, 0u);
    EXPECT_EQ(config.m_loadBuffering.m_bufferCount, 0u);
    EXPECT_EQ(config.m_loadBuffering.m_bufferSize, 0u);

    // The second call gets its own allocator and handler, so that any use of them would show: no
    // memory held from the one, no report in the other. The warning has to reach the handler the
    // facade was created with.
    CountingAllocator otherAllocator;
    vexo::Facade::Create(&otherAllocator, &pool, &second);
    EXPECT_EQ(vexo::Facade::ms_instance, facade);
    EXPECT_TRUE(first.has(Report::Warning, "Calling Facade::Create() on already created facade. Ignoring the call."));
    EXPECT_TRUE(second.reports().empty());
    EXPECT_EQ(otherAllocator.live(), 0);

    vexo::Config init;
    // The defaults are filled in first and one value is then changed, so the check after Init can
    // tell the given configuration from the default buffer size of 0 seen above.
    vexo::InitDefaultConfig(init);
    init.m_codecConfig.m_loadBuffering.m_bufferSize = 0x20000;
    EXPECT_TRUE(facade->Init(init));
    EXPECT_EQ(facade->GetConfig().m_codecConfig.m_loadBuffering.m_bufferSize, 0x20000u);
    facade->Flush(); // no removed clips: returns at once
    facade->Shutdown();
    vexo::Facade::Destroy();
    EXPECT_EQ(vexo::Facade::ms_instance, nullptr);
    EXPECT_EQ(allocator.live(), 0);
}

TEST(VexoFacadeLifecycle, AnAssertionsDebuggerStopNeitherEndsNorHangs)
{
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
    // The handler asks for a debugger stop when it gets a report. The test passes only if the call
    // that asserts still returns to its caller.
    handler.m_break = true;
    FacadeScope scope(allocator, pool, handler);
    RecordingConsumer consumer;
    // Eight notices fill the consumer's queue, so the ninth is refused with an assertion. The
    // eight already queued must still be delivered afterwards.
    for (int i = 0; i < 8; ++i)
        consumer.Seek();
    EXPECT_FALSE(consumer.Seek()); // an assertion, with a break requested
    EXPECT_TRUE(handler.has(Report::Error, "m_cmdQueue full!"));
    consumer.ProcessCommands();
    EXPECT_EQ(consumer.m_notices.size(), 8u);
}

TEST_F(VexoFacadeTest, ClipIdsAreRefusedOnceStaleOrRemoved)
{
    const vexo::VideoClipId id = add();
    ASSERT_NE(id, vexo::VideoClipId_Invalid());
    EXPECT_EQ(facade().GetVideoClipError(id), vexo::VideoClipError_None);
    EXPECT_NE(add(), id); // the next clip has another seed

    // Same address, another seed: not held.
    vexo::VideoClipId stale = id;
    stale.m_seed += 100;
    const vexo::VideoClipId invalid = vexo::VideoClipId_Invalid();
    for (const vexo::VideoClipId& other : {stale, invalid})
    {
        EXPECT_EQ(facade().GetVideoClipError(other), vexo::VideoClipError_InvalidVideoClipId);
        EXPECT_FALSE(facade().IsVideoClipReady(other));
        EXPECT_FALSE(facade().IsVideoClipStreamingStarving(other));
        // True here means that the facade does not hold the id, not that a clip with this id once
        // existed. Callers polling for the end of a removal therefore also get true for an invalid
        // id.
        EXPECT_TRUE(facade().IsVideoClipRemoved(other));
    }
    // Earlier reports are dropped so that the texts found below can only come from the five calls
    // that follow.
    m_handler.clear();
    facade().SeekVideoClip(stale, 1.0);
    facade().RemoveVideoClip(stale);
    RecordingConsumer consumer;
    facade().BindConsumer(stale, &consumer);
    facade().UnbindConsumer(stale);
    facade().Query(stale, vexo::QueryReady, 1);
    for (const char* text :
         {"Unknown VideoClipId sent to SeekVideoClip(). Has this clip already been removed?",
          "Unknown VideoClipId sent to RemoveVideoClip(). Has this clip already been removed?",
          "Unknown VideoClipId sent to BindConsumer(). Has this clip already been removed?",
          "Unknown VideoClipId sent to UnbindConsumer(). Has this clip already been removed?",
          "Unknown VideoClipId sent to Query(). Has this clip already been removed?"})
        EXPECT_TRUE(m_handler.has(Report::Error, text)) << text;
    // The id is a valid one, which leaves the null consumer as the only reason for the error.
    facade().BindConsumer(id, nullptr);
    EXPECT_TRUE(m_handler.has(Report::Error, "Invalid input argument (_consumer == 0)"));
    EXPECT_TRUE(facade().IsVideoClipRemoved(stale));
    EXPECT_FALSE(facade().IsVideoClipRemoved(id));
}

TEST_F(VexoFacadeTest, RemovalCompletesOnlyAfterTheDecoderThreadEnded)
{
    // While the pool is on hold the decoder thread cannot run, so the removal is caught halfway.
    m_pool.hold();
    const vexo::VideoClipId id = add();
    facade().RemoveVideoClip(id);
    // The thread has not run yet, so the request to end the stream must have come from
    // RemoveVideoClip itself, on the calling thread.
    EXPECT_EQ(m_stream.endRequests.load(), 1);
    // Answers as unknown at once, but is not removed while its thread runs.
    EXPECT_EQ(facade().GetVideoClipError(id), vexo::VideoClipError_InvalidVideoClipId);
    // Updates go on during a pending removal, but they must not complete it before the thread has
    // ended.
    facade().Update();
    facade().Update();
    EXPECT_FALSE(facade().IsVideoClipRemoved(id));
    m_handler.clear();
    facade().RemoveVideoClip(id);
    EXPECT_TRUE(m_handler.has(Report::Error,
                              "Unknown VideoClipId sent to RemoveVideoClip(). Has this clip already been removed?"));

    // The release must come before Flush, which waits for the thread and could not return while it
    // is held.
    m_pool.release();
    facade().Flush();
    EXPECT_TRUE(facade().IsVideoClipRemoved(id));
    // Added and removed before any update: never opened; End closes it.
    EXPECT_EQ(log(), std::vector<std::string>({"Close"}));
    EXPECT_EQ(m_pool.liveThreads(), 0);
    EXPECT_EQ(m_script.live.load(), 0);
}

TEST_F(VexoFacadeTest, DecoderThreadSettingsClampTheAffinity)
{
    vexo::CodecConfig config = codecConfigWithLines(0x20000);
    // The affinity is limited to the last thread the pool names, so 9 becomes Aff_HwThread7 while
    // 3 passes unchanged. The third clip shows the facade's defaults, affinity 0 and normal
    // priority.
    config.m_threading.m_decThreadAffinity = 9;
    config.m_threading.m_decThreadPriority = vexo::ThreadPool::Prio_AboveNormal;
    add(0.0, &config);
    config.m_threading.m_decThreadAffinity = 3;
    add(0.0, &config);
    add(0.0); // the facade's own configuration
    const std::vector<vexo::ThreadPool::Settings> created = m_pool.created();
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].m_affinity, vexo::ThreadPool::Aff_HwThread7);
    EXPECT_EQ(created[0].m_priority, vexo::ThreadPool::Prio_AboveNormal);
    EXPECT_EQ(created[0].m_stackSize, 0x20000u);
    // The thread must not be detached, since a detached thread cannot be joined when the clip is
    // removed.
    EXPECT_FALSE(created[0].m_isDetached);
    EXPECT_EQ(created[1].m_affinity, vexo::ThreadPool::Aff_HwThread3);
    EXPECT_EQ(created[2].m_affinity, vexo::ThreadPool::Aff_HwThread0);
    EXPECT_EQ(created[2].m_priority, vexo::ThreadPool::Prio_Normal);
    EXPECT_EQ(m_pool.createdNames()[0], "VPDecoderThread");
}

// The 33rd command waiting for a thread that has not run is dropped, and a
// removal that finds the queue full still ends the thread.
TEST_F(VexoFacadeTest, FullQueueDropsCommandsButNotTheEnd)
{
    // With the thread held nothing leaves the queue, so the count of waiting commands is exact.
    m_pool.hold();
    const vexo::VideoClipId id = add();
    for (int i = 1; i <= 33; ++i)
        facade().SeekVideoClip(id, i);
    facade().RemoveVideoClip(id);
    m_pool.release();
    facade().Flush();
    const std::vector<std::string> executed = log();
    // Seek 1 to Seek 32 fill the queue and Seek 33 is lost, so index 31 holds "Seek 32". The Close
    // from the thread's end makes 33 entries. There is no Open, because Update was never called.
    ASSERT_EQ(executed.size(), 33u);
    EXPECT_EQ(executed[31], "Seek 32");
    EXPECT_EQ(executed[32], "Close");
    EXPECT_TRUE(facade().IsVideoClipRemoved(id));
    // The dropped command must not be counted as pending, or this wait for outstanding work would
    // not succeed.
    EXPECT_TRUE(m_tracker.settle());
}

TEST_F(VexoFacadeTest, CommandsAfterRemovalAreDiscarded)
{
    const vexo::VideoClipId id = add();
    facade().RemoveVideoClip(id);
    // The removal is complete before the seek is sent, unlike the test above that calls in while
    // the thread is still held.
    facade().Flush();
    m_handler.clear();
    facade().SeekVideoClip(id, 1.0);
    EXPECT_TRUE(m_handler.has(Report::Error,
                              "Unknown VideoClipId sent to SeekVideoClip(). Has this clip already been removed?"));
}

TEST_F(VexoFacadeTest, FailedThreadCreationReportsOpenFailedAndFlushReturns)
{
    m_pool.failNextCreations(1);
    const vexo::VideoClipId id = add();
    // The caller still gets a valid id when the thread cannot be created. The failure shows in the
    // clip's error, and the clip has to be removed like any other.
    ASSERT_NE(id, vexo::VideoClipId_Invalid());
    EXPECT_TRUE(m_handler.has(Report::Error, "Failed to create the decoder thread!"));
    EXPECT_EQ(facade().GetVideoClipError(id), vexo::VideoClipError_OpenFailed);
    EXPECT_TRUE(facade().IsVideoClipReady(id)); // a failed decoder counts as open
    facade().Update();
    facade().RemoveVideoClip(id);
    // There is no thread whose end could be awaited, and Flush must still return.
    facade().Flush();
    EXPECT_TRUE(facade().IsVideoClipRemoved(id));
    // Only the failure's own close, on this thread: no command ever ran.
    EXPECT_EQ(log(), std::vector<std::string>({"Close"}));
    EXPECT_TRUE(m_tracker.settle()); // nothing counted that no thread would run
}

TEST_F(VexoFacadeTest, ClipWithoutADecoderIsRefused)
{
    m_script.makeNone = true;
    // A missing decoder is handled differently from a missing thread: the clip is refused with the
    // invalid id, and no thread is created for it.
    EXPECT_EQ(add(), vexo::VideoClipId_Invalid());
    EXPECT_TRUE(m_handler.has(Report::Error, "Failed to create a decoder for the video clip!"));
    EXPECT_TRUE(m_pool.created().empty());
}

TEST_F(VexoFacadeTest, QueryReadyComesBackWithTheUserValue)
{
    const vexo::VideoClipId id = add();
    RecordingConsumer consumer;
    facade().Update();
    facade().BindConsumer(id, &consumer);
    facade().Query(id, vexo::QueryReady, 0xC0FFEE);
    // The bind and query notices are queued from the decoder's side. Only after settle are both
    // sure to be there for ProcessCommands, which delivers them on this thread.
    ASSERT_TRUE(m_tracker.settle());
    consumer.ProcessCommands();
    EXPECT_EQ(consumer.m_notices,
              std::vector<std::string>({"bind", "query 0 " + std::to_string(0xC0FFEE)}));
    EXPECT_TRUE(consumer.IsBound());
    EXPECT_TRUE(facade().IsVideoClipReady(id));
    // Unbinding takes the same way as binding: the consumer counts as bound until it has processed
    // the notice.
    facade().UnbindConsumer(id);
    ASSERT_TRUE(m_tracker.settle());
    consumer.ProcessCommands();
    EXPECT_FALSE(consumer.IsBound());
}

TEST_F(VexoFacadeTest, ShutdownRemovesEveryClipAndWaits)
{
    add();
    add(5.0);
    facade().Update();
    // Neither clip was removed by the test, so the shutdown has to remove both and wait for their
    // threads. The reset in TearDown then finds an empty pointer and does nothing.
    m_scope.reset();
    EXPECT_EQ(m_script.live.load(), 0);
    EXPECT_EQ(m_pool.liveThreads(), 0);
    EXPECT_FALSE(m_handler.has(Report::Error, "There are still running decoders in the list!"));
    EXPECT_FALSE(m_handler.has(Report::Error, "There are still decoders in the 'to remove' list!"));
}

TEST(VexoDecoderFrames, TimeToFrameClampsToTheKnownFrames)
{
    struct Case
    {
        int32_t frames;
        double rate;
        double time;
        int32_t frame;
    };
    // Time times rate is cut down to a whole frame: 1.999 s at 25 gives 49.975 and so frame 49. A
    // negative time gives frame 0, 60 s would be frame 1500 and is held at the last one, 99, and
    // with no known frames the answer is -1.
    const Case cases[] = {
        {100, 25.0, -1.0, 0}, {100, 25.0, 0.0, 0},   {100, 25.0, 1.0, 25},
        {100, 25.0, 1.999, 49}, {100, 25.0, 60.0, 99}, {0, 25.0, 1.0, -1},
    };
    // Sets the frame count and rate directly in the constructor, so the conversion can be tested
    // without opening a stream.
    class FramesDecoder : public ScriptedDecoder
    {
    public:
        FramesDecoder(ScriptedDecoder::Script& script, int32_t frames, double rate)
            : ScriptedDecoder(nullptr, nullptr, 0.0, 0.0, script)
        {
            Infos infos;
            infos.m_video.m_frameNb = frames;
            infos.m_video.m_frameRate = rate;
            SetInfos(infos);
        }
    };
    ScriptedDecoder::Script script;
    for (const Case& c : cases)
    {
        FramesDecoder decoder(script, c.frames, c.rate);
        EXPECT_EQ(decoder.TimeToFrame(c.time), c.frame) << c.time << " s of " << c.frames;
        if (c.frames > 0)
        {
            // The way back gives the start of the frame, not the time asked for: 1.999 s becomes
            // frame 49 and then 49 / 25 = 1.96 s. With no frames there is nothing to convert back.
            EXPECT_DOUBLE_EQ(decoder.FrameToTime(decoder.TimeToFrame(c.time)), c.frame / c.rate);
        }
    }
}

} // namespace
