/*
 * Connects a decoder and a client through queues. Empty images and audio packets go from the
 * client to the decoder and come back filled, while bind, unbind, seek and query requests wait in
 * a command queue until the client calls ProcessCommands. Each change the client makes to the
 * queues raises a room count, and the decoder reports the count at which it found nothing to do.
 * Comparing the two tells whether it is still at rest.
 */
#include "vexo/Consumer.h"

#include "private/ConsumerImpl.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"

#include <cstring>

namespace vexo
{

const ImageDesc ImageDesc::Invalid = ImageDesc();
const AudioDesc AudioDesc::Invalid = AudioDesc();

// Compares only stride, width and height of the four planes; other fields, if they differ, do not
// make two descriptions unequal.
bool ImageDesc::operator!=(const ImageDesc& other) const
{
    for (int plane = 0; plane < 4; ++plane)
    {
        const ImageBufferDesc& a = m_bufferDesc[plane];
        const ImageBufferDesc& b = other.m_bufferDesc[plane];
        if (a.m_stride != b.m_stride || a.m_width != b.m_width || a.m_height != b.m_height)
            return true;
    }
    return false;
}

// A full queue drops the command and returns false, so the caller has to send it again later.
bool ConsumerImpl::PushCommand(const ConsumerCommand& command)
{
    if (m_cmdQueue.full())
    {
        VEXO_ASSERT_FAILED("m_cmdQueue full!");
        return false;
    }
    m_cmdQueue.push(command);
    return true;
}

Consumer::Consumer() { m_impl = VEXO_NEW(ConsumerImpl, MemoryAllocID::Consumer); }

Consumer::~Consumer() { VEXO_DELETE(m_impl); }

// The decoder's side: it takes empty buffers and hands over filled ones. Pops and pushes are
// passed on without a test, so the matching empty or full query comes first. None of these raise
// the room count.
bool Consumer::IsEmptyImageQueueEmpty() const { return m_impl->m_emptyImageQueue.empty(); }
Image Consumer::PopFromEmptyImageQueue() { return m_impl->m_emptyImageQueue.pop(); }
bool Consumer::IsFilledImageQueueFull() const { return m_impl->m_filledImageQueue.full(); }
void Consumer::PushToFilledImageQueue(const Image& image) { m_impl->m_filledImageQueue.push(image); }
bool Consumer::IsEmptyAudioPacketQueueEmpty() const { return m_impl->m_emptyAudioPacketQueue.empty(); }
AudioPacket Consumer::PopFromEmptyAudioPacketQueue() { return m_impl->m_emptyAudioPacketQueue.pop(); }
bool Consumer::IsFilledAudioPacketQueueFull() const { return m_impl->m_filledAudioPacketQueue.full(); }
void Consumer::PushToFilledAudioPacketQueue(const AudioPacket& packet)
{
    m_impl->m_filledAudioPacketQueue.push(packet);
}

// The client's side: returning an empty buffer or taking a filled one gives the decoder room, so
// both raise the count.
bool Consumer::IsEmptyImageQueueFull() const { return m_impl->m_emptyImageQueue.full(); }
void Consumer::PushToEmptyImageQueue(const Image& image)
{
    m_impl->m_emptyImageQueue.push(image);
    // Raised after the push. The other way round, the decoder could read the new count, still find
    // no image and rest although one is there.
    m_impl->RoomChanged();
}
bool Consumer::IsFilledImageQueueEmpty() const { return m_impl->m_filledImageQueue.empty(); }
Image Consumer::PopFromFilledImageQueue()
{
    const Image image = m_impl->m_filledImageQueue.pop();
    m_impl->RoomChanged();
    return image;
}
bool Consumer::IsEmptyAudioPacketQueueFull() const { return m_impl->m_emptyAudioPacketQueue.full(); }
void Consumer::PushToEmptyAudioPacketQueue(const AudioPacket& packet)
{
    m_impl->m_emptyAudioPacketQueue.push(packet);
    m_impl->RoomChanged();
}
bool Consumer::IsFilledAudioPacketQueueEmpty() const { return m_impl->m_filledAudioPacketQueue.empty(); }
AudioPacket Consumer::PopFromFilledAudioPacketQueue()
{
    const AudioPacket packet = m_impl->m_filledAudioPacketQueue.pop();
    m_impl->RoomChanged();
    return packet;
}

uint32_t Consumer::RoomCount() const { return m_impl->m_roomCount.load(std::memory_order_seq_cst); }

// The caller must read RoomCount before it looks for room and pass that value; a change made in
// between then ends the rest at once. Storing one more keeps the initial 0 from meaning at rest.
void Consumer::ReportAtRest(uint32_t roomCount)
{
    m_impl->m_atRestAfter.store(roomCount + 1, std::memory_order_seq_cst);
}

bool Consumer::IsDecoderAtRest() const
{
    // With a count of 5 the decoder stores 6 and is at rest; the client's next change makes the
    // count 6, and 6 no longer equals 7.
    return m_impl->m_atRestAfter.load(std::memory_order_seq_cst) ==
           m_impl->m_roomCount.load(std::memory_order_seq_cst) + 1;
}

// Only queues the request; OnBindConsumer runs later from ProcessCommands. The clock travels as a
// pointer, so it must still exist then.
bool Consumer::BindConsumer(const ImageDesc& imageDesc, ImageFormat format, const AudioDesc& audioDesc,
                            uintptr_t decoder, const Clock* clock, double clipStart, double clipDuration)
{
    return m_impl->PushCommand(ConsumerImpl::ConsumerCommand(ConsumerImpl::ConsumerCommand::Type_Bind, imageDesc,
                                                             format, audioDesc, decoder, clock, clipStart,
                                                             clipDuration));
}

bool Consumer::UnbindConsumer()
{
    ConsumerImpl::ConsumerCommand command;
    command.m_type = ConsumerImpl::ConsumerCommand::Type_Unbind;
    return m_impl->PushCommand(command);
}

bool Consumer::Seek()
{
    ConsumerImpl::ConsumerCommand command;
    command.m_type = ConsumerImpl::ConsumerCommand::Type_Seek;
    return m_impl->PushCommand(command);
}

// For a title, value is the address of a zero-terminated text, which is copied here; for other
// subjects it is passed on unchanged.
bool Consumer::Query(QuerySubject subject, uintptr_t value)
{
    ConsumerImpl::ConsumerCommand command;
    command.m_type = ConsumerImpl::ConsumerCommand::Type_Query;
    command.m_subject = subject;
    command.m_user = value;
    if (subject == QueryTitle && value != 0)
    {
        // Cut to the buffer, on a whole UTF-8 character.
        const char* text = reinterpret_cast<const char*>(value);
        uint32_t length = 0;
        // Stops at 255 bytes at most, leaving one for the terminator.
        while (length + 1 < ConsumerImpl::ConsumerCommand::TITLE_SIZE && text[length] != '\0')
            ++length;
        // Text remains, so the first byte left out is examined: while it continues a character,
        // the cut moves back. A two-byte character at 254 and 255 is dropped whole, leaving length
        // 254.
        if (text[length] != '\0')
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u)
                --length;
        std::memcpy(command.m_title, text, length);
        command.m_title[length] = '\0';
        command.m_hasTitle = true;
    }
    return m_impl->PushCommand(command);
}

