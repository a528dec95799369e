#pragma once

// The first stream buffer of a music track from a given start beat, read
// ahead of time so that a segment starting there plays without waiting for
// the disc (song previews in the menus, transitions between game modes).
// Prefetches are shared: whoever asks for or finds one holds a counted
// reference, and the block goes with the last one.

#include "AuloEngine/Data/MemoryBlock.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/ReadFileStream.h"

namespace aulo
{
class StreamingRequest;
class StreamingThread;
} // namespace aulo

namespace QAN
{

class MusicTrackData;
class MusicTrackResource;

class MusicTrackPrefetch
{
public:
    // Requests the track's resource and allocates one stereo stream buffer.
    MusicTrackPrefetch(const MusicTrackData* data, f32 startBeat);
    // Unloads and releases the resource; frees the block.
    ~MusicTrackPrefetch();
    MusicTrackPrefetch(const MusicTrackPrefetch&) = delete;
    MusicTrackPrefetch& operator=(const MusicTrackPrefetch&) = delete;

    bool isResourceLoaded() const;
    // Null until the resource is loaded.
    const MusicTrackResource* getResource() const;
    // Where the block starts in the file (data offset included); valid once
    // the resource is loaded.
    u64 getStartBytePosition() const;
    void incrementRefCount() { ++m_refCount; }
    void decrementRefCount()
    {
        if (m_refCount)
            --m_refCount;
    }
    u32 getRefCount() const { return m_refCount; }

    bool isLoaded() const { return m_isLoaded != 0; }
    void setLoaded(u64 availableSize);
    u64 getAvailableSize() const { return m_availableSize; }
    const u8* getBlock() const { return m_prefetch.getBuffer(); }
    u8* getBlock() { return m_prefetch.getBuffer(); }
    u64 getBlockSize() const { return m_prefetch.getSize(); }
    const MusicTrackData* getData() const { return m_musicTrackData; }
    f32 getStartBeat() const { return m_startBeatPosition; }

    // The byte offset, inside the track's data chunk, of the ADPCM frame that
    // holds the 48 kHz sample `start48kHz` (clamped to 0 before the file).
    static u64 dataBytePositionOf(const MusicTrackResource& track, s64 start48kHz);
    // The stream-buffer size of a DSP-ADPCM stream of `channels` channels
    // (what the audio engine's streams use, 0 without the engine).
    static u64 streamBufferSize(u32 channels);

private:
    ResourceID m_musicTrackResourceID;
    const MusicTrackData* m_musicTrackData;
    f32 m_startBeatPosition;
    aulo::MemoryBlock m_prefetch;
    int m_isLoaded = 0;
    u32 m_refCount = 0;
    u64 m_availableSize = 0;
};

// Reads the prefetches one after another through one file stream on the
// audio engine's streaming thread. Main thread only.
class MusicTrackPrefetchManager
{
public:
    MusicTrackPrefetchManager() = default;
    // Waits for a read still in flight, then deletes every prefetch.
    ~MusicTrackPrefetchManager();
    MusicTrackPrefetchManager(const MusicTrackPrefetchManager&) = delete;
    MusicTrackPrefetchManager& operator=(const MusicTrackPrefetchManager&) = delete;

    // The streaming thread the reads go to (the sound adapter's when null).
    void init(aulo::StreamingThread* thread = nullptr);
    void update();

    // A counted reference for the caller: the prefetch of that data and
    // beat, shared when one exists.
    MusicTrackPrefetch* requestPrefetch(const MusicTrackData* data, f32 startBeat);
    // Drops one reference; the last one deletes the prefetch.
    void freePrefetch(MusicTrackPrefetch* prefetch);
    // A counted reference to the first prefetch of `data` starting at
    // `absoluteBytePosition` in the file, or null.
    MusicTrackPrefetch* getPrefetch(const MusicTrackData* data, u64 absoluteBytePosition);

    u32 getPrefetchCount() const { return m_prefetchArray.size(); }
    const MusicTrackPrefetch* getPending() const { return m_pendingPrefetch; }
    bool isBusy() const { return m_readRequest || m_closeStreamRequest; }

private:
    void startNextRead();

    vector<MusicTrackPrefetch*> m_prefetchArray;
    ReadFileStream m_readFileStream;
    aulo::StreamingThread* m_streamingThread = nullptr;
    aulo::StreamingRequest* m_readRequest = nullptr;
    aulo::StreamingRequest* m_closeStreamRequest = nullptr;
    MusicTrackPrefetch* m_pendingPrefetch = nullptr;
};

} // namespace QAN
