/*
 * Keeps a shared pool of preloaded first blocks, keyed by track data and start beat, and fills
 * them one read at a time. A new prefetch asks for its track resource at once, but its read waits
 * until that resource has loaded, because the byte position comes from the file's header. The
 * manager's update, called repeatedly, drives the cycle: start a read, take over its result, close
 * the file stream, start the next. The manager holds a reference of its own on the prefetch being
 * read, so callers may free theirs at any moment.
 */
#include "engine/sound/musictrack/MusicTrackPrefetch.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Engine/EngineBase.h"
#include "AuloEngine/Engine/StreamingThread.h"
#include "AuloEngine/System/AuloThread.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/QANStreamingThread.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/resources/ResourceManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackResource.h"

namespace QAN
{

u64 MusicTrackPrefetch::streamBufferSize(u32 channels)
{
    const aulo::Engine* engine = aulo::Engine::singleton();
    return engine ? engine->getStreamBufferSize(aulo::EngineBase::kindDspAdpcm, channels) : 0;
}

u64 MusicTrackPrefetch::dataBytePositionOf(const MusicTrackResource& track, s64 start48kHz)
{
    const aulo::BinWaveData* wave = track.getWaveData();
    if (!wave || start48kHz <= 0 || track.m_samplingRate == 0)
        return 0;
    // Scales from 48 kHz to the file's rate: sample 48000 in a 32000 Hz file is file sample 32000.
    // The product is made in 64 bits and the result saturates at the 32 bits the wave lookup is
    // given.
    const u64 fileSample = static_cast<u64>(start48kHz) * track.m_samplingRate / MusicTrackStructure::SAMPLES_PER_SECOND;
    return wave->getByteBlockPosForSamplePos(fileSample > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(fileSample));
}

MusicTrackPrefetch::MusicTrackPrefetch(const MusicTrackData* data, f32 startBeat)
    : m_musicTrackData(data)
    , m_startBeatPosition(startBeat)
{
    // Sized for two channels because the resource, and with it the real channel count, is not
    // loaded yet.
    m_prefetch.allocateBuffer(streamBufferSize(2), aulo::MemoryBlock::ms_nativeMemoryType, aulo::Memory::data);
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources || !data || data->m_path.isEmpty())
        return;
    m_musicTrackResourceID = resources->newResourceFromFile(ResourceType_MusicTrackResource, data->m_path);
    resources->loadResource(m_musicTrackResourceID);
}

MusicTrackPrefetch::~MusicTrackPrefetch()
{
    if (ResourceManager* resources = ResourceManager::getptr())
    {
        resources->unloadResource(m_musicTrackResourceID);
        resources->releaseResource(m_musicTrackResourceID);
    }
    m_prefetch.freeBuffer();
}

const MusicTrackResource* MusicTrackPrefetch::getResource() const
{
    const Resource* resource = m_musicTrackResourceID.getResource();
    if (!resource || !resource->isPhysicallyLoaded())
        return nullptr;
    // The cast holds because the constructor requests this id with
    // ResourceType_MusicTrackResource.
    const MusicTrackResource* track = static_cast<const MusicTrackResource*>(resource);
    return track->getWaveData() ? track : nullptr;
}

bool MusicTrackPrefetch::isResourceLoaded() const { return getResource() != nullptr; }

u64 MusicTrackPrefetch::getStartBytePosition() const
{
    const MusicTrackResource* track = getResource();
    if (!track || !m_musicTrackData)
        return 0;
    // convertBeatToSamples returns negative positions wrapped as u32, so the cast to s32 restores
    // the sign. A start beat before sample 0 then begins at the first byte of the data.
    const s64 start = static_cast<s32>(m_musicTrackData->m_structure.convertBeatToSamples(m_startBeatPosition));
    return track->getWaveData()->getDataOffset() + dataBytePositionOf(*track, start);
}

void MusicTrackPrefetch::setLoaded(u64 availableSize)
{
    m_availableSize = availableSize < m_prefetch.getSize() ? availableSize : m_prefetch.getSize();
    m_isLoaded = 1;
}

MusicTrackPrefetchManager::~MusicTrackPrefetchManager()
{
    // The thread writes into the pending block: its read ends first.
    const bool running = m_streamingThread && m_streamingThread->isRunning();
    // update() is what closes finished requests and so clears isBusy(). The wait is bounded to
    // 2000 turns of about 1 ms, so destruction goes on even if a request never finishes.
    for (u32 i = 0; running && isBusy() && i < 2000; ++i)
    {
        update();
        if (isBusy())
            aulo::Thread::sleep(1);
    }
    // Deletes whatever the reference counts say: no holder may use its prefetch after the manager
    // is gone.
    for (MusicTrackPrefetch* prefetch : m_prefetchArray)
        deleteCategory(prefetch);
    m_prefetchArray.clear();
}

void MusicTrackPrefetchManager::init(aulo::StreamingThread* thread)
{
    // If the adapter has no thread to give either, update() returns at once and nothing is read.
    if (!thread)
        if (SoundAdapter* adapter = SoundAdapter::getptr())
            thread = adapter->getStreamingThread();
    m_streamingThread = thread;
}

