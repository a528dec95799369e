/*
 * Brings the console's sound adapter up and down on a real thread manager and audio binding, and
 * checks what each stage leaves behind. The first test follows a whole life: construction, init,
 * reverb calls, updates, destroy, then the destructor that ends the streaming thread. The others
 * take the two irregular ends, a thread that does not run and a fast destroy. The engine, the
 * voice library and the thread client are process-wide state, so each test builds its own stack
 * and has to leave these as it found them.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SoundAdapter_WII/SoundAdapter_WII.h"
#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/Routing/AuxManager.h"
#include "AuloEngine/Routing/Reverb.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/sound/AuloInterface.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace QAN;

namespace
{

// The engine's side as start-up builds it: thread manager, audio binding,
// then the adapter (which needs the binding's allocator).
struct SoundStack
{
    SoundStack()
    {
        threads = std::make_unique<QAN_ThreadManager>();
        audio = std::make_unique<AuloInterface>();
        adapter = std::make_unique<SoundAdapter_WII>();
    }
    // Takes the stack down in the reverse order of construction: the adapter uses the binding's
    // allocator and a thread the manager keeps. A test may already have reset the adapter itself;
    // resetting an empty pointer does nothing.
    ~SoundStack()
    {
        adapter.reset();
        audio.reset();
        threads.reset();
    }
    std::unique_ptr<QAN_ThreadManager> threads;
    std::unique_ptr<AuloInterface> audio;
    std::unique_ptr<SoundAdapter_WII> adapter;
};

// A client that says it started the thread but never runs it.
struct NeverRuns : aulo::ThreadClient
{
    // Returning true makes the start look successful, so init can find out only by waiting for the
    // thread to report that it runs.
    bool beginThread(aulo::ThreadBase&) override { return true; }
    bool endThread(aulo::ThreadBase&, u32) override { return true; }
};

TEST(SoundAdapterWII, InitBringsUpTheStreamingThreadTheReverbsAndTheVoiceLibrary)
{
    SoundStack stack;
    SoundAdapter_WII& adapter = *stack.adapter;
    EXPECT_TRUE(adapter.hasAxBuffer());
    EXPECT_TRUE(ax::isInitialised());
    EXPECT_EQ(ax::voiceCount(), SoundAdapter_WII::VOICE_COUNT);
    EXPECT_FALSE(ax::isCompressorOn());
    EXPECT_FALSE(aulo::Engine::singleton()->getCurrentDataHeaderVersionIsValid());

    ASSERT_TRUE(adapter.init(0));
    ASSERT_NE(adapter.getStreamingThread(), nullptr);
    EXPECT_TRUE(adapter.getStreamingThread()->isRunning());
    EXPECT_EQ(adapter.getStreamingThread()->getClientData(), static_cast<int>(eThreadId_Sound));
    EXPECT_TRUE(aulo::Engine::singleton()->getCurrentDataHeaderVersionIsValid());
    EXPECT_EQ(aulo::Engine::singleton()->getCurrentDataHeaderVersion(), AuloInterface::DATA_HEADER_VERSION);
    aulo::AuxManager* aux = aulo::Engine::singleton()->getAuxManager();
    ASSERT_NE(aux, nullptr);
    ASSERT_EQ(aux->getCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
    {
        ASSERT_NE(adapter.getReverb(i), nullptr);
        EXPECT_EQ(aux->getAux(i), adapter.getReverb(i));
        EXPECT_EQ(adapter.getReverb(i)->getAuxIndex(), static_cast<int>(i));
        EXPECT_FALSE(adapter.getReverb(i)->isRunning());
    }

    aulo::ReverbParams params;
    params.setAXTime(3.0f);
    // No slot past 2: the call is logged and reaches no reverb or aux.
    adapter.setReverbOnAux(params, 3, 1.0f);
    // The log is read through its last entry, so slot 3 and time 3.0 must belong to the call just
    // made. The loop that follows shows that the three real slots kept their reverbs.
    ASSERT_FALSE(adapter.getReverbCalls().empty());
    EXPECT_EQ(adapter.getReverbCalls().back().aux, 3u);
    EXPECT_EQ(adapter.getReverbCalls().back().axTime, 3.0f);
    ASSERT_EQ(aux->getCount(), 3u);
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(aux->getAux(i), adapter.getReverb(i)) << "aux " << i;
        EXPECT_FALSE(adapter.getReverb(i)->isRunning()) << "aux " << i;
    }
    adapter.setReverbOnAux(params, 1, 1.0f);
    EXPECT_FALSE(adapter.getReverb(1)->isRunning()) << "the console's reverb is inert";
    adapter.update(0.016f);
    adapter.update(0.016f);
    EXPECT_EQ(adapter.getUpdateCount(), 2u);

    // The frame callback is the engine's.
    EXPECT_EQ(ax::setFrameCallback(&aulo::AudioCallbackManager::staticAudioCallback),
              &aulo::AudioCallbackManager::staticAudioCallback);

    // A silent start: the voice library goes down, the thread stays.
    adapter.destroy();
    for (u32 i = 0; i < 3; ++i)
        EXPECT_EQ(adapter.getReverb(i), nullptr);
    EXPECT_EQ(aux->getAux(0), nullptr);
    // Setting a callback returns the one before it, so the null result proves that destroy had
    // already cleared it.
    EXPECT_EQ(ax::setFrameCallback(nullptr), nullptr) << "destroy clears the frame callback";
    EXPECT_FALSE(adapter.hasAxBuffer());
    ASSERT_NE(adapter.getStreamingThread(), nullptr);
    EXPECT_TRUE(adapter.getStreamingThread()->isRunning());
    stack.adapter.reset();
    EXPECT_EQ(SoundAdapter::getptr(), nullptr);
    EXPECT_EQ(stack.threads->getThreads().size(), 0u) << "the destructor stopped, joined and released the thread";
}

TEST(SoundAdapterWII, AThreadThatNeverRunsMakesInitFailAfterTheTimeOut)
{
    SoundStack stack;
    NeverRuns never;
    aulo::Thread::setClient(&never);
    // Has to come before init, which does the waiting. 50 ms keeps the test short, as the wait is
    // bound to run out here.
    stack.adapter->setThreadWaitMs(50);
    EXPECT_FALSE(stack.adapter->init(0));
    EXPECT_EQ(stack.adapter->getReverb(0), nullptr) << "nothing after the thread is set up";
    EXPECT_FALSE(aulo::Engine::singleton()->getCurrentDataHeaderVersionIsValid());
    stack.adapter.reset();  // ends without waiting for a thread that never ran
    aulo::Thread::setClient(nullptr);  // the client dies with this test
}

TEST(SoundAdapterWII, FastDestroyThenDestructionDoesNotWait)
{
    SoundStack stack;
    ASSERT_TRUE(stack.adapter->init(0));
    // Taken before fastDestroy, because afterwards the adapter no longer hands the thread out and
    // the test still has to watch it stop.
    aulo::StreamingThread* thread = stack.adapter->getStreamingThread();
    stack.adapter->fastDestroy();
    EXPECT_EQ(stack.adapter->getStreamingThread(), nullptr);
    EXPECT_TRUE(thread->isStopRequested());
    const auto start = std::chrono::steady_clock::now();
    stack.adapter.reset();
    // A destructor that still waited for the thread could use up the whole time-out, so finishing
    // below THREAD_WAIT_MS shows that the wait was skipped.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(SoundAdapter::THREAD_WAIT_MS))
        << "nothing left to wait for";
    // The stopped thread ends by itself at its next pass.
    for (int i = 0; i < 400 && thread->isRunning(); ++i)
        aulo::Thread::sleep(5);
    // The loop above polls up to 400 times at 5 ms, so the thread gets about two seconds to notice
    // the stop request.
    EXPECT_FALSE(thread->isRunning());
}

} // namespace
