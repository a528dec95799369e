#pragma once

// Feeds a music segment's streamed voice with the track file's data from the
// segment's start on: first from a shared prefetch of that start when one is
// loaded, then from the read-ahead streamer, which reads on the audio
// engine's streaming thread. The file is never held whole in memory.
//
// Everything here runs on the main thread: the voice pulls when its owner
// updates it each frame.

#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/SeekableStream.h"
#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/AdpcmSoundStreamDataProvider.h"
#include "core/Types.h"
#include "engine/sound/ReadFileStream.h"

namespace aulo
{
class BinWaveData;
class StreamSoundNative;
class StreamingThread;
} // namespace aulo

namespace QAN
{

class MusicTrackData;
class MusicTrackPrefetch;
class MusicTrackPrefetchManager;
class MusicTrackResource;

class MusicTrackDataProvider : public aulo::AdpcmSoundStreamDataProvider
{
public:
    // Allocates the read-ahead buffers for a DSP-ADPCM stream of that many channels.
    explicit MusicTrackDataProvider(u32 nbChannels);
    // Waits for the streamer's requests in flight.
    ~MusicTrackDataProvider() override;

    // Streams `track` (a loaded stereo "datS" file with its "dspL" and
    // "dspR") from the frame holding the 48 kHz sample `startSample48kHz`,
    // clamped to the data's end; the prefetch manager, when given, may hold
    // that start already. False, with nothing kept, for a file this cannot
    // stream.
    bool init(const MusicTrackResource* track, aulo::StreamSoundNative* sound, u64 startSample48kHz, const MusicTrackData* data,
              MusicTrackPrefetchManager* prefetches, aulo::StreamingThread* thread);
    // Closes the stream and gives the prefetch back.
    void discard();
    bool canReinit() const;
    // Back to the state before init once canReinit allows it.
    void reinit();
    bool isInitialized() const { return m_initialized; }

    void setSoundToPauseIfStreamIsSlow(aulo::AsyncReadStreamer::SoundToPauseIfStreamIsSlow* sound)
    {
        m_asyncStream.setSoundToPauseIfStreamIsSlow(sound);
    }

    void update(bool launchReads) override;
    u64 pullData(void* buffer, u64 bytes) override;
    u64 getRemainingByteSize() const override;
    u64 getEntireByteSize() const override { return m_dataChunkSize; }
    u64 getEntireSampleSize() const override { return m_sampleSize; }
    u64 getCurrentSamplePosition() const override;
    uPtr getClientData() const override { return 0; }
    bool isReadyToStart() const override;
    // Data-chunk byte position of the frame holding a 48 kHz sample.
    u64 getByteBlockPosition(u64 sample48kHz) const override;
    // A segment plays one stretch of the file: no source follows it.
    void prefetchNextStream() override {}
    void setNextStreamNow() override {}
    const aulo::DSPADPCM* getDspadpcm(u32 channel) const override;

    // Byte position in the data chunk of the next byte pulled.
    u64 getCurrentPos() const;
    u64 getStartBytePosition() const { return m_startBytePosition; }
    const MusicTrackPrefetch* getPrefetch() const { return m_prefetch; }
    const aulo::AsyncReadStreamer& getStreamer() const { return m_asyncStream; }

private:
    bool initInternal(const MusicTrackResource* track, const MusicTrackData* data, MusicTrackPrefetchManager* prefetches,
                      aulo::StreamingThread* thread);
    void dropPrefetch();

    ReadFileStream m_fileStream;
    aulo::SeekableStreamPart m_partStream;
    aulo::StreamSoundNative* m_sound = nullptr;
    u64 m_sampleSize = 0;
    u64 m_startSamplePosition = 0;
    const MusicTrackResource* m_track = nullptr;
    const aulo::BinWaveData* m_binWaveData = nullptr;
    aulo::DSPADPCM m_dspadpcm[2] = {};
    u64 m_startBytePosition = 0;
    u64 m_offsetInPrefetch = 0;
    MusicTrackPrefetch* m_prefetch = nullptr;
    MusicTrackPrefetchManager* m_prefetchManager = nullptr;
    u64 m_dataChunkSize = 0;
    u32 m_samplingRate = 0;
    bool m_seeked = false;
    bool m_initialized = false;
    // Last, so it goes first: it may still have to close the stream above.
    aulo::AsyncReadStreamer m_asyncStream;
};

} // namespace QAN
