/*
 * Plays a clip step by step: each Decode() looks at the parser's current frame, decodes it into
 * the bound consumer's queues and moves the parser on only when the frame is dealt with. A full
 * queue or missing data leaves the same frame current for the next step. Open() has to succeed
 * before Resume() can start the stream, and a pause count decides between State_Open and
 * State_Running. Pictures are compared with the clip's clock, so late ones may be decoded unseen
 * or skipped by a jump to a key frame.
 */
#include "private/decoder/webm/DecoderWebM.h"

#include "private/system/Error.h"
#include "private/system/Thread.h"
#include "vexo/Consumer.h"
#include "vexo/InStream.h"

#include <cstring>
#include <limits>

namespace vexo
{

// The configuration is kept as a pointer and read again in Open(), so it must live at least until
// then. Null is allowed and gives one decoding thread and default parser settings.
DecoderWebM::DecoderWebM(Clock* clock, InStream* inStream, double clipStart, double clipDuration,
                         const CodecConfig* config)
    : Decoder(clock, inStream, clipStart, clipDuration)
    , m_config(config)
{
}

DecoderWebM::~DecoderWebM()
{
    if (GetState() != State_Closed)
        Close();
    // These run even when Close() has just done the same, so each Shutdown() has to accept being
    // called twice.
    m_codecVideo.Shutdown();
    m_codecAudio.Shutdown();
    m_parser.Shutdown();
}

const char* DecoderWebM::StreamName() const
{
    const char* name = m_inStream ? m_inStream->GetName() : nullptr;
    return name ? name : "";
}

void DecoderWebM::PublishReadPosition()
{
    // The release store pairs with the acquire load in GetLastReadPosition(), which lets another
    // thread read the position without touching the parser.
    m_lastReadPosition.store(m_parser.m_reader.GetLastReadPosition(), std::memory_order_release);
}

// Accepts a closed clip or one that failed; the latter is first put back to State_Closed with its
// error cleared.
void DecoderWebM::Open()
{
    if (GetState() != State_Closed && GetState() != State_FatalError)
    {
        VEXO_REPORT_MESSAGE("DecoderWebM::Open() on already opened video! Ignoring.");
        return;
    }
    m_decodedAnyPicture = false;
    SetState(State_Closed);
    SetError(VideoClipError_None);

    // The installed libvpx takes a thread count only; the affinities of the
    // additional threads stay in the configuration.
    vpx_codec_dec_cfg_t vpxConfig;
    std::memset(&vpxConfig, 0, sizeof vpxConfig);
    vpxConfig.threads = 1;
    // The decoding thread itself counts too: 3 additional threads give 4, none gives 1.
    if (m_config)
        vpxConfig.threads = m_config->m_threading.m_additionalDecThreads + 1;

    // Each stage runs only if those before it passed, and the order matters. The audio header and
    // the track facts come from the parser, and the consumer is bound last because its image
    // description is built from the width and height that RetrieveVideoInfo() stores.
    bool ok = m_codecVideo.Init(&vpxConfig);
    if (ok)
        ok = InitParser();
    if (ok && m_parser.HasAudioTrack())
    {
        unsigned long size = 0;
        const unsigned char* header = m_parser.GetAudioTrackHeader(size);
        ok = m_codecAudio.Init(header, size);
        // Consumers read as many planes as the track states: a stream with
        // fewer would be read past its end.
        if (ok && m_codecAudio.GetChannelCount() != m_parser.m_infos.m_audio.m_channels)
        {
            VEXO_REPORT_ERROR("WebM audio track states %ld channels around a stream of %d",
                              m_parser.m_infos.m_audio.m_channels, m_codecAudio.GetChannelCount());
            ok = false;
        }
    }
    if (ok)
        ok = RetrieveVideoInfo();
    if (ok)
        m_codecVideo.SetExpectedSize(m_infos.m_video.m_width, m_infos.m_video.m_height);
    if (ok && m_consumer)
        BindCurrentConsumer();
    if (!ok)
    {
        OnFatalError(VideoClipError_OpenFailed);
        return;
    }
    SetState(State_Open);
    PublishReadPosition();
}

bool DecoderWebM::InitParser()
{
    if (!m_inStream)
        return false;
    CodecConfig defaults;
    if (!m_parser.Init(m_inStream, m_config ? *m_config : defaults))
        return false;
    return m_parser.InitVideo(this) && m_parser.InitAudio(this);
}

// Fills the clip's infos and brings its bounds into line with the file. Bad bounds are reported
// and corrected, not refused, so the result is true on each path.
bool DecoderWebM::RetrieveVideoInfo()
{
    const Decoder_WebM_Parser::Infos& parsed = m_parser.m_infos;
    Infos infos;
    infos.m_video.m_width = static_cast<int32_t>(parsed.m_video.m_width);
    infos.m_video.m_height = static_cast<int32_t>(parsed.m_video.m_height);
    const double frames = static_cast<double>(parsed.m_segment.m_duration) * parsed.m_video.m_frameRate;
    // Seconds times frames per second: 10 s at 25 gives 250. A product that is not positive, not a
    // number or too large for an int32_t becomes 0, as converting it would be undefined.
    infos.m_video.m_frameNb = frames > 0.0 && frames < 2147483647.0 ? static_cast<int32_t>(frames) : 0;
    infos.m_video.m_frameRate = parsed.m_video.m_frameRate;
    infos.m_audio.m_frequency = parsed.m_audio.m_samplingRate;
    infos.m_audio.m_channelNb = static_cast<int32_t>(parsed.m_audio.m_channels);
    infos.m_bitRate = static_cast<uint32_t>(parsed.m_segment.m_bitRate);

    // Kept by the decoder: the parser's copy goes with the parser.
    const char* title = parsed.m_segment.m_title;
    // When a reopened clip has the same title, the buffer is left untouched, so an address already
    // handed out by Query() stays good.
    const bool same = title && !m_title.Empty() && std::strcmp(title, &m_title[0]) == 0;
    if (title && !same)
    {
        m_title.Clear();
        for (const char* c = title; *c; ++c)
            m_title.PushBack(*c);
        // Without its terminator the text could not be read as a string, so the title is dropped
        // and Query() falls back to the stream's name.
        if (!m_title.PushBack('\0'))
            m_title.Clear();
    }
    infos.m_title = title && !m_title.Empty() ? &m_title[0] : nullptr;
    SetInfos(infos);

    const double fileDuration = static_cast<double>(parsed.m_segment.m_duration);
    if (m_clipStart < 0.0 || m_clipDuration < 0.0)
    {
        VEXO_REPORT_ERROR("Bad video clip (%s) start:%.02fs duration: %.02fs", StreamName(), m_clipStart,
                          m_clipDuration);
        m_clipStart = 0.0;
        m_clipDuration = 0.0;
    }
    // Zero stands for the whole file, and the next test then trims it by the start. In a 60 s file
    // with a start of 10, the duration becomes 60, 10 + 60 passes the end, and 50 remains.
    if (m_clipDuration == 0.0)
        m_clipDuration = fileDuration;
    if (m_clipStart + m_clipDuration > fileDuration)
    {
        VEXO_REPORT_ERROR("Bad video clip (%s) end: set %.02fs but video is %.02fs long", StreamName(),
                          m_clipStart + m_clipDuration, fileDuration);
        m_clipDuration = fileDuration - m_clipStart;
    }
    return true;
}

// The chroma planes have half the width and height of the first plane, and the first value of each
// plane adds padding to the width. A 640x360 video gives {704, 640, 360} and twice {352, 320,
// 180}.
void DecoderWebM::GetImageDesc(ImageDesc& desc) const
{
    const int32_t width = m_infos.m_video.m_width;
    const int32_t height = m_infos.m_video.m_height;
    desc = ImageDesc();
    desc.m_bufferDesc[0] = {width + 64, width, height};
    desc.m_bufferDesc[1] = {(width >> 1) + 32, width >> 1, height >> 1};
    desc.m_bufferDesc[2] = {(width >> 1) + 32, width >> 1, height >> 1};
}

void DecoderWebM::GetAudioDesc(AudioDesc& desc) const
{
    // Without an audio track the consumer gets this default description.
    desc = AudioDesc();
    if (!m_parser.HasAudioTrack())
        return;
    desc.m_format = AudioPacketFormat_PCM_Float;
    desc.m_channels = static_cast<uint32_t>(m_infos.m_audio.m_channelNb);
    const double rate = m_infos.m_audio.m_frequency;
    // The range test comes before the cast because converting a double outside uint32_t is
    // undefined; such a rate becomes 0.
    desc.m_samplingRate = rate > 0.0 && rate < 4294967295.0 ? static_cast<uint32_t>(rate) : 0;
}

void DecoderWebM::BindCurrentConsumer()
{
    ImageDesc imageDesc;
    AudioDesc audioDesc;
    GetImageDesc(imageDesc);
    GetAudioDesc(audioDesc);
    // The answer is remembered because UnbindConsumer() sends its notice only to a consumer that
    // accepted the binding.
    m_consumerBound = m_consumer->BindConsumer(imageDesc, ImageFormat_YCbCr420, audioDesc, GetIdentity(), m_clock,
                                               m_clipStart, m_clipDuration);
}

void DecoderWebM::Seek(double time)
{
    if (GetState() == State_Closed)
        return;
    if (!m_parser.SeekAllowed())
    {
        VEXO_REPORT_WARNING("Seeking is not allowed.");
        return;
    }
    // A time out of bounds is only reported; the seek still goes ahead with it.
    if (time < m_clipStart || time > m_clipStart + m_clipDuration)
        VEXO_REPORT_ERROR("[VEXO] Video %s Seek to frame time %.02fs, out of clip bounds [%.02fs; %.02fs]", StreamName(),
                          time, m_clipStart, m_clipStart + m_clipDuration);
    const long frame = TimeToFrame(time);
    long found = -1;
    // The consumer and the audio codec hear of the seek only after the parser has moved, so a
    // refused seek leaves both as they were.
    if (!m_parser.SeekRequest(frame, found, false))
        return;
    if (m_consumer)
        m_consumer->Seek();
    m_codecAudio.OnSeek();
    if (found != frame)
        VEXO_REPORT_ERROR("[VEXO] Video %s Seek to frame %d (%.02fs) but found keyframe at %d", StreamName(),
                          static_cast<int>(frame), static_cast<double>(frame) / m_infos.m_video.m_frameRate,
                          static_cast<int>(found));
}

// Pauses nest. The count starts at 1, so the first Resume() brings it to 0 and the clip runs.
// After two calls of Pause() it is 2, and the first Resume() only lowers it to 1; the second one
// restarts the stream. Further calls while running take it below zero, and as many extra pauses
// are then needed to stop.
void DecoderWebM::Resume()
{
    m_pauseCount -= 1;
    const State state = GetState();
    if (state == State_Open && m_pauseCount <= 0)
    {
        SetState(State_Running);
        m_parser.m_reader.StartStream();
    }
    else if (state != State_Open && state != State_Running)
    {
        VEXO_REPORT_MESSAGE("DecoderWebM::Resume() called when decoder in in incompatible state (%i)",
                            static_cast<int>(state));
    }
}

// Raises the count even when the clip is already stopped. Decode() also calls this at the end of
// the clip, so that pause has to be matched by a Resume() like one from outside.
void DecoderWebM::Pause()
{
    m_pauseCount += 1;
    const State state = GetState();
    if (state == State_Running && m_pauseCount > 0)
    {
        SetState(State_Open);
        m_parser.m_reader.StopStream();
    }
    else if (state != State_Open && state != State_Running)
    {
        VEXO_REPORT_MESSAGE("DecoderWebM::Pause() called when decoder in in incompatible state (%i)",
                            static_cast<int>(state));
    }
}

void DecoderWebM::Close()
{
    // This also forgets the consumer, so a clip that is reopened needs BindConsumer() again before
    // it can deliver anything.
    UnbindConsumer();
    m_parser.ShutdownAudio();
    m_parser.ShutdownVideo();
    m_codecAudio.Shutdown();
    m_parser.Shutdown();
    m_codecVideo.Shutdown();
    SetState(State_Closed);
}

// The end is kept as a frame number, with -1 for none; DecodeVideoFrame() pauses on the first
// frame at or past it.
void DecoderWebM::SetEnd(double time) { m_endFrame = TimeToFrame(time); }

void DecoderWebM::BindConsumer(Consumer* consumer)
{
    if (m_consumer)
        UnbindConsumer();
    m_consumer = consumer;
    // While the clip is closed there are no sizes to describe, so the consumer is only remembered
    // and Open() binds it later.
    if (m_consumer && GetState() != State_Closed)
        BindCurrentConsumer();
}

// Blocks until the consumer takes the notice, so it must not run on the thread that drains the
// notice queue.
void DecoderWebM::UnbindConsumer()
{
    if (m_consumer && m_consumerBound)
    {
        // The notice queue may be full until the client thread drains it.
        while (!m_consumer->UnbindConsumer())
            Thread::Sleep(5);
        m_consumerBound = false;
    }
    m_consumer = nullptr;
}

// Answers travel back through the consumer, so without one the question is dropped. For the title,
// a closed clip returns the value as it came; an open one without a title gives the stream's name.
void DecoderWebM::Query(QuerySubject subject, uintptr_t value)
{
    if (!m_consumer)
        return;
    if (subject == QueryReady)
    {
        m_consumer->Query(subject, value);
    }
    else if (subject == QueryTitle)
    {
        if (GetState() != State_Closed)
        {
            // The address of the text travels in the query value.
            const char* title = m_infos.m_title ? m_infos.m_title : StreamName();
            value = reinterpret_cast<uintptr_t>(title);
        }
        m_consumer->Query(subject, value);
    }
}

// A picture needs both an empty image to fill and room in the filled queue to hand it over.
bool DecoderWebM::CanDecodeNextVideoFrame() const
{
    return m_consumer && m_consumer->IsBound(GetIdentity()) && !m_consumer->IsEmptyImageQueueEmpty() &&
           !m_consumer->IsFilledImageQueueFull();
}

// A consumer without audio support is ready as soon as it is bound; its packets are passed over,
// so they cannot hold up the pictures that follow them in the file.
bool DecoderWebM::CanDecodeNextAudioFrame() const
{
    if (!m_consumer || !m_consumer->IsBound(GetIdentity()))
        return false;
    return !m_consumer->SupportsAudio() ||
           (!m_consumer->IsEmptyAudioPacketQueueEmpty() && !m_consumer->IsFilledAudioPacketQueueFull());
}

uint32_t DecoderWebM::ConsumerRoomCount() const { return m_consumer ? m_consumer->RoomCount() : 0; }

void DecoderWebM::ReportAtRest(uint32_t roomCount)
{
    if (m_consumer)
        m_consumer->ReportAtRest(roomCount);
}

// Mirrors the cases of Decode(). With no audio or video frame current, the step only moves the
// parser or handles the end, so no queue slot is needed.
bool DecoderWebM::CanDecodeNextFrame() const
{
    switch (m_parser.m_state.m_currentFrame.m_type)
    {
    case Decoder_WebM_Parser::TT_Video:
        return CanDecodeNextVideoFrame();
    case Decoder_WebM_Parser::TT_Audio:
        return CanDecodeNextAudioFrame();
    default:
        return m_consumer && m_consumer->IsBound(GetIdentity());
    }
}

void DecoderWebM::AdvanceParser()
{
    Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileRead);
    m_parser.AdvanceToNextFrame();
}

