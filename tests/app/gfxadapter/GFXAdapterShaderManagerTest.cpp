/*
 * Checks the shader lookup and release of one group, and the list of groups, with no real thread.
 * Variants sit in a vertex map and a pixel map under a key built from entry and defines, and a
 * one-entry cache in front of each map answers repeated requests. Releasing a group empties small
 * maps where they stand and passes large ones to a thread asked of the recording manager, whose
 * notes the release test reads afterwards.
 */
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/GFXAdapter_ShaderManager.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;

namespace
{

// Records each thread asked for and runs its entry on the calling thread, so
// what the thread would do is observable when createThread returns.
class ShaderRecordingThreadManager : public ThreadManager
{
public:
    void dumpThreadsActivity() override {}
    void registerThread(Thread*) override {}
    void unregisterThread(Thread*) override {}
    Thread* createThread(ThreadFunction function, void* argument, ThreadSettings& settings) override
    {
        names.push_back(settings.m_name ? settings.m_name : "");
        // The address is kept, not a copy, and is read after release has returned, so the caller's
        // settings object must outlive that call.
        last = &settings;
        arguments.push_back(argument);
        function(argument);
        return &m_thread;
    }
    void destroyThread(Thread*) override {}
    void CheckActiveThreads() override {}
    vector<Thread*> getThreads() override { return {}; }

    std::vector<std::string> names;
    std::vector<void*> arguments;
    ThreadSettings* last = nullptr;

private:
    Thread m_thread;
};

// The tests compare these addresses and never read the bytes; distinct ones show which variant
// came back.
u8 g_shaderBytes[4];

void fillShaderMap(ShaderVariantMap& map, u32 count)
{
    // The keys differ only in the defines, 0 to count - 1, so an empty map ends with exactly count
    // variants; i = 5 gets the address of byte 1.
    for (u32 i = 0; i < count; ++i)
        map[QAN_shader::makeKey(1, i)] = _shaderDesc{nullptr, 0, &g_shaderBytes[i % 4]};
}

} // namespace

TEST(ShaderManager, VariantLookupUsesEntryInTopByteAndOneEntryCache)
{
    QAN_shader shader;
    (*shader.mp_hashVs)[0x0300000000000005ull] = _shaderDesc{nullptr, 0, &g_shaderBytes[0]};
    (*shader.mp_hashPs)[0x0300000000000005ull] = _shaderDesc{nullptr, 0, &g_shaderBytes[1]};

    EXPECT_EQ(QAN_shader::makeKey(3, 5), 0x0300000000000005ull);
    EXPECT_EQ(shader.getVertexShaderBinary(3, 5), &g_shaderBytes[0]);
    EXPECT_EQ(shader.getPixelShaderBinary(3, 5), &g_shaderBytes[1]);
    // Same defines, another entry: another variant.
    EXPECT_EQ(shader.getVertexShaderBinary(2, 5), nullptr);

    // The cached answer stands for its key without a lookup, a null one too:
    // the variant added since is not seen until another key is asked for.
    (*shader.mp_hashVs)[QAN_shader::makeKey(2, 5)] = _shaderDesc{nullptr, 0, &g_shaderBytes[2]};
    EXPECT_EQ(shader.getVertexShaderBinary(2, 5), nullptr);
    // This other key takes the single cache slot, so the next request for (2, 5) must search the
    // map and finds the new variant.
    EXPECT_EQ(shader.getVertexShaderBinary(3, 5), &g_shaderBytes[0]);
    EXPECT_EQ(shader.getVertexShaderBinary(2, 5), &g_shaderBytes[2]);

    // A fresh cache answers nothing on its own, even for entry 0 with no define.
    QAN_shader fresh;
    (*fresh.mp_hashPs)[0] = _shaderDesc{nullptr, 0, &g_shaderBytes[3]};
    // Key 0 is a real key, so an empty cache must not pass for a cached null under key 0.
    EXPECT_EQ(fresh.getPixelShaderBinary(0, 0), &g_shaderBytes[3]);
}