MusicTrackPrefetch* MusicTrackPrefetchManager::requestPrefetch(const MusicTrackData* data, f32 startBeat)
{
    // The data is matched by pointer and the beat by exact float equality, so beats 8.0 and 8.5 of
    // one track get a block each.
    for (MusicTrackPrefetch* prefetch : m_prefetchArray)
        if (prefetch->getData() == data && prefetch->getStartBeat() == startBeat)
        {
            prefetch->incrementRefCount();
            return prefetch;
        }
    MusicTrackPrefetch* prefetch = new (MemoryId::mId_AudioEngine) MusicTrackPrefetch(data, startBeat);
    if (!prefetch)
        return nullptr;
    prefetch->incrementRefCount();
    m_prefetchArray.push_back(prefetch);
    return prefetch;
}

void MusicTrackPrefetchManager::freePrefetch(MusicTrackPrefetch* prefetch)
{
    if (!prefetch)
        return;
    prefetch->decrementRefCount();
    if (prefetch->getRefCount() != 0)
        return;
    // Taken out of the array before it is deleted, as the other loops dereference every entry.
    for (u32 i = 0; i < m_prefetchArray.size(); ++i)
        if (m_prefetchArray[i] == prefetch)
        {
            m_prefetchArray.erase(m_prefetchArray.begin() + i);
            break;
        }
    // The pending one keeps the manager's reference until its read ends, so
    // it is never the one deleted here.
    deleteCategory(prefetch);
}

MusicTrackPrefetch* MusicTrackPrefetchManager::getPrefetch(const MusicTrackData* data, u64 absoluteBytePosition)
{
    // The loaded test must come before the position test: getStartBytePosition answers 0 for an
    // unloaded resource, which is no real position. Two start beats inside the same ADPCM frame
    // share a byte position, and the first in the array is returned.
    for (MusicTrackPrefetch* prefetch : m_prefetchArray)
        if (prefetch->getData() == data && prefetch->isResourceLoaded() && prefetch->getStartBytePosition() == absoluteBytePosition)
        {
            prefetch->incrementRefCount();
            return prefetch;
        }
    return nullptr;
}

void MusicTrackPrefetchManager::update()
{
    if (!m_streamingThread)
        return;
    if (m_closeStreamRequest && m_closeStreamRequest->getState() == aulo::StreamingRequest::finished)
    {
        // The pointer is cleared only once the thread accepts the close; otherwise the next update
        // tries again.
        if (m_streamingThread->closeRequest(m_closeStreamRequest))
            m_closeStreamRequest = nullptr;
    }
    if (m_readRequest && m_readRequest->getState() == aulo::StreamingRequest::finished && m_pendingPrefetch)
    {
        // Read out before closeRequest, after which the request is no longer used here.
        const u64 read = m_readRequest->getSizeRead();
        if (!m_streamingThread->closeRequest(m_readRequest))
            return; // the thread's ring is full: taken over next frame
        m_readRequest = nullptr;
        MusicTrackPrefetch* done = m_pendingPrefetch;
        m_pendingPrefetch = nullptr;
        // Marked loaded before the reference is dropped, because freePrefetch deletes the prefetch
        // when its other holders have already let go.
        done->setLoaded(read);
        freePrefetch(done);
        // If the close cannot be queued, the stream is closed here on the calling thread, so that
        // it is free for the next read.
        m_closeStreamRequest = m_streamingThread->addCloseStreamRequest(&m_readFileStream);
        if (!m_closeStreamRequest)
            m_readFileStream.close();
    }
    // All reads share m_readFileStream, so it must not be reopened while a read or a close is
    // outstanding.
    if (!m_readRequest && !m_closeStreamRequest)
        startNextRead();
}

void MusicTrackPrefetchManager::startNextRead()
{
    // The choice is kept across updates until its resource has loaded, and the reference taken
    // with it keeps it alive meanwhile.
    if (!m_pendingPrefetch)
    {
        for (MusicTrackPrefetch* prefetch : m_prefetchArray)
            if (!prefetch->isLoaded())
            {
                m_pendingPrefetch = prefetch;
                prefetch->incrementRefCount();
                break;
            }
    }
    MusicTrackPrefetch* pending = m_pendingPrefetch;
    if (!pending || !pending->isResourceLoaded())
        return;
    if (!pending->getBlock())
    {
        // Nothing to read into: loaded empty, so providers read the file.
        m_pendingPrefetch = nullptr;
        // Counts as loaded with 0 bytes available, which also stops the search above from picking
        // it again.
        pending->setLoaded(0);
        freePrefetch(pending);
        return;
    }
    // Opened, and sought, by the read itself on the streaming thread.
    m_readFileStream.openInStream(pending->getResource()->getCookedPath());
    // Without a request the prefetch stays pending, and the next update tries again.
    m_readRequest = m_streamingThread->addReadRequest(&m_readFileStream, pending->getStartBytePosition(), pending->getBlockSize(),
                                                     pending->getBlock(), nullptr);
}

} // namespace QAN