void DecoderWebM::Decode()
{
    const State state = GetState();
    if (state != State_Running)
    {
        VEXO_REPORT_MESSAGE("DecoderWebM::Decode() called when decoder in in incompatible state (%i)",
                            static_cast<int>(state));
        return;
    }
    // Read before decoding, as AdvanceParser() replaces the current frame.
    const double time = m_parser.m_state.m_currentFrame.m_time;
    switch (m_parser.m_state.m_currentFrame.m_type)
    {
    case Decoder_WebM_Parser::TT_Video:
        if (DecodeVideoFrame(time))
            AdvanceParser();
        break;
    case Decoder_WebM_Parser::TT_Audio:
        if (DecodeAudioFrame(time, true))
            AdvanceParser();
        break;
    default:
        // No frame is current: either the data have ended, or the parser still has to find its
        // next frame.
        if (m_parser.m_state.m_eof)
        {
            // A walk that failed, or an end without a single picture, would
            // leave the clip paused short of its end with nothing to show
            // and no answer: the clip fails where its owner polls.
            if (m_parser.HasWalkFailed() || !m_decodedAnyPicture)
            {
                VEXO_REPORT_ERROR("Video %s: the clip's data end in a fault; the clip fails", StreamName());
                OnFatalError(VideoClipError_ReadFailed);
                return;
            }
            Pause();
            break;
        }
        bool advanced = false;
        {
            Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileRead);
            advanced = m_parser.AdvanceToNextFrame();
        }
        // Nothing could be read yet, so the thread rests briefly instead of spinning. An advance
        // that succeeds but leaves no frame pauses the clip.
        if (!advanced)
            Thread::Sleep(2);
        else if (m_parser.m_state.m_currentFrame.m_type == Decoder_WebM_Parser::TT_Unknown)
            Pause();
        break;
    }
    PublishReadPosition();
}

