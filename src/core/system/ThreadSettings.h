#pragma once

#include "core/Types.h"

#include <atomic>

namespace QAN
{

// Engine thread index: the row of the thread table.
enum eThreadId : s32
{
    eThreadId_mainThread = 0,
    eThreadId_Sound = 1,
    eThreadId_SoftwareSoundEngine = 2,
    eThreadId_Mic = 3,
    eThreadId_Network = 4,
    eThreadId_FileWatcher = 5,
    eThreadId_CNTSD = 6,
    eThreadId_ResourceManager = 7,
    eThreadId_WorldLogicLoader = 8,
    eThreadId_PreLoadManager = 9,
    eThreadId_UnCompressManager = 10,
    eThreadId_CookBackGround = 11,
    eThreadId_TaskManager = 12,
    eThreadId_SaveManager = 13,
    eThreadId_TRCManager = 14,
    eThreadId_TRCManager2 = 15,
    eThreadId_ObjectRefCount = 15,
    eThreadId_VideoCapture1 = 16,
    eThreadId_VideoCapture2 = 17,
    eThreadId_VideoCapture3 = 18,
    eThreadId_VideoCapture4 = 19,
    eThreadId_MotionUpdateThread = 20,
    eThreadId_NetworkPollStatus = 21,
    eThreadId_TCPReceivePackageHost = 22,
    eThreadId_TCPReceivePackageClient = 23,
    eThreadId_TCPReceiveBridge = 24,
    eThreadId_TCPClientBridge = 25,
    eThreadId_ClientPollBridge = 26,
    eThreadId_TCPReceivePackageHostRemoteServer = 27,
    eThreadId_UGCVideoCapture1 = 28,
    eThreadId_UGCVideoCapture2 = 29,
    eThreadId_UGCVideoCapture3 = 30,
    eThreadId_UGCVideoDecoder1 = 31,
    eThreadId_UGCVideoDecoder2 = 32,
    eThreadId_UGCVideoEncoder1 = 33,
    eThreadId_UGCVideoEncoder2 = 34,
    eThreadId_UGCVideoEncoder3 = 35,
    eThreadId_KinectUpdate = 36,
    eThreadId_WiiNetwork = 37,
    eThreadId_Boot = 38,
    eThreadId_BundleFileGarbageCollector = 39,
    eThreadId_count = 40,
    eThreadId_invalid = -1,
};

enum Thread_Priority : s32
{
    Thread_Priority_Idle = 0,
    Thread_Priority_Lowest = 1,
    Thread_Priority_BelowNormal = 2,
    Thread_Priority_Normal = 3,
    Thread_Priority_AboveNormal = 4,
    Thread_Priority_Highest = 5,
    Thread_Priority_TimeCritical = 6,
};

enum Thread_HardwareThreadId : s32
{
    Thread_HardwareThread0 = 0,
    Thread_HardwareThread1 = 1,
    Thread_HardwareThread2 = 2,
    Thread_HardwareThread3 = 3,
    Thread_HardwareThread4 = 4,
    Thread_HardwareThread5 = 5,
    Thread_HardwareThread6 = 6,
    Thread_HardwareThread7 = 7,
};

// Description of one engine thread: a row of the static table, or settings
// built by a subsystem for a thread outside it (engine index -1).
// The constructor is constexpr so the table is constant-initialised: static
// initialisers of other files may read it whatever their order.
class ThreadSettings
{
public:
    ThreadSettings() = default;
    constexpr ThreadSettings(const char* name, Thread_HardwareThreadId hwId, Thread_Priority priority,
                             u32 maxObjectRef, u32 maxString, u32 maxString8, u32 stackSize, eThreadId engineIndex,
                             bbool useTLS, bbool isDetached, bbool autoDestroy)
        : m_name(name)
        , m_hwId(hwId)
        , m_priority(priority)
        , m_maxObjectRef(maxObjectRef)
        , m_maxString(maxString)
        , m_maxString8(maxString8)
        , m_stackSize(stackSize)
        , m_engineIndex(engineIndex)
        , m_threadID(INVALID_THREAD_ID)
        , m_useTLS(useTLS)
        , m_isDetached(isDetached)
        , m_autoDestroy(autoDestroy)
    {
    }
    // Copies carry the id seen at the time of the copy.
    ThreadSettings(const ThreadSettings& other);
    ThreadSettings& operator=(const ThreadSettings& other);

    // Per-frame hook of the calling thread: releases what other threads queued
    // for release on its id table and string reserve since the last call.
    static void threadStartFrame();

    static constexpr u32 INVALID_THREAD_ID = 0xFFFFFFFFu;

    const char* m_name = nullptr;
    Thread_HardwareThreadId m_hwId = Thread_HardwareThread0;
    Thread_Priority m_priority = Thread_Priority_Normal;
    u32 m_maxObjectRef = 0;
    u32 m_maxString = 0;
    u32 m_maxString8 = 0;
    u32 m_stackSize = 0;
    eThreadId m_engineIndex = eThreadId_invalid;
    // Written by the thread that runs the entry, read by others.
    std::atomic<u32> m_threadID{INVALID_THREAD_ID};
    bbool m_useTLS = 0;
    bbool m_isDetached = 0;
    bbool m_autoDestroy = 0;

    // The 40-row table, filled before main.
    static ThreadSettings m_settings[eThreadId_count];
};

} // namespace QAN
