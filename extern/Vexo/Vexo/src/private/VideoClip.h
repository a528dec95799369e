#pragma once

#include "private/decoder/DecoderCommand.h"
#include "private/system/Memory.h"

namespace vexo
{

class Decoder;
class Factory;

using DecoderCommandList = Vector<DecoderCommand, MemoryAllocID::DecoderCommands>;

// Watches streamed input while it plays: pauses the clip when too little is
// buffered ahead of the decoder and resumes it once enough is and the rest of
// the download will arrive in time.
class VideoClipStreamingControl
{
public:
    enum State
    {
        Watching = 0,
        PausedBecauseStarving = 1,
        Off = 2,
    };

    VideoClipStreamingControl(const VideoClipId& clipId, Clock* clock, InStream* inStream, Decoder* decoder,
                              const CodecConfig* codecConfig);
    void Update(DecoderCommandList& commands);
    State GetState() const { return m_state; }

    // Bytes buffered ahead: remaining − to stream, 0 when more is still to
    // arrive than is left to read.
    static uint64_t Buffered(int64_t remaining, long long toStream);
    // Starving by the state's threshold: two lines to pause, three lines and
    // a download that ends in time to resume.
    static bool EstimateStarving(State state, uint64_t buffered, uint64_t toStream, uint64_t remaining,
                                 uint64_t streamBitRate, uint64_t videoBitRate, uint64_t bufferSize);

private:
    const char* Title() const;

    VideoClipId m_clipId;
    Clock* m_clock = nullptr;
    InStream* m_inStream = nullptr;
    Decoder* m_decoder = nullptr;
    const CodecConfig* m_codecConfig = nullptr;
    State m_state = Watching;
    bool m_videoStartup = true;
};

// One playing clip: its clock, input, decoder and the commands its clock
// time asks for each frame.
class VideoClip
{
public:
    static uint32_t s_currentSeed;
    static constexpr double NeverComputed = -1000.0;

    VideoClip(const VideoClipOptions& options, const CodecConfig& codecConfig, const Factory& factory);
    ~VideoClip();
    VideoClip(const VideoClip&) = delete;
    VideoClip& operator=(const VideoClip&) = delete;

    VideoClipId GetId() const;
    bool IsOpen() const;
    VideoClipError GetError() const;
    Decoder* GetDecoder() const { return m_decoder; }
    const CodecConfig& GetCodecConfig() const { return m_codecConfig; }
    bool IsStreamingStarving() const { return m_streamingControl.GetState() == VideoClipStreamingControl::PausedBecauseStarving; }
    void SetConsumer(Consumer* consumer) { m_consumer = consumer; }
    void PrepareDestruction();
    void ComputeCommands(DecoderCommandList& commands);

private:
    bool OpenCondition(double time, double prefetch) const;
    bool EndCondition(double time) const;

    Clock* m_clock = nullptr;
    InStream* m_inStream = nullptr;
    CodecConfig m_codecConfig;
    Decoder* m_decoder = nullptr;
    Consumer* m_consumer = nullptr;
    uint32_t m_seed = 0;
    ClipOptions m_options;
    double m_lastComputeTime = NeverComputed;
    VideoClipStreamingControl m_streamingControl;
};

} // namespace vexo