void DecoderWebM::Update()
{
    // Before a successful parser set-up, and after Close(), there is no reader to serve.
    if (!m_parser.m_state.m_initialised)
        return;
    m_parser.m_reader.Update();
    PublishReadPosition();
}

// Returns true when the parser may move past the frame, whether it was shown, decoded unseen or
// refused by the codec. False keeps the parser where it is.
bool DecoderWebM::DecodeVideoFrame(double time)
{
    // Without late pictures no picture counts as late: each one is decoded
    // and shown, and the decoder waits for a free slot instead of catching up.
    const bool mayDrop = !m_clock || m_clock->MayDropLatePictures();
    // With the smallest long as the clock's frame, every frame is on time and the catch-up test
    // below cannot pass.
    const long display = mayDrop ? GetCurrentFrame() : std::numeric_limits<long>::min();
    const long frame = TimeToFrame(time);
    // A late frame goes on even without a free image, since it will not be copied out.
    if (!CanDecodeNextVideoFrame() && frame >= display)
        return false;
    // With the clock at frame 100, frame 94 is too far behind (94 + 5 < 100) and triggers a jump.
    // Frame 95 is not and is decoded unseen, as is 94 when the jump fails.
    if (frame + CatchUpStep < display && m_parser.SeekAllowed())
    {
        if (DoCatchUp(CatchUpStep))
        {
            // The parser now sits on a later key frame; it is decoded next
            // step.
            m_codecAudio.OnSeek();
            return false;
        }
    }
    // Late frames are decoded, since later ones depend on them, but not shown.
    if (!DoVideoDecode(time, frame, frame >= display) && !m_frameRejected)
        return false;
    // Frames count from 0, so the last of 250 is 249. The set end is tested with >= because a jump
    // may pass over that exact frame. Refused frames get here too, so a bad last frame still
    // pauses the clip.
    if (frame == m_infos.m_video.m_frameNb - 1 || (m_endFrame != -1 && frame >= m_endFrame))
        Pause();
    return true;
}

