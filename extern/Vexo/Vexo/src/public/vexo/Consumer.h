#pragma once

#include "vexo/Types.h"

namespace vexo
{

class ConsumerImpl;

// Receives a clip's output. The client derives its consumers from this
// class; the base part holds four lock-less queues that recycle the client's
// image and packet buffers between the client thread and the clip's decoder
// thread, and a queue of notices from the decoder thread that
// ProcessCommands turns into calls on the client thread.
class Consumer
{
public:
    Consumer();
    virtual ~Consumer();
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    // Decoder thread: the consumer accepted the bind of that decoder.
    virtual bool IsBound(uintptr_t decoder) const = 0;
    // Client thread: bound to any decoder.
    virtual bool IsBound() const = 0;
    // Decoder thread: false makes the decoder skip sound without decoding it.
    virtual bool SupportsAudio() const = 0;
    virtual void CopyImage(const Image& source, const Image& destination) const = 0;
    // Answers the number of source samples taken.
    virtual int32_t CopyAudioPacket(const AudioPacket& source, AudioPacket& destination) = 0;
    virtual void OnBindConsumer(const ImageDesc& imageDesc, ImageFormat format, const AudioDesc& audioDesc,
                                uintptr_t decoder, const Clock* clock, double clipStart, double clipDuration) = 0;
    virtual void OnUnbindConsumer() = 0;
    virtual void OnSeek() = 0;
    // The value is the one given to the facade's Query for QueryReady; for
    // QueryTitle it carries the address of a copy of the title text (at most
    // 255 bytes), valid during the call only.
    virtual void OnQuery(QuerySubject subject, uintptr_t value) = 0;

    // Decoder thread.
    bool IsEmptyImageQueueEmpty() const;
    Image PopFromEmptyImageQueue();
    bool IsFilledImageQueueFull() const;
    void PushToFilledImageQueue(const Image& image);
    bool IsEmptyAudioPacketQueueEmpty() const;
    AudioPacket PopFromEmptyAudioPacketQueue();
    bool IsFilledAudioPacketQueueFull() const;
    void PushToFilledAudioPacketQueue(const AudioPacket& packet);
    // Each queues one notice; false, with an assertion, when the notice queue
    // is full.
    bool BindConsumer(const ImageDesc& imageDesc, ImageFormat format, const AudioDesc& audioDesc, uintptr_t decoder,
                      const Clock* clock, double clipStart, double clipDuration);
    bool UnbindConsumer();
    bool Seek();
    bool Query(QuerySubject subject, uintptr_t value);
    Profiler::ClientProfiler* GetClientProfiler() const;
    // Decoder thread: how often the client has made room or changed the
    // binding so far, read before the decoder looks for room; and, when it
    // found none (or is not running), that count reported back.
    uint32_t RoomCount() const;
    void ReportAtRest(uint32_t roomCount);

    // Client thread.
    bool IsEmptyImageQueueFull() const;
    void PushToEmptyImageQueue(const Image& image);
    bool IsFilledImageQueueEmpty() const;
    Image PopFromFilledImageQueue();
    bool IsEmptyAudioPacketQueueFull() const;
    void PushToEmptyAudioPacketQueue(const AudioPacket& packet);
    bool IsFilledAudioPacketQueueEmpty() const;
    AudioPacket PopFromFilledAudioPacketQueue();
    // Delivers every queued notice as a virtual call, in order.
    void ProcessCommands();
    // True once the decoder has looked for room after the client's last
    // change and found none: until the client gives it more, it delivers
    // nothing further, so what it delivered so far does not depend on how
    // fast its thread ran.
    bool IsDecoderAtRest() const;
    // Answers the previous profiler.
    Profiler::ClientProfiler* SetClientProfiler(Profiler::ClientProfiler* profiler);

private:
    ConsumerImpl* m_impl = nullptr;
};

namespace Profiler
{
// Begin and End notices around a decoder step, to the consumer's profiler.
class ClientProfilerBlock
{
public:
    ClientProfilerBlock(const Consumer* consumer, ProfilerId id);
    ~ClientProfilerBlock();
    ClientProfilerBlock(const ClientProfilerBlock&) = delete;
    ClientProfilerBlock& operator=(const ClientProfilerBlock&) = delete;

private:
    ProfilerId m_profilerId;
    ClientProfiler* m_profiler = nullptr;
};
} // namespace Profiler

} // namespace vexo
