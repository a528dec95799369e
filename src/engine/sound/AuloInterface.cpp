/*
 * Connects the audio library to the engine's memory, threads and file streams. The constructor
 * installs the thread client, builds the library's initializer over the allocator, and registers
 * itself as stream creator if there is an engine. Library threads then start and end through
 * beginThread and endThread, which keep the host Thread in the library thread's client handle.
 * Low-level audio is opened and closed separately, through the same initializer.
 */
#include "engine/sound/AuloInterface.h"

#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/Thread.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"
#include "engine/sound/ReadFileStream.h"
#include "engine/sound/WriteFileStream.h"
#include "platform/ax/ax.h"
#include "platform/sysconf/sysconf.h"

namespace QAN
{

namespace
{

// The argument is the ThreadBase pointer that beginThread passed as a void pointer, so the cast
// must name that same type.
u32 auloThreadEntry(void* argument)
{
    static_cast<aulo::ThreadBase*>(argument)->internalRun();
    return 0;
}

// The library's threads are engine threads: a row of the thread table, the
// thread manager's list and its bounded stop.
class AuloEngineThreads : public aulo::ThreadClient
{
public:
    // The thread's client data is its row in ThreadSettings::m_settings, valid from 0 to
    // eThreadId_count - 1. The handle is stored even when no host was created; endThread takes a
    // null handle as nothing left to stop.
    bool beginThread(aulo::ThreadBase& thread) override
    {
        ThreadManager* manager = ThreadManager::getptr();
        const int row = thread.getClientData();
        if (!manager || row < 0 || row >= eThreadId_count)
        {
            QAN_LOG_ERROR("AuloInterface: no thread manager or no thread row %d for an audio thread", row);
            return false;
        }
        Thread* host = manager->createThread(&auloThreadEntry, &thread, ThreadSettings::m_settings[row]);
        thread.m_clientHandle = host;
        return host != nullptr;
    }

    bool endThread(aulo::ThreadBase& thread, u32 timeoutMs) override
    {
        Thread* host = static_cast<Thread*>(thread.m_clientHandle);
        if (!host)
            return true;
        // When the join does not succeed in time, the host and its handle are kept, so the thread
        // is not freed while it may still run and the call can be repeated.
        if (!host->join(timeoutMs))
            return false;
        // The manager can be gone by now; the host is then freed directly.
        if (ThreadManager* manager = ThreadManager::getptr())
            manager->destroyThread(host);
        else
            deleteCategory(host);
        thread.m_clientHandle = nullptr;
        return true;
    }
};

AuloEngineThreads s_auloEngineThreads;

} // namespace

AuloInterface::AuloInterface()
{
    // Set before the initializer is built, so that a library thread started from there on finds
    // the client.
    aulo::Thread::setClient(&s_auloEngineThreads);
    m_initializer = std::make_unique<aulo::Initializer>(&m_allocator, STREAM_BUFFER_SECONDS, STREAM_BUFFER_SECONDS);
    if (aulo::Engine* engine = m_initializer->getEngine())
        engine->setStreamCreator(this);
}

AuloInterface::~AuloInterface()
{
    // The audio thread runs the callback under the interrupt lock: holding it
    // keeps the callback out while its singletons go.
    const u32 level = ax::lockInterrupts();
    // Reset by hand, because the member's own destruction would come after the lock is released
    // and the thread client is removed.
    m_initializer.reset();
    ax::restoreInterrupts(level);
    // Removes the client only if it is still this one, so another that replaced it stays
    // installed.
    if (aulo::Thread::getClient() == &s_auloEngineThreads)
        aulo::Thread::setClient(nullptr);
}

void AuloInterface::initLowLevelAudio(void* axBuffer)
{
    aulo::EngineNative::InitStruct init;
    init.m_consoleIsSetAsMono = sysconfig::soundMode() == sysconfig::SoundMode_Mono;
    init.m_axBuffer = axBuffer;
    m_initializer->initAudio(init, DATA_HEADER_VERSION);
}

void AuloInterface::uninitLowLevelAudio() { m_initializer->uninitAudio(); }

ReadFileStream* AuloInterface::newReadFileStream() { return aulo::AuloHelperNew<ReadFileStream>(); }

aulo::SeekableStream* AuloInterface::createReadFileStream() { return newReadFileStream(); }

aulo::SeekableStream* AuloInterface::createWriteFileStream() { return aulo::AuloHelperNew<WriteFileStream>(); }

// Pairs with the AuloHelperNew in newReadFileStream; a plain delete would not match how the stream
// was made.
void AuloInterface::destroyReadFileStream(ReadFileStream* stream) { aulo::AuloHelperDelete(stream); }

} // namespace QAN