// Seeks further and further ahead until the key frame found lies past the clock, which is read
// anew each round as it keeps running. From frame 100 with a step of 5 the targets are 110, 115,
// 120 and so on, held at the last frame. The result is that of the last seek, so true does not
// promise a key frame past the clock.
bool DecoderWebM::DoCatchUp(long step)
{
    long target = GetCurrentFrame() + step;
    const long last = m_infos.m_video.m_frameNb - 1;
    long previous = -1;
    bool ok = false;
    for (;;)
    {
        target = target + step < last ? target + step : last;
        // Clamped to the last frame, the same seek would land on the same
        // key frame again.
        if (target == previous)
            break;
        previous = target;
        long found = -1;
        ok = m_parser.SeekRequest(target, found, true);
        const long current = GetCurrentFrame();
        if (!ok || found > current)
            break;
    }
    return ok;
}

// False has two meanings that m_frameRejected tells apart: the data could not be acquired, so the
// caller tries again, or the codec refused them, so the caller moves on.
bool DecoderWebM::DoVideoDecode(double time, long frame, bool keep)
{
    m_frameRejected = false;
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    const bool acquired = m_parser.AcquireFrame(Decoder_WebM_Parser::TT_Video, frame, data, size);
    bool ok = false;
    if (acquired)
    {
        Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileVideoDecode);
        ok = m_codecVideo.Decode(data, size);
        m_frameRejected = !ok;
    }
    if (ok)
    {
        m_lastDecodedFrame = static_cast<int32_t>(frame);
        m_decodedAnyPicture = true;
        if (keep)
        {
            Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileImageCopy);
            CopyFrameToImage(time);
        }
    }
    // An acquired frame is given back whether or not it decoded, and only after its picture was
    // copied out.
    if (acquired)
        m_parser.DiscardFrame(Decoder_WebM_Parser::TT_Video, frame);
    if (m_consumer)
    {
        if (Profiler::ClientProfiler* profiler = m_consumer->GetClientProfiler())
            profiler->ReportStats(Profiler::ProfileCache, m_parser.m_reader.GetCacheStat());
    }
    return ok;
}