TEST(ShaderManager, ReleaseClearsSmallMapsInPlaceAndHandsLargeOnesToAThread)
{
    struct Case
    {
        u32 vsCount;
        u32 psCount;
        size_t threads;
    };
    // 1023 and 1024 sit on either side of the threshold, and the last row shows that each map is
    // judged by its own count.
    const Case cases[] = {
        {0, 0, 0},
        {1023, 1023, 0},
        {1024, 0, 1},
        {1024, 2000, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vsCount << " / " << c.psCount);
        ShaderRecordingThreadManager threads;
        QAN_shader shader;
        fillShaderMap(*shader.mp_hashVs, c.vsCount);
        fillShaderMap(*shader.mp_hashPs, c.psCount);
        shader.m_vertexEntry.push_back(new (MemoryId::mId_Misc) shaderEntry());
        shader.m_globalDefine.push_back(new (MemoryId::mId_Misc) shaderDefine());
        // The maps' addresses tell a replaced map from one emptied in place; after release they
        // are compared, not followed.
        ShaderVariantMap* vsBefore = shader.mp_hashVs;
        ShaderVariantMap* psBefore = shader.mp_hashPs;
        // A cached answer must not survive the variants it came from.
        if (c.vsCount)
        {
            ASSERT_NE(shader.getVertexShaderBinary(1, 0), nullptr);
        }

        shader.release();

        ASSERT_EQ(threads.names.size(), c.threads);
        for (const std::string& name : threads.names)
            EXPECT_EQ(name, "Async ShaderMap Delete");
        const bool vsAway = c.vsCount >= QAN_shader::ASYNC_DELETE_THRESHOLD;
        const bool psAway = c.psCount >= QAN_shader::ASYNC_DELETE_THRESHOLD;
        EXPECT_EQ(shader.mp_hashVs != vsBefore, vsAway);
        EXPECT_EQ(shader.mp_hashPs != psBefore, psAway);
        if (vsAway)
        {
            // The vertex map is handed over first: with 1024 and 2000 variants, argument 0 is the
            // vertex map.
            EXPECT_EQ(threads.arguments.front(), vsBefore);
        }
        ASSERT_NE(shader.mp_hashVs, nullptr);
        ASSERT_NE(shader.mp_hashPs, nullptr);
        EXPECT_TRUE(shader.mp_hashVs->empty());
        EXPECT_TRUE(shader.mp_hashPs->empty());
        EXPECT_EQ(shader.getVertexShaderBinary(1, 0), nullptr);
        EXPECT_EQ(shader.m_vertexEntry.size(), 0u);
        EXPECT_EQ(shader.m_globalDefine.size(), 0u);
        // last is null for the rows that start no thread; with two threads it describes the
        // second.
        if (threads.last)
        {
            const ThreadSettings& s = *threads.last;
            EXPECT_EQ(s.m_hwId, Thread_HardwareThread3);
            EXPECT_EQ(s.m_priority, Thread_Priority_Normal);
            EXPECT_EQ(s.m_maxObjectRef, 0u);
            EXPECT_EQ(s.m_maxString, 4u);
            EXPECT_EQ(s.m_maxString8, 4u);
            EXPECT_EQ(s.m_stackSize, 0x10000u);
            EXPECT_EQ(s.m_engineIndex, eThreadId_invalid);
            EXPECT_TRUE(s.m_useTLS && s.m_isDetached && s.m_autoDestroy);
        }
    }
}

TEST(ShaderManager, DestroyAllEmptiesTheGroupList)
{
    GFXAdapter_shaderManager manager;
    EXPECT_TRUE(manager.shaderFolder.isEmpty());
    for (int i = 0; i < 3; ++i)
        manager.mp_shaderList.push_back(new (MemoryId::mId_Misc) QAN_shader());
    (*manager.getShaderGroup(2)->mp_hashVs)[1] = _shaderDesc{};
    // Group 2 holds a variant by now, so destroyAll meets a filled map as well as empty ones.
    EXPECT_EQ(manager.getShaderGroupCount(), 3u);
    manager.destroyAll();
    EXPECT_EQ(manager.getShaderGroupCount(), 0u);
}
