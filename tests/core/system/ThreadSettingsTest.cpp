/*
 * Compares the engine's table of thread settings with expected values, then checks how a single
 * settings object is built and copied. Chosen rows are compared field by field with a list kept
 * here, so a change to one of them in the table has to be repeated in that list. A pass over the
 * whole table checks what holds for every row, including that no thread id is recorded, so tests
 * that start threads on rows must put the ids back.
 */
#include "core/system/ThreadSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{

using namespace QAN;

// Filled by position, and neighbouring members share a type, so swapped values still compile. The
// index comes first here, whereas the ThreadSettings constructor takes it after the stack size.
struct Row
{
    eThreadId index;
    const char* name;
    s32 hw;
    Thread_Priority priority;
    u32 objectRef, string, string8, stack;
    bbool tls, detached, autoDestroy;
};

// First and last rows, and rows whose flags or sizes stand out.
const Row s_rows[] = {
    {eThreadId_mainThread, "MainThread", 0, Thread_Priority_Normal, 16384, 16, 16, 65536, 1, 1, 1},
    {eThreadId_Sound, "SoundStreaming", 3, Thread_Priority_Highest, 16, 4, 4, 65536, 1, 1, 1},
    {eThreadId_Mic, "Microphone", 3, Thread_Priority_Normal, 16, 4, 4, 65536, 1, 0, 1},
    {eThreadId_CNTSD, "CNTSD", 0, Thread_Priority_Highest, 0, 0, 0, 0, 1, 1, 1},
    {eThreadId_TaskManager, "taskManager", 3, Thread_Priority_Normal, 16, 4, 4, 32768, 1, 1, 1},
    {eThreadId_ObjectRefCount, "TRCManager2", 3, Thread_Priority_Normal, 0, 4, 4, 8192, 1, 1, 1},
    {eThreadId_MotionUpdateThread, "MotionThread", 3, Thread_Priority_AboveNormal, 0, 4, 4, 65536, 1, 0, 0},
    {eThreadId_TCPReceivePackageHostRemoteServer, "TCPRcv_PackageHostRemoteServer", 4, Thread_Priority_Normal, 0, 0, 0, 65536, 1, 1, 1},
    {eThreadId_UGCVideoCapture2, "UGCVideoCapture2", 5, Thread_Priority_Normal, 0, 0, 0, 32768, 0, 0, 0},
    {eThreadId_WiiNetwork, "WiiNetwork", 1, Thread_Priority_Normal, 0, 0, 0, 8192, 0, 0, 0},
    {eThreadId_BundleFileGarbageCollector, "BundleFileGC", 2, Thread_Priority_BelowNormal, 0, 16, 16, 8192, 1, 0, 0},
};

TEST(ThreadSettings, SelectedRowsMatchTheTable)
{
    for (const Row& r : s_rows)
    {
        SCOPED_TRACE(r.name);
        // The row is looked up by its enum value, so the list may skip rows and be in any order.
        const ThreadSettings& s = ThreadSettings::m_settings[r.index];
        EXPECT_STREQ(s.m_name, r.name);
        EXPECT_EQ(s.m_hwId, r.hw);
        EXPECT_EQ(s.m_priority, r.priority);
        EXPECT_EQ(s.m_maxObjectRef, r.objectRef);
        EXPECT_EQ(s.m_maxString, r.string);
        EXPECT_EQ(s.m_maxString8, r.string8);
        EXPECT_EQ(s.m_stackSize, r.stack);
        EXPECT_EQ(s.m_useTLS, r.tls);
        EXPECT_EQ(s.m_isDetached, r.detached);
        EXPECT_EQ(s.m_autoDestroy, r.autoDestroy);
    }
}

TEST(ThreadSettings, EveryRowKnowsItsIndexAndHasAUniqueName)
{
    std::set<std::string> names;
    u32 withoutTLS = 0;
    for (s32 i = 0; i < eThreadId_count; ++i)
    {
        const ThreadSettings& s = ThreadSettings::m_settings[i];
        SCOPED_TRACE(i);
        // Code picks a row by using the enum value as array index, so a row out of its place would
        // hand a thread another one's settings.
        EXPECT_EQ(s.m_engineIndex, i);
        EXPECT_EQ(s.m_threadID.load(), 0xFFFFFFFFu); // no thread has run the row yet
        // This one is an ASSERT because strlen and the std::string made for the set can't take a
        // null pointer.
        ASSERT_NE(s.m_name, nullptr);
        EXPECT_GT(std::strlen(s.m_name), 0u);
        // The set holds strings, so names are compared by their text, and second is false when the
        // name is already there.
        EXPECT_TRUE(names.insert(s.m_name).second) << s.m_name;
        EXPECT_GE(s.m_hwId, Thread_HardwareThread0);
        EXPECT_LE(s.m_hwId, Thread_HardwareThread7);
        EXPECT_GE(s.m_priority, Thread_Priority_Idle);
        EXPECT_LE(s.m_priority, Thread_Priority_TimeCritical);
        // Rows 28 to 37 inclusive give 37 - 28 + 1 = 10; adding or removing a row without TLS
        // changes the expected count.
        withoutTLS += s.m_useTLS ? 0 : 1;
    }
    // Rows 28 to 37 only.
    EXPECT_EQ(withoutTLS, 10u);
}

TEST(ThreadSettings, ConstructorKeepsItsArgumentsAndStartsWithoutThread)
{
    // The sizes 1, 2, 3 and 4096 all differ, so values stored in each other's fields would show
    // up.
    const ThreadSettings s("SDCard", Thread_HardwareThread2, Thread_Priority_Lowest, 1, 2, 3, 4096,
                           eThreadId_invalid, 0, 1, 1);
    EXPECT_STREQ(s.m_name, "SDCard");
    EXPECT_EQ(s.m_hwId, Thread_HardwareThread2);
    EXPECT_EQ(s.m_priority, Thread_Priority_Lowest);
    EXPECT_EQ(s.m_maxObjectRef, 1u);
    EXPECT_EQ(s.m_maxString, 2u);
    EXPECT_EQ(s.m_maxString8, 3u);
    EXPECT_EQ(s.m_stackSize, 4096u);
    EXPECT_EQ(s.m_engineIndex, eThreadId_invalid);
    EXPECT_EQ(s.m_threadID.load(), 0xFFFFFFFFu);
    EXPECT_EQ(s.m_useTLS, 0);
    EXPECT_EQ(s.m_isDetached, 1);
    EXPECT_EQ(s.m_autoDestroy, 1);

    ThreadSettings copy = s;
    // Any id other than the initial 0xFFFFFFFF will do: reading 7 from assigned shows that
    // assignment carries the id over, and s keeping its own shows that the copy is independent.
    copy.m_threadID = 7;
    ThreadSettings assigned;
    assigned = copy;
    EXPECT_STREQ(assigned.m_name, "SDCard");
    EXPECT_EQ(assigned.m_threadID.load(), 7u);
    EXPECT_EQ(s.m_threadID.load(), 0xFFFFFFFFu);
}

} // namespace
