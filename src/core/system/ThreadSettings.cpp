/*
 * Defines the static table that describes the engine's fixed threads, the copy operations of its
 * rows and a per-frame hook. A row is found by using an eThreadId as the array index, so the order
 * of the rows is part of the data. The table is constinit, which makes the compiler reject a row
 * that needs code to run at start-up, yet it is not const, so the rows stay writable shared state.
 * The three closing flags are independent: row 3 sets TLS and auto-destroy without being detached,
 * while rows 28 to 37 set none.
 */
#include "core/system/ThreadSettings.h"

#include "core/object/IDServer.h"
#include "core/strings/String8.h"

namespace QAN
{

namespace
{
// Shorthands for the rows below. The values rise with urgency, from 2 for BelowNormal to 5 for
// Highest; no row uses the idle, lowest or time-critical levels.
constexpr Thread_Priority BelowNormal = Thread_Priority_BelowNormal;
constexpr Thread_Priority Normal = Thread_Priority_Normal;
constexpr Thread_Priority AboveNormal = Thread_Priority_AboveNormal;
constexpr Thread_Priority Highest = Thread_Priority_Highest;

// Must stay constexpr, because the constinit table calls it in its initialisers. The cast checks
// no range; the rows pass 0 to 5.
constexpr Thread_HardwareThreadId hw(s32 id) { return static_cast<Thread_HardwareThreadId>(id); }
// The number given must equal the row's position: row(7) stands in m_settings[7], the entry
// eThreadId_ResourceManager selects. Inserting a row in the middle means renumbering the later
// rows and the enum together. Leaving a row out at the end still compiles, and the last entry is
// then default-built with a null name and index -1; one row too many does not compile.
constexpr eThreadId row(s32 index) { return static_cast<eThreadId>(index); }
} // namespace

// Stack sizes are the console's; the host raises every stack to its own minimum
// when the thread is created, so small rows (and row 6's 0) still run there.
constinit ThreadSettings ThreadSettings::m_settings[eThreadId_count] = {
    //            name                              hw     priority     objRef str str8 stack  index    TLS det auto
    ThreadSettings("MainThread",                     hw(0), Normal,      16384, 16, 16, 65536, row(0),  1, 1, 1),
    ThreadSettings("SoundStreaming",                 hw(3), Highest,     16,    4,  4,  65536, row(1),  1, 1, 1),
    ThreadSettings("SoftwareSoundEngine",            hw(3), AboveNormal, 16,    4,  4,  65536, row(2),  1, 1, 1),
    ThreadSettings("Microphone",                     hw(3), Normal,      16,    4,  4,  65536, row(3),  1, 0, 1),
    ThreadSettings("Network",                        hw(1), Normal,      4,     4,  4,  65536, row(4),  1, 1, 1),
    ThreadSettings("FileWatcher",                    hw(0), Normal,      0,     4,  4,  65536, row(5),  1, 1, 1),
    ThreadSettings("CNTSD",                          hw(0), Highest,     0,     0,  0,  0,     row(6),  1, 1, 1),
    ThreadSettings("ResourceManager_Run",            hw(2), AboveNormal, 1024,  4,  4,  65536, row(7),  1, 1, 1),
    ThreadSettings("runWorldLogicLoader",            hw(2), Normal,      8192,  8,  8,  65536, row(8),  1, 1, 1),
    ThreadSettings("runPreLoadManager",              hw(2), Normal,      8192,  8,  8,  65536, row(9),  1, 1, 1),
    ThreadSettings("Uncompression",                  hw(3), Normal,      0,     0,  0,  65536, row(10), 1, 1, 1),
    ThreadSettings("cookBackGround",                 hw(3), Normal,      8192,  4,  4,  65536, row(11), 1, 1, 1),
    ThreadSettings("taskManager",                    hw(3), Normal,      16,    4,  4,  32768, row(12), 1, 1, 1),
    ThreadSettings("saveManager",                    hw(3), Normal,      16,    4,  4,  65536, row(13), 1, 1, 1),
    ThreadSettings("TRCManager",                     hw(3), Normal,      0,     4,  4,  8192,  row(14), 1, 1, 1),
    ThreadSettings("TRCManager2",                    hw(3), Normal,      0,     4,  4,  8192,  row(15), 1, 1, 1),
    ThreadSettings("VideoCapture1",                  hw(1), Normal,      0,     4,  4,  65536, row(16), 1, 1, 1),
    ThreadSettings("VideoCapture2",                  hw(2), Normal,      0,     4,  4,  65536, row(17), 1, 1, 1),
    ThreadSettings("VideoCapture3",                  hw(3), Normal,      0,     4,  4,  65536, row(18), 1, 1, 1),
    ThreadSettings("VideoCapture4",                  hw(4), Normal,      0,     4,  4,  65536, row(19), 1, 1, 1),
    ThreadSettings("MotionThread",                   hw(3), AboveNormal, 0,     4,  4,  65536, row(20), 1, 0, 0),
    ThreadSettings("NetworkPollStatus",              hw(3), Normal,      0,     4,  4,  65536, row(21), 1, 0, 1),
    ThreadSettings("TCPReceive_PackageHost",         hw(4), Normal,      0,     0,  0,  65536, row(22), 1, 1, 1),
    ThreadSettings("TCPReceive_PackageClient",       hw(4), Normal,      0,     0,  0,  65536, row(23), 1, 1, 1),
    ThreadSettings("TCPReceive_Bridge",              hw(4), Normal,      0,     0,  0,  65536, row(24), 1, 1, 1),
    ThreadSettings("TCPClient_Bridge",               hw(4), Normal,      0,     0,  0,  65536, row(25), 1, 1, 1),
    ThreadSettings("Client_PollBridge",              hw(4), Normal,      0,     0,  0,  65536, row(26), 1, 0, 0),
    ThreadSettings("TCPRcv_PackageHostRemoteServer", hw(4), Normal,      0,     0,  0,  65536, row(27), 1, 1, 1),
    ThreadSettings("UGCVideoCapture1",               hw(4), Normal,      0,     0,  0,  32768, row(28), 0, 0, 0),
    ThreadSettings("UGCVideoCapture2",               hw(5), Normal,      0,     0,  0,  32768, row(29), 0, 0, 0),
    ThreadSettings("UGCVideoCapture3",               hw(4), AboveNormal, 0,     0,  0,  32768, row(30), 0, 0, 0),
    ThreadSettings("UGCVideoDecoder1",               hw(1), Normal,      0,     0,  0,  32768, row(31), 0, 0, 0),
    ThreadSettings("UGCVideoDecoder2",               hw(2), Normal,      0,     0,  0,  32768, row(32), 0, 0, 0),
    ThreadSettings("UGCVideoEncoder1",               hw(1), Normal,      0,     0,  0,  32768, row(33), 0, 0, 0),
    ThreadSettings("UGCVideoEncoder2",               hw(1), Normal,      0,     0,  0,  32768, row(34), 0, 0, 0),
    ThreadSettings("UGCVideoEncoder3",               hw(2), Normal,      0,     0,  0,  32768, row(35), 0, 0, 0),
    ThreadSettings("KinectUpdate",                   hw(1), Highest,     0,     0,  0,  65536, row(36), 0, 0, 0),
    ThreadSettings("WiiNetwork",                     hw(1), Normal,      0,     0,  0,  8192,  row(37), 0, 0, 0),
    ThreadSettings("Boot",                           hw(0), Normal,      0,     16, 16, 65536, row(38), 1, 1, 1),
    ThreadSettings("BundleFileGC",                   hw(2), BelowNormal, 0,     16, 16, 8192,  row(39), 1, 0, 0),
};

// Written out because std::atomic cannot be copied, which would otherwise delete the class's copy
// constructor. A new field has to be added here and in operator= by hand, or copies silently keep
// its default. The table does not go through this constructor: its rows are built in place, which
// is why it need not be constexpr.
ThreadSettings::ThreadSettings(const ThreadSettings& other)
    : m_name(other.m_name)
    , m_hwId(other.m_hwId)
    , m_priority(other.m_priority)
    , m_maxObjectRef(other.m_maxObjectRef)
    , m_maxString(other.m_maxString)
    , m_maxString8(other.m_maxString8)
    , m_stackSize(other.m_stackSize)
    , m_engineIndex(other.m_engineIndex)
    , m_threadID(other.m_threadID.load(std::memory_order_relaxed))
    , m_useTLS(other.m_useTLS)
    , m_isDetached(other.m_isDetached)
    , m_autoDestroy(other.m_autoDestroy)
{
}

// Assigns field by field for the same reason as the copy constructor. Only the id is atomic, so
// the other fields must not be written by another thread during the copy.
ThreadSettings& ThreadSettings::operator=(const ThreadSettings& other)
{
    // Copies the pointer, not the characters, so the name must outlive both objects. The table's
    // names are string literals and last for the whole program.
    m_name = other.m_name;
    m_hwId = other.m_hwId;
    m_priority = other.m_priority;
    m_maxObjectRef = other.m_maxObjectRef;
    m_maxString = other.m_maxString;
    m_maxString8 = other.m_maxString8;
    m_stackSize = other.m_stackSize;
    m_engineIndex = other.m_engineIndex;
    // A separate load and store, not one atomic step. The relaxed order keeps the id itself whole
    // but orders no other memory. A copy made while the id is still 0xFFFFFFFF keeps that value
    // even if the source gets a real id later.
    m_threadID.store(other.m_threadID.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_useTLS = other.m_useTLS;
    m_isDetached = other.m_isDetached;
    m_autoDestroy = other.m_autoDestroy;
    return *this;
}

// Static because it concerns the calling thread and not a row: no thread id is passed on, so one
// thread cannot do this work for another.
void ThreadSettings::threadStartFrame()
{
    // The id server may not exist, in which case its part is skipped and the strings are still
    // processed.
    if (IdServer* idServer = IdServer::getptr())
        idServer->updateThreadsData();
    String8::updateThreadsData();
}

} // namespace QAN
