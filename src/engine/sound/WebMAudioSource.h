#pragma once

// The sound of a playing video on its way to the mix. The decoder thread
// hands over float stereo at the clip's rate; it is resampled here to the
// mixer's 32 kHz, turned into 16-bit frames and kept in a ring that the audio
// callback drains through the "video" PCM source. The ring has one writer (the
// decoder thread) and one reader (the audio callback); the count of playable
// frames is raised on the main thread once the decoder's packet is back, so
// sound never runs ahead of the images it belongs to.

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "AuloEngine/Sounds/PCMStreamSource.h"

#include <atomic>

namespace QAN
{

class PCMSourceInstance;
class PCMSourceManager;

class WebMAudioSource : public aulo::PCMStreamSource
{
public:
    static constexpr u32 CHANNELS = 2;
    static constexpr u32 RING_FRAMES = 128000;

    WebMAudioSource();
    ~WebMAudioSource() override;
    WebMAudioSource(const WebMAudioSource&) = delete;
    WebMAudioSource& operator=(const WebMAudioSource&) = delete;

    // Allocates the ring and attaches to the PCM source named "video" of the
    // given manager (the sound manager's when null), whose voice then plays
    // this source. Without one the video plays silently. False for a rate
    // of 0 or when out of memory.
    bool create(u32 samplingRate, PCMSourceManager* sources = nullptr);
    // Stops and frees the PCM source's voice, then the ring.
    void destroy();
    // Start and stop the PCM source's voice.
    void start();
    void stop();
    void pause();
    void resume();

    // Main thread: the frames the decoder wrote since the last call, per packet.
    void update(const vector<u32>& writtenSizes);

    // Decoder thread: resamples `frameCount` stereo frames to 32 kHz into the
    // ring and answers the 32 kHz frames written. It never writes over frames
    // not yet played: output past the free space is dropped and counted.
    u32 writeAudioData(const f32* const* channels, u32 frameCount);

    // Audio callback.
    u64 pullSourceBuffer(aulo::AudioBuffer& buffer) override;

    // Frames written and announced but not yet played.
    u32 getReadSampleSize() const { return m_readSampleSize.load(std::memory_order_acquire); }
    // Room for new frames, counting those written but not yet announced.
    u32 getFreeSampleSize() const;
    u32 getCapacity() const { return m_circularBufferSampleSize; }
    u32 getWriteSamplePosition() const { return m_writeSamplePosition.load(std::memory_order_relaxed); }
    u32 getReadSamplePosition() const { return m_readSamplePosition; }
    f32 getConversionPitch() const { return m_conversionPitch; }
    bool isPlaying() const { return m_twoBuffersHaveBeenFilled; }
    bool isReadyToPlay() const { return m_readyToPlay; }
    u64 getDroppedFrames() const { return m_droppedFrames.load(std::memory_order_relaxed); }
    PCMSourceInstance* getPCMSourceInstance() const { return m_pcmSourceInstance; }

    // A float sample to 16 bits: truncated, never -32768.
    static s16 toSample(f32 v);

    static const StringID m_videoStringID;

private:
    // False when the frame was dropped for want of room.
    bool emitFrame(f32 left, f32 right);

    PCMSourceInstance* m_pcmSourceInstance = nullptr;
    s16* m_circularBuffer = nullptr;
    u32 m_circularBufferSampleSize = 0;
    u32 m_readSamplePosition = 0;
    std::atomic<u32> m_readSampleSize{0};
    bool m_twoBuffersHaveBeenFilled = false;
    bool m_readyToPlay = false;
    // Written by the decoding thread only; atomic so that another thread may
    // ask where it stands.
    std::atomic<u32> m_writeSamplePosition{0};
    f32 m_conversionPitch = 1.0f;
    // Where the next output frame lies after m_lastSampleValue, in input frames.
    f64 m_pitchInterpolationPosition = 0.0;
    f32 m_lastSampleValue[CHANNELS] = {0.0f, 0.0f};
    bool m_lastSampleEmpty = true;
    // Written by the decoder and not yet announced through update.
    std::atomic<u32> m_unannouncedSampleSize{0};
    std::atomic<u64> m_droppedFrames{0};
};

} // namespace QAN
