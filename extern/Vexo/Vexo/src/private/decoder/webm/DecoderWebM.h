#pragma once

// The WebM decoder: one VP8 video track and an optional Vorbis audio track,
// decoded one frame a step on the clip's decoder thread at the pace of the
// clip's clock, into the bound consumer's queues.

#include "private/decoder/webm/Decoder_WebM_Codec_VP8.h"
#include "private/decoder/webm/Decoder_WebM_Codec_Vorbis.h"
#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "private/system/Memory.h"
#include "vexo/Decoder.h"

#include <atomic>

namespace vexo
{

class DecoderWebM final : public Decoder
{
public:
    // Frames the decoder may fall behind the clock before it jumps ahead to
    // a key frame (files with cues only).
    static constexpr long CatchUpStep = 5;

    DecoderWebM(Clock* clock, InStream* inStream, double clipStart, double clipDuration, const CodecConfig* config);
    ~DecoderWebM() override;

    void Open() override;
    void Seek(double time) override;
    void Resume() override;
    void Pause() override;
    void Close() override;
    void SetEnd(double time) override;
    void BindConsumer(Consumer* consumer) override;
    void UnbindConsumer() override;
    void Query(QuerySubject subject, uintptr_t value) override;
    bool CanDecodeNextFrame() const override;
    uint32_t ConsumerRoomCount() const override;
    void ReportAtRest(uint32_t roomCount) override;
    void Decode() override;
    void Update() override;
    int64_t GetLastReadPosition() const override { return m_lastReadPosition.load(std::memory_order_acquire); }
    double GetPrefetchTime() const override { return m_prefetchTime; }
    double GetSeekTreshold() const override { return m_seekTreshold; }

    // Decoder thread: what the decoder holds, for its owner's inspection.
    long GetPauseCount() const { return m_pauseCount; }
    long GetEndFrame() const { return m_endFrame; }
    double GetClipStart() const { return m_clipStart; }
    double GetClipDuration() const { return m_clipDuration; }
    const Infos& GetInfos() const { return m_infos; }
    int32_t GetLastDecodedFrame() const { return m_lastDecodedFrame; }
    const Decoder_WebM_Parser& GetParser() const { return m_parser; }

private:
    bool InitParser();
    bool RetrieveVideoInfo();
    void GetImageDesc(ImageDesc& desc) const;
    void GetAudioDesc(AudioDesc& desc) const;
    void BindCurrentConsumer();
    bool CanDecodeNextVideoFrame() const;
    bool CanDecodeNextAudioFrame() const;
    void AdvanceParser();
    bool DecodeVideoFrame(double time);
    bool DoCatchUp(long step);
    bool DoVideoDecode(double time, long frame, bool keep);
    bool DecodeAudioFrame(double time, bool keep);
    void CopyFrameToImage(double time);
    void CopyFrameToAudioPacket(double time);
    // The stream's name for reports; never null.
    const char* StreamName() const;
    void PublishReadPosition();

    Decoder_WebM_Codec_VP8 m_codecVideo;
    Decoder_WebM_Codec_Vorbis m_codecAudio;
    Decoder_WebM_Parser m_parser;
    Consumer* m_consumer = nullptr;
    bool m_consumerBound = false;
    double m_prefetchTime = 2.0;
    double m_seekTreshold = 2.0;
    long m_endFrame = -1;
    long m_pauseCount = 1;
    const CodecConfig* m_config = nullptr;

    // A frame the codec refused: its bytes will not decode on a retry, so
    // the step moves past it.
    bool m_frameRejected = false;
    // A picture came out of the codec since the clip was opened.
    bool m_decodedAnyPicture = false;
    // The title outlives the parser that read it: the client thread may read
    // it at any time.
    Vector<char, MemoryAllocID::Decoder> m_title;
    std::atomic<int64_t> m_lastReadPosition{0};
};

} // namespace vexo
