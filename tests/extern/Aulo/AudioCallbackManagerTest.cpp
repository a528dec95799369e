/*
 * The command ring is tested by itself first, then the audio callback built on it, then the
 * disc-error pause that the callback drives. Registrations, commands and pause requests are queued
 * by the test and take effect when staticAudioCallback runs a pass, which most tests call by hand
 * to control the timing. Fake callbacks and voices append to a shared Trace, so the order of steps
 * can be compared as a list of strings. Each test creates its AuloUp before it touches a
 * singleton, and as the first local it is also destroyed last.
 */
#include "AuloTestSupport.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/DvdErrorPauseManager.h"
#include "AuloEngine/Utils/CircularCommandList.h"
#include "platform/ax/AudioOutput.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace aulo;

namespace
{

// The writer and its own running number are enough to check order per thread; how the threads
// interleave is left open.
struct Posted
{
    u32 writer = 0;
    u32 sequence = 0;
};

TEST(AuloCommandRing, ThreeWritersArriveInPerThreadOrderWithNoneLost)
{
    aulotest::AuloUp up;
    // The writers post 3 * 3334 = 10002 commands through 2048 slots, so the ring has to wrap
    // several times while it is being read.
    CircularCommandList<Posted> ring(2048);
    constexpr u32 WRITERS = 3;
    constexpr u32 PER_WRITER = 3334;
    std::vector<std::thread> writers;
    for (u32 w = 0; w < WRITERS; ++w)
        writers.emplace_back([&ring, w] {
            // A refused element is offered again unchanged, so a full ring delays a writer but
            // leaves no gap in its numbers.
            for (u32 i = 0; i < PER_WRITER; ++i)
                while (!ring.addElement(Posted{w, i}))
                    std::this_thread::yield();
        });
    u32 next[WRITERS] = {};
    u32 received = 0;
    while (received < WRITERS * PER_WRITER)
    {
        Posted* element = ring.getElementIfAvailable();
        if (!element)
        {
            std::this_thread::yield();
            continue;
        }
        // This bound has to hold before the writer number is used as an index into next.
        ASSERT_LT(element->writer, WRITERS);
        // A lost command shows up as a jump in its writer's numbers, and a doubled or overtaken
        // one as a number that is not the expected one.
        ASSERT_EQ(element->sequence, next[element->writer]) << "writer " << element->writer;
        ++next[element->writer];
        ++received;
    }
    for (std::thread& t : writers)
        t.join();
    // With the writers joined nothing can be added any more, so an empty ring here means that
    // exactly the posted number of commands came out.
    EXPECT_EQ(ring.getElementIfAvailable(), nullptr);
    for (u32 w = 0; w < WRITERS; ++w)
        EXPECT_EQ(next[w], PER_WRITER);
}

TEST(AuloCommandRing, AFullRingRefusesAndCountsAndStillReadsAsFull)
{
    aulotest::AuloUp up;
    CircularCommandList<Posted> ring(32);
    // Going round three times fills and empties the same slots again, so the full state is also
    // met after the ring has wrapped.
    for (u32 lap = 0; lap < 3; ++lap)
    {
        for (u32 i = 0; i < 32; ++i)
            ASSERT_TRUE(ring.addElement(Posted{lap, i}));
        EXPECT_FALSE(ring.addElement(Posted{lap, 99})) << "the oldest unread command is kept";
        // The count adds up over the laps and is not reset by reading: 1, 2, then 3.
        EXPECT_EQ(ring.getRefusedCount(), lap + 1);
        for (u32 i = 0; i < 32; ++i)
        {
            Posted* element = ring.getElementIfAvailable();
            // When a ring is filled exactly, the next slot to write is the next one to read, just
            // as when it is empty, so the two states must be told apart by something else.
            ASSERT_NE(element, nullptr) << "a ring filled exactly is not empty (lap " << lap << ", " << i << ")";
            // Numbers 0 to 31 in order also show that the refused 99 overwrote nothing.
            EXPECT_EQ(element->sequence, i);
            EXPECT_EQ(element->writer, lap);
        }
        EXPECT_EQ(ring.getElementIfAvailable(), nullptr);
    }
}

// Records every step of a callback pass in one trace.
struct Trace
{
    // The fakes hold this by reference, so a test declares its Trace before them and it outlives
    // them.
    std::vector<std::string> events;
};

struct TracePre : PreCallback
{
    explicit TracePre(Trace& t) : trace(t) {}
    // The flag is sampled during the call, so a manager that ran the callback before marking it
    // registered would leave a different string in the trace.
    void preCallback() override { trace.events.push_back(m_registered ? "pre" : "pre-unregistered"); }
    Trace& trace;
};

struct TracePost : PostCallback
{
    explicit TracePost(Trace& t, const char* n = "post") : trace(t), name(n) {}
    void postCallback() override { trace.events.push_back(name); }
    Trace& trace;
    // Only the pointer is kept, so the text must live as long as the object, as a string literal
    // does.
    const char* name;
};

struct TraceCommands : AudioCallbackCommandObject
{
    explicit TraceCommands(Trace& t) : trace(t) {}
    // One string carries three checks. A plain "cmd7" means that the command ran with id 7, during
    // a callback pass, and with its fourth parameter intact; a suffix is added for whichever of
    // the last two fails. Registrations must therefore pass the trace's address as the fourth
    // parameter.
    void processCommand(u32 commandId, void* params[4]) override
    {
        const bool inside = AudioCallbackManager::singleton()->isProcessingAudioCallback();
        trace.events.push_back("cmd" + std::to_string(commandId) + (inside ? "" : "-outside") +
                               (params[3] == &trace ? "" : "-badparam"));
    }
    Trace& trace;
};

// Stands in for a hardware voice: starting and stopping flip a flag and count the calls. The trace
// may be null, which is what default construction in arrays and vectors gives.
struct FakeVoice : DvdErrorPausable
{
    FakeVoice(Trace* t = nullptr) : trace(t) {}
    void lowLevelStart() override
    {
        running = true;
        ++starts;
        if (trace)
            trace->events.push_back("voice-start");
    }
    void lowLevelStop() override
    {
        running = false;
        ++stops;
        if (trace)
            trace->events.push_back("voice-stop");
    }
    bool lowLevelIsRunning() const override { return running; }
    void setPausedByDvdError(bool paused) override
    {
        // Holds what the manager said last, so it can lag behind the pause state until a pass
        // updates the voice.
        pausedByDisc = paused;
        if (trace)
            trace->events.push_back(paused ? "update-paused" : "update");
    }
    Trace* trace;
    // Tests may also clear this directly to play a sound that ends by itself, with no stop call
    // and no change to the stop count.
    bool running = false;
    bool pausedByDisc = false;
    u32 starts = 0;
    u32 stops = 0;
};

// Runs a command inside the callback on the disc-error pause.
struct PauseCommand : AudioCallbackCommandObject
{
    // The enumerators serve as command ids, and the voice to act on travels in the first
    // parameter.
    enum : u32
    {
        created,
        start,
        stop,
        pause,
        resume,
    };
    void processCommand(u32 commandId, void* params[4]) override
    {
        DvdErrorPauseManager& m = *DvdErrorPauseManager::singleton();
        auto* voice = static_cast<DvdErrorPausable*>(params[0]);
        switch (commandId)
        {
        case created: m.voiceIsCreated(voice); break;
        case start: m.startVoice(voice); break;
        case stop: m.stopVoice(voice); break;
        case pause: m.pauseVoice(voice); break;
        case resume: m.resumeVoice(voice); break;
        }
    }
};

TEST(AuloAudioCallback, OnePassFollowsTheEightStepsInOrder)
{
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    Trace trace;
    TracePre pre(trace);
    TracePost post(trace);
    TraceCommands commands(trace);
    FakeVoice voice(&trace);
    PauseCommand pauseCommand;

    ASSERT_TRUE(manager.registerPreCallback(&pre));
    ASSERT_TRUE(manager.registerPostCallback(&post));
    ASSERT_TRUE(manager.registerCommand(&pauseCommand, PauseCommand::created, &voice));
    ASSERT_TRUE(manager.registerCommand(&pauseCommand, PauseCommand::start, &voice));
    for (u32 id : {7u, 8u, 9u})
        ASSERT_TRUE(manager.registerCommand(&commands, id, nullptr, nullptr, nullptr, &trace));
    // The pause is requested before the pass begins, yet it must not keep the queued start from
    // reaching the voice: the expected trace has the start among the commands and the stop at the
    // very end.
    ASSERT_TRUE(manager.DVDERROR_pauseAllSounds());
    EXPECT_FALSE(pre.m_registered) << "a registration takes effect inside the callback";

    AudioCallbackManager::staticAudioCallback();
    EXPECT_FALSE(manager.isProcessingAudioCallback());
    EXPECT_TRUE(pre.m_registered);
    // Registrations are applied before the pre-callbacks run, so "pre" already appears in the pass
    // that registers it. The three ids keep their posting order. "update" still says not paused
    // because voices are updated before the disc pause is carried out.
    const std::vector<std::string> expected = {"pre",  "voice-start", "cmd7",       "cmd8",
                                               "cmd9", "post",        "update",     "voice-stop"};
    EXPECT_EQ(trace.events, expected);
    EXPECT_EQ(manager.getCallbackCount(), 1u);

    // The next pass tells the voice it is held by the disc.
    trace.events.clear();
    AudioCallbackManager::staticAudioCallback();
    // Commands ran once and are gone, while the registered callbacks run again.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"pre", "post", "update-paused"}));

    // Unregistering is queued as well and applied at the start of the next pass, which is why that
    // pass has neither "pre" nor "post" in it.
    ASSERT_TRUE(manager.unregisterPreCallback(&pre));
    ASSERT_TRUE(manager.unregisterPostCallback(&post));
    trace.events.clear();
    AudioCallbackManager::staticAudioCallback();
    EXPECT_FALSE(pre.m_registered);
    EXPECT_FALSE(post.m_registered);
    EXPECT_EQ(trace.events, (std::vector<std::string>{"update-paused"}));
}

TEST(AuloAudioCallback, ASixtyFifthPostCallbackIsIgnored)
{
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    Trace trace;
    std::vector<std::unique_ptr<TracePost>> posts;
    for (u32 i = 0; i < AudioCallbackManager::MAX_CALLBACKS + 1; ++i)
    {
        posts.push_back(std::make_unique<TracePost>(trace));
        // Even the last registration returns true, since the call merely queues the request.
        // Whether a slot was free is decided in the pass and can be read from m_registered
        // afterwards.
        ASSERT_TRUE(manager.registerPostCallback(posts.back().get()));
    }
    AudioCallbackManager::staticAudioCallback();
    EXPECT_EQ(trace.events.size(), AudioCallbackManager::MAX_CALLBACKS);
    EXPECT_FALSE(posts.back()->m_registered);
    EXPECT_TRUE(posts.front()->m_registered);

    // A freed slot takes the next registration.
    ASSERT_TRUE(manager.unregisterPostCallback(posts.front().get()));
    // Both requests wait for the same pass and are handled in order, so the slot is free by the
    // time the new callback asks for one.
    ASSERT_TRUE(manager.registerPostCallback(posts.back().get()));
    AudioCallbackManager::staticAudioCallback();
    EXPECT_TRUE(posts.back()->m_registered);
    EXPECT_FALSE(posts.front()->m_registered);
}

TEST(AuloAudioCallback, WhileDisabledNothingRunsAndCommandsWait)
{
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    Trace trace;
    TraceCommands commands(trace);

    manager.disableAudioCallback();
    EXPECT_FALSE(manager.isAudioCallbackEnabled());
    ASSERT_TRUE(manager.registerCommand(&commands, 1, nullptr, nullptr, nullptr, &trace));
    // A pass while disabled returns without counting itself or reading the ring, so the command is
    // still there for the first pass after the callback is enabled again.
    AudioCallbackManager::staticAudioCallback();
    EXPECT_TRUE(trace.events.empty());
    EXPECT_EQ(manager.getCallbackCount(), 0u);
    manager.reenableAudioCallback();
    AudioCallbackManager::staticAudioCallback();
    EXPECT_EQ(trace.events, (std::vector<std::string>{"cmd1"}));

    {
        // The object disables the callback for the length of its scope, and its destructor enables
        // it again.
        AudioCallbackDisabler disabler;
        EXPECT_FALSE(manager.isAudioCallbackEnabled());
    }
    EXPECT_TRUE(manager.isAudioCallbackEnabled());

    // A console reset silences the callback for good.
    manager.CONSOLERESET_disableAudioCallback();
    // Posting is still accepted after the reset, but the command stays unread: the trace keeps its
    // single "cmd1" although the callback was enabled again.
    ASSERT_TRUE(manager.registerCommand(&commands, 2, nullptr, nullptr, nullptr, &trace));
    manager.reenableAudioCallback();
    AudioCallbackManager::staticAudioCallback();
    EXPECT_EQ(trace.events.size(), 1u);
}

TEST(AuloAudioCallback, AFullCommandRingRefusesAndCountsTheNextPost)
{
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    Trace trace;
    TraceCommands commands(trace);
    // No pass runs while the ring fills, so nothing is drained and the next post is the first to
    // find it full.
    for (u32 i = 0; i < AudioCallbackManager::COMMAND_RING_SIZE; ++i)
        ASSERT_TRUE(manager.registerCommand(&commands, i, nullptr, nullptr, nullptr, &trace));
    EXPECT_FALSE(manager.registerCommand(&commands, 9999, nullptr, nullptr, nullptr, &trace));
    EXPECT_EQ(manager.getRefusedCount(), 1u);
    AudioCallbackManager::staticAudioCallback();
    ASSERT_EQ(trace.events.size(), AudioCallbackManager::COMMAND_RING_SIZE);
    EXPECT_EQ(trace.events.front(), "cmd0");
    // The ids run from 0 to 2047, so this last entry shows that the refused 9999 replaced nothing.
    EXPECT_EQ(trace.events.back(), "cmd2047");
}

TEST(AuloAudioCallback, TheVoiceLibraryRunsTheCallbackEveryFrameOnItsAudioThread)
{
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    ax::init(96, nullptr);
    ax::setFrameCallback(&AudioCallbackManager::staticAudioCallback);
    ax::OutputConfig config;
    // With manual pacing frames run when asked for, not by the clock, which makes the count of
    // five exact.
    config.pacing = ax::Pacing_Manual;
    ASSERT_TRUE(ax::openOutput(config));

    Trace trace;
    TraceCommands commands(trace);
    ASSERT_TRUE(manager.registerCommand(&commands, 4, nullptr, nullptr, nullptr, &trace));
    ASSERT_TRUE(ax::runFrames(5));
    EXPECT_EQ(manager.getCallbackCount(), 5u);
    // Five passes, one entry: the command is consumed by the first pass that reads it.
    EXPECT_EQ(trace.events, (std::vector<std::string>{"cmd4"}));

    ax::closeOutput();
    ax::quit();
}

// Disc-error pause: each row drives a voice through commands and pauses and
// says which hardware starts it sees.
TEST(AuloDvdErrorPause, VoiceRules)
{
    // The blocks below share one manager and one pause counter, so each must end with its pauses
    // resumed. Each uses its own voice, because start counts and tracked states carry over.
    aulotest::AuloUp up;
    AudioCallbackManager& manager = *AudioCallbackManager::singleton();
    DvdErrorPauseManager& pause = *DvdErrorPauseManager::singleton();
    PauseCommand command;
    // Tracked voices outlive every pass of the test.
    FakeVoice voices[5];
    // The whole list is queued before a single pass, so its commands take effect together and in
    // the order given.
    auto run = [&](std::initializer_list<std::pair<u32, FakeVoice*>> commands) {
        for (const auto& c : commands)
            ASSERT_TRUE(manager.registerCommand(&command, c.first, c.second));
        AudioCallbackManager::staticAudioCallback();
    };
    // Asking for the pause changes nothing yet; the pass that follows carries it out. The same
    // holds for the resume below.
    auto discPause = [&] {
        ASSERT_TRUE(manager.DVDERROR_pauseAllSounds());
        AudioCallbackManager::staticAudioCallback();
    };
    auto discResume = [&] {
        ASSERT_TRUE(manager.DVDERROR_resumeAllSounds());
        AudioCallbackManager::staticAudioCallback();
    };

    // Two pauses need two resumes.
    {
        FakeVoice& v = voices[0];
        run({{PauseCommand::created, &v}, {PauseCommand::start, &v}});
        ASSERT_TRUE(v.running);
        discPause();
        discPause();
        EXPECT_FALSE(v.running);
        // The counter goes 1, 2, then back to 1 and 0 with the resumes. Only reaching 0 restarts
        // the voice, which makes the second of its two hardware starts.
        EXPECT_EQ(pause.getPauseCounter(), 2);
        discResume();
        EXPECT_FALSE(v.running) << "one resume of two pauses restarts nothing";
        EXPECT_TRUE(v.pausedByDisc) << "still counted as playing";
        discResume();
        EXPECT_TRUE(v.running);
        EXPECT_EQ(v.starts, 2u);
        run({{PauseCommand::stop, &v}});
    }
    // A voice started during a pause starts with the resume.
    {
        FakeVoice& v = voices[1];
        run({{PauseCommand::created, &v}});
        discPause();
        // The manager notes the start without passing it to the hardware, so the single start
        // counted at the end comes from the resume.
        run({{PauseCommand::start, &v}});
        EXPECT_FALSE(v.running);
        EXPECT_TRUE(v.pausedByDisc);
        discResume();
        EXPECT_TRUE(v.running);
        EXPECT_EQ(v.starts, 1u);
    }
    // A voice paused by the client stays paused through a disc error.
    {
        FakeVoice& v = voices[2];
        // The client's pause follows the start within one pass, so the voice has one hardware
        // start behind it and the disc resume must not add a second.
        run({{PauseCommand::created, &v}, {PauseCommand::start, &v}, {PauseCommand::pause, &v}});
        EXPECT_FALSE(v.running);
        discPause();
        discResume();
        EXPECT_FALSE(v.running);
        EXPECT_EQ(v.starts, 1u);
        // The state is a set of flags, so the one of interest is masked out and the others may be
        // anything.
        EXPECT_EQ(pause.getState(&v) & DvdErrorPauseManager::pausedByClient, u32(DvdErrorPauseManager::pausedByClient));
    }
    // A voice that ends after a resume is not restarted by a later one.
    {
        FakeVoice& v = voices[3];
        run({{PauseCommand::created, &v}, {PauseCommand::start, &v}});
        discPause();
        discResume();
        ASSERT_TRUE(v.running);
        // Voices are updated before a resume is carried out, so the news that the disc no longer
        // holds the voice arrives one pass later.
        AudioCallbackManager::staticAudioCallback();
        EXPECT_FALSE(v.pausedByDisc) << "the restarted voice is no longer held by the disc";
        v.running = false;  // the sound reached its end
        discPause();
        // The pause found the voice already silent, so there is nothing to restart: the two starts
        // are the first one and the one from the earlier resume.
        discResume();
        EXPECT_FALSE(v.running);
        EXPECT_EQ(v.starts, 2u);
    }
    // A resume without a pause leaves the next pause effective.
    {
        FakeVoice& v = voices[4];
        run({{PauseCommand::created, &v}, {PauseCommand::start, &v}});
        discResume();
        // The counter stops at zero. If it went to -1, the next pause would only bring it back to
        // 0 and the voice would play on.
        EXPECT_EQ(pause.getPauseCounter(), 0);
        discPause();
        EXPECT_FALSE(v.running);
        discResume();
        EXPECT_TRUE(v.running);
    }
}

TEST(AuloDvdErrorPause, TracksAtMost96VoicesAndIgnoresTheRest)
{
    aulotest::AuloUp up;
    DvdErrorPauseManager& pause = *DvdErrorPauseManager::singleton();
    // The vector has its full size from the start, so the voice addresses handed to the manager
    // stay valid.
    std::vector<FakeVoice> voices(DvdErrorPauseManager::MAX_VOICES + 1);
    for (FakeVoice& v : voices)
        pause.voiceIsCreated(&v);
    pause.startVoice(&voices.back());
    EXPECT_FALSE(voices.back().running) << "an untracked sound is ignored";
    pause.voiceIsDestroyed(&voices.front());
    // The voice that was turned away has to be announced again; freeing an entry does not bring it
    // in by itself.
    pause.voiceIsCreated(&voices.back());
    pause.startVoice(&voices.back());
    EXPECT_TRUE(voices.back().running) << "a freed entry takes the next sound";
}

} // namespace
