#pragma once

// Threads, sleeps and time of the audio library. The client starts the
// library's threads as its own engine threads (ThreadClient); sleeps and time
// come from the console clock of the OS layer, never from the host's wall.

#include "AuloEngine/System/AuloAtomic.h"
#include "core/Types.h"

namespace aulo
{

class ThreadBase
{
public:
    ThreadBase() = default;
    virtual ~ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;

    virtual void preRun() {}
    virtual void run() = 0;
    virtual void postRun() {}

    // Asks the client to start the thread; false when it could not.
    bool startThread();
    // The thread body: running flag, hooks around run, flag cleared last (the
    // object is not touched after that, so its owner may then free it).
    void internalRun();
    bool isRunning() const { return m_isRunning.get() != 0; }

    // The engine thread row the client starts the thread on.
    void setClientData(int clientData) { m_clientData = clientData; }
    int getClientData() const { return m_clientData; }
    // The client's handle of the host thread.
    void* m_clientHandle = nullptr;

protected:
    Atomic m_isRunning{0};
    int m_clientData = 0;
};

// Implemented by the client: runs ThreadBase::internalRun on a thread of its
// own, and releases that thread once the body has ended.
class ThreadClient
{
public:
    virtual ~ThreadClient() = default;
    virtual bool beginThread(ThreadBase& thread) = 0;
    // Waits at most `timeoutMs` for the host thread and frees it; false when
    // it did not end in time (the handle is then kept).
    virtual bool endThread(ThreadBase& thread, u32 timeoutMs) = 0;
};

class Thread
{
public:
    static void setClient(ThreadClient* client);
    static ThreadClient* getClient();
    // False without a client or when the client could not start the thread.
    static bool beginThread(ThreadBase* thread);
    // True once the host thread is released (at once when it never started).
    static bool endThread(ThreadBase* thread, u32 timeoutMs);
    // Real elapsed milliseconds: the waits of the library's threads must end
    // even while a fixed-step console clock stands still.
    static void sleep(u32 milliseconds);
};

class Time
{
public:
    // Seconds of console time since the first call.
    static f32 getTime();
};

} // namespace aulo
