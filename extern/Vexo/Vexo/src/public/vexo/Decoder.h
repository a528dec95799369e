#pragma once

#include "vexo/Types.h"

#include <atomic>
#include <new>

namespace vexo
{

class Consumer;

// A clip's decoder. Its operations run on the clip's decoder thread; the
// client thread reads only the state, the error, the last read position, the
// declared bit rate and the title, all published through atomics.
class Decoder
{
public:
    enum State
    {
        State_Closed = 0,
        State_Open = 1,
        State_Running = 2,
        State_FatalError = 3,
    };

    struct Infos
    {
        struct Video
        {
            int32_t m_width = 0;
            int32_t m_height = 0;
            int32_t m_frameNb = 0;
            double m_frameRate = 0.0;
        } m_video;
        struct Audio
        {
            double m_frequency = 0.0;
            int32_t m_channelNb = 0;
        } m_audio;
        const char* m_title = nullptr;
        uint32_t m_bitRate = 0;
    };

    Decoder(Clock* clock, InStream* inStream, double clipStart, double clipDuration);
    virtual ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    virtual void Open() = 0;
    virtual void Seek(double time) = 0;
    virtual void Resume() = 0;
    virtual void Pause() = 0;
    virtual void Close() = 0;
    virtual void SetEnd(double time) = 0;
    virtual void BindConsumer(Consumer* consumer) = 0;
    virtual void UnbindConsumer() = 0;
    virtual void Query(QuerySubject subject, uintptr_t value) = 0;
    virtual bool CanDecodeNextFrame() const = 0;
    // The bound consumer's room count (0 without one), read before looking
    // for room, and the report that none was found after it.
    virtual uint32_t ConsumerRoomCount() const { return 0; }
    virtual void ReportAtRest(uint32_t /*roomCount*/) {}
    virtual void Decode() = 0;
    virtual void Update() = 0;
    virtual int64_t GetLastReadPosition() const = 0;
    virtual double GetPrefetchTime() const = 0;
    virtual double GetSeekTreshold() const = 0;

    State GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsOpen() const { return GetState() != State_Closed; }
    VideoClipError GetError() const { return m_error.load(std::memory_order_acquire); }
    // The file's declared bit rate and title, as published by SetInfos.
    uint32_t GetBitRate() const { return m_publishedBitRate.load(std::memory_order_acquire); }
    const char* GetTitle() const { return m_publishedTitle.load(std::memory_order_acquire); }
    // The identity consumers are bound with.
    uintptr_t GetIdentity() const { return reinterpret_cast<uintptr_t>(this); }

    // time × rate truncated, then clamped to [0, frames − 1] (lower bound
    // first, so with no frames known the answer is −1).
    int32_t TimeToFrame(double time) const;
    double FrameToTime(int32_t frame) const;
    int32_t GetCurrentFrame() const;
    // Closes, then records the failure.
    void OnFatalError(VideoClipError error);

protected:
    void SetState(State state) { m_state.store(state, std::memory_order_release); }
    void SetError(VideoClipError error) { m_error.store(error, std::memory_order_release); }
    // Decoder thread: stores what the file says and publishes what the
    // client thread reads of it.
    void SetInfos(const Infos& infos);

    Clock* m_clock = nullptr;
    InStream* m_inStream = nullptr;
    double m_clipStart = 0.0;
    double m_clipDuration = 0.0;
    Infos m_infos;
    int32_t m_lastDecodedFrame = 0;

private:
    std::atomic<State> m_state{State_Closed};
    std::atomic<VideoClipError> m_error{VideoClipError_None};
    std::atomic<uint32_t> m_publishedBitRate{0};
    std::atomic<const char*> m_publishedTitle{nullptr};
};

// Where decoders come from. The library makes WebM decoders; a client (a
// test, or a later codec) may install its own maker. A maker allocates its
// decoder with CreateDecoderObject, so the clip can release it.
using DecoderMakeFunction = Decoder* (*)(const ClipOptions& clipOptions, const CodecConfig& codecConfig,
                                        Clock* clock, InStream* inStream, void* context);
void SetDecoderMaker(DecoderMakeFunction make, void* context);

// Memory charged to the Decoder category; null when the client had none.
void* AllocateDecoderMemory(size_t size, size_t alignment);

template <class T, class... Args>
T* CreateDecoderObject(Args&&... args)
{
    void* memory = AllocateDecoderMemory(sizeof(T), alignof(T));
    return memory ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

} // namespace vexo