// Returns true when the parser may move on, and false when the consumer has no room or the packet
// could not be acquired.
bool DecoderWebM::DecodeAudioFrame(double time, bool keep)
{
    if (!CanDecodeNextAudioFrame())
        return false;
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    if (m_consumer->SupportsAudio() && keep)
    {
        // Kept in a local so that the acquire and the discard name the same frame even if decoding
        // changes the counter.
        const long frame = static_cast<long>(m_codecAudio.GetPacketCounter());
        const bool acquired = m_parser.AcquireFrame(Decoder_WebM_Parser::TT_Audio, frame, data, size);
        bool ok = false;
        if (acquired)
        {
            {
                Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileAudioDecode);
                ok = m_codecAudio.Decode(data, size);
            }
            if (ok)
            {
                Profiler::ClientProfilerBlock block(m_consumer, Profiler::ProfileAudioPacketCopy);
                CopyFrameToAudioPacket(time);
            }
            m_parser.DiscardFrame(Decoder_WebM_Parser::TT_Audio, frame);
        }
        // A packet the codec refused will not decode on a retry either.
        return acquired;
    }
    // Sound nobody takes is passed over undecoded.
    if (m_parser.AcquireFrame(Decoder_WebM_Parser::TT_Audio, 0, data, size))
        m_parser.DiscardFrame(Decoder_WebM_Parser::TT_Audio, 0);
    // True even if the acquire failed: nobody waits for these data.
    return true;
}