Profiler::ClientProfiler* Consumer::GetClientProfiler() const { return m_impl->m_profiler; }

// Hands back the previous profiler without deleting it, so the caller can restore or release it.
Profiler::ClientProfiler* Consumer::SetClientProfiler(Profiler::ClientProfiler* profiler)
{
    Profiler::ClientProfiler* previous = m_impl->m_profiler;
    m_impl->m_profiler = profiler;
    return previous;
}

// Runs the waiting commands in the order they were queued, through the On... handlers.
void Consumer::ProcessCommands()
{
    using Command = ConsumerImpl::ConsumerCommand;
    while (!m_impl->m_cmdQueue.empty())
    {
        const Command command = m_impl->m_cmdQueue.pop();
        switch (command.m_type)
        {
        case Command::Type_Bind:
            OnBindConsumer(command.m_imageDesc, command.m_format, command.m_audioDesc, command.m_decoder,
                           command.m_clock, command.m_clipStart, command.m_clipDuration);
            break;
        case Command::Type_Unbind:
            OnUnbindConsumer();
            break;
        case Command::Type_Seek:
            OnSeek();
            break;
        case Command::Type_Query:
            // The title pointer refers to the local copy of the command, so a handler that needs
            // the text later must copy it.
            OnQuery(command.m_subject,
                    command.m_hasTitle ? reinterpret_cast<uintptr_t>(command.m_title) : command.m_user);
            break;
        default:
            VEXO_ASSERT_FAILED("Unknown command! Code needs update!");
            break;
        }
        // A bind, an unbinding or a seek changes what the decoder may do.
        m_impl->RoomChanged();
    }
}

namespace Profiler
{
ClientProfilerBlock::ClientProfilerBlock(const Consumer* consumer, ProfilerId id)
    : m_profilerId(id)
{
    VEXO_ASSERT(consumer != nullptr, "null param _consumer not allowed");
    // Remembered for the block's lifetime, so End reaches the same profiler as Begin even if
    // another is set meanwhile.
    m_profiler = consumer ? consumer->GetClientProfiler() : nullptr;
    if (m_profiler)
        m_profiler->Begin(m_profilerId);
}

ClientProfilerBlock::~ClientProfilerBlock()
{
    if (m_profiler)
        m_profiler->End(m_profilerId);
}
} // namespace Profiler

} // namespace vexo
