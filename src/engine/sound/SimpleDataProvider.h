#pragma once

// The engine's provider of one streamed DSP-ADPCM sound file: the file's
// non-data part is read once, its sample data streams through the
// read-ahead streamer on the sound adapter's streaming thread.

#include "AuloEngine/Data/AsyncReadStreamer.h"
#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/SeekableStream.h"
#include "AuloEngine/Data/WaveData.h"
#include "AuloEngine/Sounds/AdpcmSoundStreamDataProvider.h"
#include "core/Types.h"
#include "engine/sound/ReadFileStream.h"

namespace aulo
{
class StreamingThread;
}

namespace QAN
{

class Path;
class StreamedSoundResource;

class SimpleDataProvider : public aulo::AdpcmSoundStreamDataProvider
{
public:
    SimpleDataProvider();
    // Waits for the streamer's requests in flight (see AsyncReadStreamer).
    ~SimpleDataProvider() override;

    // A streamed file: header bit 0 set, an ADPCM "fmt " of one or two
    // channels, "dspL" (and "dspR"), and its sample data in "datL" (mono) or
    // "datS" (stereo, frames interleaved) inside the file. The first
    // `prefetchBytes` of the data are read at once. False, with nothing
    // kept, for any other file.
    bool open(const Path& path, aulo::StreamingThread* thread, u64 prefetchBytes);
    // A loaded streamed resource: its header and prefetch are already in
    // memory, so the file itself opens on the streaming thread at the first
    // read. False, with nothing kept, when the resource has no wave data or
    // is no stream this provider can feed.
    bool init(const StreamedSoundResource* sound, bool looping, aulo::StreamingThread* thread);
    const StreamedSoundResource* getSound() const { return m_soundStreamed; }
    // Closes the stream on the streaming thread and waits for it.
    void close();
    bool isOpen() const { return m_open; }
    // Still reading a stream: a new one may start only after reinit.
    bool isAttached() const { return m_open; }

    // Asks the streaming thread to cancel the read in flight and close the
    // stream, without waiting.
    void discard();
    // Nothing of the last stream is left on the streaming thread.
    bool canReinit() const;
    // Forgets the stream and its sound, so init may start another; waits
    // for the streaming thread unless canReinit already holds. The buffers
    // stay for the next stream.
    void reinit();

    // A play waits for the reset of the stream before it; init clears it.
    void setWaitingToPlay() { m_waitingToPlay = 1; }
    bool isWaitingToPlay() const { return m_waitingToPlay != 0; }

    // Registers the voice that pauses while a read is late.
    void setSoundToPauseIfStreamIsSlow(aulo::AsyncReadStreamer::SoundToPauseIfStreamIsSlow* sound)
    {
        m_streamer.setSoundToPauseIfStreamIsSlow(sound);
    }
    const aulo::BinWaveData& getWaveData() const { return m_header; }
    const aulo::AsyncReadStreamer& getStreamer() const { return m_streamer; }

    void update(bool force) override;
    u64 pullData(void* buffer, u64 bytes) override;
    u64 getRemainingByteSize() const override;
    u64 getEntireByteSize() const override { return m_dataSize; }
    u64 getEntireSampleSize() const override { return m_sampleCount; }
    u64 getCurrentSamplePosition() const override;
    uPtr getClientData() const override { return 0; }
    bool isReadyToStart() const override { return m_open && m_streamer.isReadyToStart(); }
    // A looping sound reads itself again from its start.
    void prefetchNextStream() override;
    void setNextStreamNow() override;
    const aulo::DSPADPCM* getDspadpcm(u32 channel) const override;

private:
    bool openInternal(const Path& path, aulo::StreamingThread* thread, u64 prefetchBytes);
    bool initInternal(const StreamedSoundResource* sound, aulo::StreamingThread* thread);
    // The channel headers of `wave`; false when one is missing or damaged.
    bool readChannelHeaders(const aulo::BinWaveData& wave, u32 channels);

    const StreamedSoundResource* m_soundStreamed = nullptr;
    int m_isLooping = 0;
    int m_waitingToPlay = 0;

    ReadFileStream m_file;
    aulo::SeekableStreamPart m_data;
    aulo::BinWaveData m_header;
    aulo::MemoryBlock m_prefetch;
    aulo::DSPADPCM m_dsp[2] = {};
    u64 m_dataSize = 0;
    u64 m_sampleCount = 0;
    bool m_open = false;
    // Last, so it goes first: it may still have to close the stream above.
    aulo::AsyncReadStreamer m_streamer;
};

} // namespace QAN