void DecoderWebM::CopyFrameToImage(double time)
{
    if (!CanDecodeNextVideoFrame())
    {
        VEXO_ASSERT_FAILED("CopyFrameToImage() called when consumer is not ready to receive new image!");
        return;
    }
    Image source;
    if (!m_codecVideo.GetFrame(source))
        return;
    const int32_t width = source.m_description.m_bufferDesc[0].m_width;
    const int32_t height = source.m_description.m_bufferDesc[0].m_height;
    // The consumer was told the expected size when it was bound, so a picture of another size is
    // dropped rather than copied into its images.
    if (width != m_infos.m_video.m_width)
    {
        VEXO_REPORT_WARNING("The output video width is different to what we're expecting (exp: %i found: %i).",
                            static_cast<int>(m_infos.m_video.m_width), static_cast<int>(width));
        return;
    }
    if (height != m_infos.m_video.m_height)
    {
        VEXO_REPORT_WARNING("The output video height is different to what we're expecting (exp: %i found: %i).",
                            static_cast<int>(m_infos.m_video.m_height), static_cast<int>(height));
        return;
    }
    // Taken only after all checks have passed, since an image popped and not pushed on would be
    // lost to both queues.
    Image destination = m_consumer->PopFromEmptyImageQueue();
    m_consumer->CopyImage(source, destination);
    destination.m_timeStamp = time;
    m_consumer->PushToFilledImageQueue(destination);
}

void DecoderWebM::CopyFrameToAudioPacket(double time)
{
    if (!CanDecodeNextAudioFrame())
    {
        VEXO_ASSERT_FAILED("CopyFrameToAudioPacket() called when consumer is not ready to receive new audio packet!");
        return;
    }
    AudioPacket source;
    // Checked before a packet is popped, for the same reason as with images.
    if (!m_codecAudio.GetPacket(source) || !source.m_data || source.m_sampleCount < 1)
        return;
    AudioPacket destination = m_consumer->PopFromEmptyAudioPacketQueue();
    int32_t taken = m_consumer->CopyAudioPacket(source, destination);
    destination.m_timeStamp = time;
    m_consumer->PushToFilledAudioPacketQueue(destination);
    // A consumer cannot take more than was there; what it left stays in the
    // codec for the next packet.
    if (taken < 0)
        taken = 0;
    if (taken > source.m_sampleCount)
        taken = source.m_sampleCount;
    // The codec is told how much was really used: if 800 of 1024 samples were taken, 224 wait for
    // the next packet.
    source.m_sampleCount = taken;
    m_codecAudio.ConsumePacket(source);
}

} // namespace vexo
