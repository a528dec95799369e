/*
 * Checks the host services that the engine supplies to the vexo library: memory allocation, codec
 * configuration and threads. The allocator test puts a recording hook in front of the engine's
 * allocation function and reads back the category that each request was charged to. The
 * configuration test compares the filled-in settings with fixed values. The thread tests create
 * library threads through the pool, inspect the engine wrapper behind the returned handle, then
 * join and destroy it while watching the thread manager's list.
 */
#include "app/vexo/ThreadManagerScope.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/vexo/VexoConfiguration.h"
#include "engine/vexo/VexoMemoryAllocator.h"
#include "engine/vexo/VexoThreadPool.h"
#include "platform/os/os.h"

#include "vexo/Types.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace QAN;

MemoryId::QAN_ALLOCATOR_IDS s_hostLastCategory = MemoryId::mId_Unknown;
Memory::AlignedMallocCategoryFunction s_hostPreviousHook = nullptr;

// Notes the category, then forwards the request unchanged, so the caller still gets a real block.
// The saved function is called without a null check, so it must be set before this hook is
// installed.
void* HostRecordingHook(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra)
{
    s_hostLastCategory = category;
    return s_hostPreviousHook(size, alignment, category, extra);
}

TEST(VexoMemoryAllocator, ChargesEachKindToItsCategory)
{
    struct Case
    {
        vexo::MemoryAllocID::IdVal id;
        MemoryId::QAN_ALLOCATOR_IDS category;
    };
    const Case cases[] = {
        {vexo::MemoryAllocID::Decoder_VPX, MemoryId::mId_VexoCodecVpx},
        {vexo::MemoryAllocID::Decoder_MKVP, MemoryId::mId_VexoMkvParser},
        {vexo::MemoryAllocID::Decoder_ReadBuffers, MemoryId::mId_VexoReadBuffer},
        {vexo::MemoryAllocID::Default, MemoryId::mId_Vexo},
        {vexo::MemoryAllocID::Facade, MemoryId::mId_Vexo},
        {vexo::MemoryAllocID::Consumer, MemoryId::mId_Vexo},
    };
    // Saved before the swap because the hook forwards through this pointer from its first call.
    s_hostPreviousHook = Memory::m_alignedMallocCategoryFunction;
    Memory::setAlignedMallocCategoryFunction(&HostRecordingHook);
    VexoMemoryAllocator allocator;
    EXPECT_EQ(allocator.GetDefaultAlignment(), 8u);
    for (const Case& c : cases)
    {
        // Reset for each row, since several neighbouring rows expect mId_Vexo: without this, the
        // Facade row could pass on the value left by Default even if its own allocation never
        // reached the hook.
        s_hostLastCategory = MemoryId::mId_Unknown;
        void* block = allocator.Allocate(100, 8, __FILE__, __LINE__, c.id);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(s_hostLastCategory, c.category) << c.id;
        // Reallocate takes no id, and the category recorded for it is not compared; only a
        // non-null result is required here.
        block = allocator.Reallocate(block, 300, 8, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        allocator.Free(block, __FILE__, __LINE__);
    }
    Memory::setAlignedMallocCategoryFunction(s_hostPreviousHook);
}

TEST(VexoConfiguration, ConsoleValues)
{
    vexo::Config config;
    // Non-zero starting values make the zero checks below meaningful: the 5 and the 2 in slot 3
    // must be overwritten, not merely left at their defaults.
    config.m_codecConfig.m_threading.m_additionalDecThreads = 5;
    config.m_codecConfig.m_threading.m_additionalDecThreadsAffinity[3] = 2;
    getVexoConfiguration(config);
    const vexo::CodecConfig& codec = config.m_codecConfig;
    EXPECT_EQ(codec.m_threading.m_decThreadPriority, vexo::ThreadPool::Prio_Normal);
    EXPECT_EQ(codec.m_threading.m_decThreadAffinity, 0u);
    EXPECT_EQ(codec.m_threading.m_additionalDecThreads, 0u);
    for (uint32_t affinity : codec.m_threading.m_additionalDecThreadsAffinity)
        EXPECT_EQ(affinity, 0u);
    EXPECT_EQ(codec.m_threading.m_decIOThreadAffinity, 0u);
    EXPECT_EQ(codec.m_loadBuffering.m_bufferCount, 6u);
    EXPECT_EQ(codec.m_loadBuffering.m_bufferSize, 0x20000u);
    EXPECT_EQ(codec.m_loadBuffering.m_bufferSizeForHttp, 0x10000u);
    EXPECT_EQ(getVexoDefaultLoadBufferSize(), 0x20000u);
    EXPECT_EQ(getVexoDefaultLoadBufferSizeForHttp(), 0x10000u);
}

// The library's threads as engine threads, on a thread manager of their own.
class VexoThreadPoolTest : public testing::Test
{
protected:
    // Clears any creation failure still armed, so it cannot spill into the next test.
    void TearDown() override { os::failNextThreadCreations(0); }

    static uint32_t countRun(void* argument)
    {
        static_cast<std::atomic<int>*>(argument)->fetch_add(1);
        return 0;
    }

    // Declaration order matters: m_manager is initialised from m_threads, and members are
    // destroyed in reverse, so the pool goes before the thread manager scope.
    vexotest::ThreadManagerScope m_threads;
    QAN_ThreadManager* m_manager = m_threads.get();
    VexoThreadPool m_pool;
};

TEST_F(VexoThreadPoolTest, LibraryThreadsBecomeEngineThreads)
{
    struct Case
    {
        const char* name;
        s32 priority;
        s32 affinity;
        uint32_t stack;
        bool detached;
        const char* engineName;
        Thread_Priority enginePriority;
        Thread_HardwareThreadId engineHw;
        vexo::ThreadPool::Priority answeredPriority;
        uint32_t engineStack;
    };
    // The rows also cover out-of-range input. Priority 42 becomes normal, affinities 12 and -1
    // fall back to hardware thread 0, a null name becomes an empty string, and stacks of 0, 0x1000
    // and 0x20000 come out as MIN_HOST_STACK while 0x80000 is kept.
    const Case cases[] = {
        {"VPDecoderThread", vexo::ThreadPool::Prio_Normal, 3, 0x20000, false, "VPDecoderThread",
         Thread_Priority_Normal, Thread_HardwareThread3, vexo::ThreadPool::Prio_Normal, os::MIN_HOST_STACK},
        {nullptr, vexo::ThreadPool::Prio_Highest, 7, 0x80000, true, "", Thread_Priority_Highest,
         Thread_HardwareThread7, vexo::ThreadPool::Prio_Highest, 0x80000},
        {"odd", 42, 12, 0x1000, false, "odd", Thread_Priority_Normal, Thread_HardwareThread0,
         vexo::ThreadPool::Prio_Normal, os::MIN_HOST_STACK},
        {"idle", vexo::ThreadPool::Prio_Idle, -1, 0, false, "idle", Thread_Priority_Idle, Thread_HardwareThread0,
         vexo::ThreadPool::Prio_Idle, os::MIN_HOST_STACK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.engineName);
        vexo::ThreadPool::Settings settings;
        settings.m_name = c.name;
        settings.m_priority = static_cast<vexo::ThreadPool::Priority>(c.priority);
        settings.m_affinity = static_cast<vexo::ThreadPool::Affinity>(c.affinity);
        settings.m_stackSize = c.stack;
        settings.m_isDetached = c.detached;
        // The thread writes to this local through a raw pointer, so it must be joined before the
        // iteration ends.
        std::atomic<int> runs{0};
        const vexo::ThreadPool::Handle handle = m_pool.Create(&VexoThreadPoolTest::countRun, &runs, settings);
        ASSERT_NE(handle, 0u);
        // The handle is the wrapper's address as an integer, which lets the test read the engine
        // settings directly.
        const VexoThreadWrapper* wrapper = reinterpret_cast<const VexoThreadWrapper*>(handle);
        EXPECT_STREQ(wrapper->m_settings.m_name, c.engineName);
        EXPECT_EQ(wrapper->m_settings.m_priority, c.enginePriority);
        EXPECT_EQ(wrapper->m_settings.m_hwId, c.engineHw);
        EXPECT_EQ(wrapper->m_settings.m_stackSize, c.engineStack);
        EXPECT_EQ(wrapper->m_settings.m_engineIndex, eThreadId_invalid);
        EXPECT_EQ(wrapper->m_settings.m_useTLS, 0);
        EXPECT_EQ(wrapper->m_settings.m_autoDestroy, 0);
        EXPECT_EQ(wrapper->m_settings.m_isDetached, c.detached ? 1 : 0);
        EXPECT_EQ(m_pool.GetPriority(handle), c.answeredPriority);
        // The pool answers with the thread actually chosen, so a request for 12 reads back as 0.
        EXPECT_EQ(m_pool.GetAffinity(handle), static_cast<vexo::ThreadPool::Affinity>(c.engineHw));
        // The thread may already have finished by now, yet it must stay listed until Destroy.
        EXPECT_EQ(m_manager->getThreads().size(), 1u);
        m_pool.Join(handle);
        EXPECT_EQ(runs.load(), 1);
        m_pool.Destroy(handle);
        EXPECT_EQ(m_manager->getThreads().size(), 0u);
    }
}

TEST_F(VexoThreadPoolTest, RefusedCreationAnswersNoThread)
{
    os::failNextThreadCreations(1);
    std::atomic<int> runs{0};
    vexo::ThreadPool::Settings settings;
    settings.m_name = "VPDecoderThread";
    {
        // Scoped to the refused call, so logging from the later successful creation is not
        // silenced.
        LogSilencer quiet; // the refusal is logged
        EXPECT_EQ(m_pool.Create(&VexoThreadPoolTest::countRun, &runs, settings), 0u);
    }
    EXPECT_EQ(m_manager->getThreads().size(), 0u);
    // The switch fails only the next creation.
    const vexo::ThreadPool::Handle handle = m_pool.Create(&VexoThreadPoolTest::countRun, &runs, settings);
    ASSERT_NE(handle, 0u);
    m_pool.Join(handle);
    m_pool.Destroy(handle);
    // Both attempts share this counter, so exactly 1 shows that the refused creation never ran the
    // function.
    EXPECT_EQ(runs.load(), 1);
}

} // namespace
