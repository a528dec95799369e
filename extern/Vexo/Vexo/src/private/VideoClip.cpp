/*
 * Turns a clip's clock time into decoder commands, and pauses or resumes the clip as its streamed
 * input runs short or recovers. ComputeCommands compares the clock time of its previous call with
 * the current one and adds open or close commands when a condition turns true, then lets the
 * streaming control append its own. Nothing is executed here: the caller passes the list on. The
 * clip owns its clock, stream and decoder, which the streaming control only borrows.
 */
#include "private/VideoClip.h"

#include "private/Factory.h"
#include "private/system/Error.h"
#include "vexo/Decoder.h"
#include "vexo/InStream.h"

namespace vexo
{

uint32_t VideoClip::s_currentSeed = 0;

VideoClipStreamingControl::VideoClipStreamingControl(const VideoClipId& clipId, Clock* clock, InStream* inStream,
                                                     Decoder* decoder, const CodecConfig* codecConfig)
    : m_clipId(clipId)
    , m_clock(clock)
    , m_inStream(inStream)
    , m_decoder(decoder)
    , m_codecConfig(codecConfig)
{
}

// Negative inputs count as 0, and the subtraction runs only when it cannot wrap. With 1000 bytes
// left to read and 300 still to arrive, 700 are buffered.
uint64_t VideoClipStreamingControl::Buffered(int64_t remaining, long long toStream)
{
    const uint64_t have = remaining > 0 ? static_cast<uint64_t>(remaining) : 0;
    const uint64_t owed = toStream > 0 ? static_cast<uint64_t>(toStream) : 0;
    return have > owed ? have - owed : 0;
}

// The gap between the two thresholds keeps the clip from flipping between pause and resume: with a
// bufferSize of 100 it pauses below 200 bytes and needs more than 300 to resume. The products
// compare download time with play time without a division, so a stream bit rate of 0 simply keeps
// a paused clip paused.
bool VideoClipStreamingControl::EstimateStarving(State state, uint64_t buffered, uint64_t toStream,
                                                 uint64_t remaining, uint64_t streamBitRate, uint64_t videoBitRate,
                                                 uint64_t bufferSize)
{
    if (state == PausedBecauseStarving)
        return !(buffered > 3 * bufferSize && toStream * videoBitRate < remaining * streamBitRate);
    return buffered < 2 * bufferSize;
}

const char* VideoClipStreamingControl::Title() const
{
    // A file without a title is named by its stream, or not at all.
    if (const char* title = m_decoder ? m_decoder->GetTitle() : nullptr)
        return title;
    if (const char* name = m_inStream ? m_inStream->GetName() : nullptr)
        return name;
    return "";
}

void VideoClipStreamingControl::Update(DecoderCommandList& commands)
{
    if (m_state == Off || !m_inStream || !m_decoder || !m_inStream->IsOpened())
        return;
    const double now = m_clock ? m_clock->GetTime() : 0.0;
    if (!m_inStream->IsStreaming())
    {
        // A pause made by this control has to be undone here, because Off is final and no later
        // Update would send the Resume.
        if (m_state == PausedBecauseStarving)
        {
            commands.PushBack(DecoderCommand(DecoderCommand::Resume, m_clipId, now, 0.0));
            VEXO_REPORT_MESSAGE("[VEXO] Video clip (%s) resumed from pause caused by starving input data (streaming)",
                                Title());
        }
        VEXO_REPORT_MESSAGE("[VEXO] Video clip (%s) streaming control switched to disabled (not streaming anymore)",
                            Title());
        m_state = Off;
        return;
    }
    if (m_decoder->GetState() == Decoder::State_Closed)
        return;

    // Until this control has resumed the clip once, the read position counts as 0, so buffered is
    // all that has arrived: a size of 1000 with 400 to stream gives 600.
    const int64_t lastRead = m_videoStartup ? 0 : m_decoder->GetLastReadPosition();
    const long long size = m_inStream->GetSize();
    const int64_t remaining = size > lastRead ? size - lastRead : 0;
    const long long toStream = m_inStream->GetSizeOfDataToStream();
    const uint64_t buffered = Buffered(remaining, toStream);
    // With a bufferSize of 0 the clip is not paused, as no unsigned count is below 0.
    const uint64_t bufferSize = m_codecConfig ? m_codecConfig->m_loadBuffering.m_bufferSize : 0;
    const bool starving = EstimateStarving(m_state, buffered, toStream > 0 ? static_cast<uint64_t>(toStream) : 0,
                                           static_cast<uint64_t>(remaining), m_inStream->GetBitRate(),
                                           m_decoder->GetBitRate(), bufferSize);
    // Commands go out only when the state changes, so a long shortage yields one Pause and not one
    // per frame.
    if (starving && m_state != PausedBecauseStarving)
    {
        commands.PushBack(DecoderCommand(DecoderCommand::Pause, m_clipId, now, 0.0));
        m_state = PausedBecauseStarving;
        VEXO_REPORT_MESSAGE("[VEXO] Video clip (%s) will be paused because of starving input data (streaming)",
                            Title());
    }
    else if (!starving && m_state == PausedBecauseStarving)
    {
        commands.PushBack(DecoderCommand(DecoderCommand::Resume, m_clipId, now, 0.0));
        m_state = Watching;
        m_videoStartup = false;
        VEXO_REPORT_MESSAGE("[VEXO] Video clip (%s) resumed from pause caused by starving input data (streaming)",
                            Title());
    }
}

// Members are initialised in the order the class declares them, so the clock, stream and codec
// configuration must stay declared before the decoder, and all four before the streaming control.
// The seed sets this clip's id apart from that of an earlier clip at the same address.
VideoClip::VideoClip(const VideoClipOptions& options, const CodecConfig& codecConfig, const Factory& factory)
    : m_clock(options.m_factoryOptions.m_clockCreator.CreateClock())
    , m_inStream(options.m_factoryOptions.m_inStreamCreator.Create())
    , m_codecConfig(codecConfig)
    , m_decoder(factory.CreateDecoder(options.m_clipOptions, m_codecConfig, m_clock, m_inStream))
    , m_seed(s_currentSeed++)
    , m_options(options.m_clipOptions)
    , m_streamingControl(VideoClipId{reinterpret_cast<uintptr_t>(this), m_seed}, m_clock, m_inStream, m_decoder,
                         &m_codecConfig)
{
}

VideoClip::~VideoClip()
{
    m_consumer = nullptr;
    if (m_decoder)
    {
        // The decoder holds pointers to the stream and the clock, so it goes before them. Its
        // memory is returned to MemoryInterface, so a decoder from an installed maker must be
        // allocated there too.
        m_decoder->~Decoder();
        MemoryInterface::Free(m_decoder, __FILE__, __LINE__);
    }
    if (m_inStream)
        m_inStream->Destroy();
    if (m_clock)
        m_clock->Destroy();
}

VideoClipId VideoClip::GetId() const { return VideoClipId{reinterpret_cast<uintptr_t>(this), m_seed}; }

bool VideoClip::IsOpen() const { return m_decoder && m_decoder->IsOpen(); }

VideoClipError VideoClip::GetError() const
{
    return m_decoder ? m_decoder->GetError() : VideoClipError_OpenFailed;
}

void VideoClip::PrepareDestruction()
{
    if (m_inStream)
        m_inStream->RequestEnd();
}

// With ClipFlag_DeferOpen, a start of 10 and a prefetch of 2, this holds from time 8 on; without
// the flag it always holds.
bool VideoClip::OpenCondition(double time, double prefetch) const
{
    return (m_options.m_flags & ClipFlag_DeferOpen) == 0 || time >= m_options.m_clipStart - prefetch;
}

// A duration of 0 or less means that the clip has no end time.
bool VideoClip::EndCondition(double time) const
{
    return m_options.m_clipDuration > 0.0 && time >= m_options.m_clipStart + m_options.m_clipDuration;
}

void VideoClip::ComputeCommands(DecoderCommandList& commands)
{
    if (!m_decoder)
        return;
    const VideoClipId id = GetId();
    const double start = m_options.m_clipStart;
    const double duration = m_options.m_clipDuration;
    const double last = m_lastComputeTime;
    const bool first = last == NeverComputed;
    const double now = m_clock ? m_clock->GetTime() : 0.0;
    const double prefetch = m_decoder->GetPrefetchTime();

    // The first call must not count as already open: without ClipFlag_DeferOpen the condition
    // holds even at NeverComputed, and Open would never be sent.
    const bool wasOpen = !first && OpenCondition(last, prefetch);
    if (!wasOpen && OpenCondition(now, prefetch))
    {
        commands.PushBack(DecoderCommand(DecoderCommand::Open, id, now, 0.0));
        if (start > m_decoder->GetSeekTreshold())
            commands.PushBack(DecoderCommand(DecoderCommand::Seek, id, now, start));
        if (duration > 0.0)
            commands.PushBack(DecoderCommand(DecoderCommand::SetEnd, id, now, start + duration));
        commands.PushBack(DecoderCommand(DecoderCommand::Resume, id, now, 0.0));
    }
    const bool wasEnd = !first && EndCondition(last);
    if (!wasEnd && EndCondition(now) && (m_options.m_flags & ClipFlag_CloseAtEnd) != 0)
        commands.PushBack(DecoderCommand(DecoderCommand::Close, id, now, 0.0));

    m_lastComputeTime = now;
    m_streamingControl.Update(commands);
}

} // namespace vexo
