#pragma once

#include "vexo/LLQueue.h"
#include "vexo/Types.h"

#include <atomic>

namespace vexo
{

class ConsumerImpl
{
public:
    struct ConsumerCommand
    {
        enum Type
        {
            Type_Bind = 0,
            Type_Unbind = 1,
            Type_Seek = 2,
            Type_Query = 3,
            Type_Invalid = 4,
            Type_Count = 4,
        };

        ConsumerCommand() = default;
        ConsumerCommand(Type type, const ImageDesc& imageDesc, ImageFormat format, const AudioDesc& audioDesc,
                        uintptr_t decoder, const Clock* clock, double clipStart, double clipDuration)
            : m_type(type)
            , m_imageDesc(imageDesc)
            , m_format(format)
            , m_audioDesc(audioDesc)
            , m_decoder(decoder)
            , m_clock(clock)
            , m_clipStart(clipStart)
            , m_clipDuration(clipDuration)
        {
        }

        Type m_type = Type_Invalid;
        ImageDesc m_imageDesc;
        ImageFormat m_format = ImageFormat_Invalid;
        AudioDesc m_audioDesc;
        uintptr_t m_decoder = 0;
        const Clock* m_clock = nullptr;
        double m_clipStart = 0.0;
        double m_clipDuration = 0.0;
        QuerySubject m_subject = QueryInvalid;
        uintptr_t m_user = 0;
        // A title travels as a copy: the text it was given belongs to the
        // decoder, which may be gone by the time the client reads it.
        static constexpr uint32_t TITLE_SIZE = 256;
        char m_title[TITLE_SIZE] = {};
        bool m_hasTitle = false;
    };

    bool PushCommand(const ConsumerCommand& command);

    LLQueue<Image, 64> m_emptyImageQueue;
    LLQueue<Image, 64> m_filledImageQueue;
    LLQueue<AudioPacket, 64> m_emptyAudioPacketQueue;
    LLQueue<AudioPacket, 64> m_filledAudioPacketQueue;
    LLQueue<ConsumerCommand, 8> m_cmdQueue;
    Profiler::ClientProfiler* m_profiler = nullptr;
    // Raised by the client after each change of room; the decoder stores
    // one more than the count it saw when it found no room.
    std::atomic<uint32_t> m_roomCount{0};
    std::atomic<uint32_t> m_atRestAfter{0};

    void RoomChanged() { m_roomCount.fetch_add(1, std::memory_order_seq_cst); }
};

} // namespace vexo
