/*
 * Keeps the active clips and the removed ones that wait for destruction, and passes client
 * requests to the DecoderManager as commands. Requests find their clip by id among the active ones
 * only. Update destroys waiting clips whose decoder the manager has let go, then forwards the
 * commands each active clip computes. The manager is borrowed and must outlive the director, whose
 * destructor still drives it until the last clip is gone.
 */
#include "private/VideoClipDirector.h"

#include "private/decoder/DecoderManager.h"
#include "private/system/Error.h"
#include "private/system/Thread.h"
#include "vexo/Decoder.h"

namespace vexo
{

VideoClipDirector::VideoClipDirector(DecoderManager* decoderManager)
    : m_decoderManager(decoderManager)
{
    m_updateCmds.Reserve(4);
}

VideoClipDirector::~VideoClipDirector()
{
    // Each removal takes the first clip off the active list, so the loop ends; Flush then waits
    // for the decoders.
    while (!m_videoClips.Empty())
        RemoveVideoClip(m_videoClips[0]->GetId());
    Flush();
}

VideoClip* VideoClipDirector::FindActive(const VideoClipId& id) const
{
    for (uint32_t index = 0; index < m_videoClips.Size(); ++index)
        if (m_videoClips[index]->GetId() == id)
            return m_videoClips[index];
    return nullptr;
}

void VideoClipDirector::DestroyClip(VideoClip* clip) { VEXO_DELETE(clip); }

VideoClipId VideoClipDirector::AddVideoClip(const VideoClipOptions& options, const CodecConfig& codecConfig,
                                            const Factory& factory)
{
    VideoClip* clip = VEXO_NEW(VideoClip, MemoryAllocID::VideoClip, options, codecConfig, factory);
    if (!clip)
    {
        VEXO_ASSERT_FAILED("Failed to allocate a video clip!");
        return VideoClipId_Invalid();
    }
    // Without a decoder nothing could ever play or end the clip.
    if (!clip->GetDecoder())
    {
        VEXO_REPORT_ERROR("Failed to create a decoder for the video clip!");
        DestroyClip(clip);
        return VideoClipId_Invalid();
    }
    // The manager does not know the decoder yet, so a failure up to this point can delete the clip
    // directly. Once it has been added, the clip has to leave through RemoveVideoClip.
    if (!m_videoClips.PushBack(clip))
    {
        VEXO_REPORT_ERROR("Failed to list the video clip!");
        DestroyClip(clip);
        return VideoClipId_Invalid();
    }
    // A failure here still returns a valid id: the clip stays listed with its decoder in the fatal
    // error state, and the client has to remove it like any other.
    if (!m_decoderManager->AddDecoder(clip->GetId(), clip->GetDecoder(), clip->GetCodecConfig()))
        clip->GetDecoder()->OnFatalError(VideoClipError_OpenFailed);
    return clip->GetId();
}

void VideoClipDirector::RemoveVideoClip(const VideoClipId& id)
{
    VideoClip* clip = nullptr;
    uint32_t index = 0;
    for (; index < m_videoClips.Size(); ++index)
    {
        if (m_videoClips[index]->GetId() == id)
        {
            clip = m_videoClips[index];
            break;
        }
    }
    if (!clip)
    {
        VEXO_REPORT_ERROR("Unknown VideoClipId sent to RemoveVideoClip(). Has this clip already been removed?");
        return;
    }
    // From here on client calls no longer find the id, although IsVideoClipRemoved stays false
    // while the clip is on the waiting list.
    m_videoClips.EraseAt(index);
    if (!m_toBeDestroyedVideoClips.PushBack(clip))
    {
        // Nowhere to wait for it: finish the removal here.
        clip->PrepareDestruction();
        m_decoderManager->RemoveDecoderAsync(id);
        // This wait blocks the client thread, so it has to update the manager itself for the
        // removal to go on.
        while (!m_decoderManager->IsDecoderRemoved(id))
        {
            m_decoderManager->Update();
            Thread::Sleep(1);
        }
        DestroyClip(clip);
        return;
    }
    // Both calls only ask for the end. The clip must stay alive until the manager reports the
    // decoder removed, as the decoder thread may still be using the decoder and stream it owns.
    clip->PrepareDestruction();
    m_decoderManager->RemoveDecoderAsync(id);
}

// An id that was never added counts as removed too, since it is on neither list.
bool VideoClipDirector::IsVideoClipRemoved(const VideoClipId& id) const
{
    if (FindActive(id))
        return false;
    for (uint32_t index = 0; index < m_toBeDestroyedVideoClips.Size(); ++index)
        if (m_toBeDestroyedVideoClips[index]->GetId() == id)
            return false;
    return true;
}

bool VideoClipDirector::IsVideoClipReady(const VideoClipId& id) const
{
    const VideoClip* clip = FindActive(id);
    return clip && clip->IsOpen();
}

bool VideoClipDirector::IsVideoClipStreamingStarving(const VideoClipId& id) const
{
    const VideoClip* clip = FindActive(id);
    return clip && clip->IsStreamingStarving();
}

// A clip already handed to RemoveVideoClip gives VideoClipError_InvalidVideoClipId, even while it
// still waits for destruction.
VideoClipError VideoClipDirector::GetVideoClipError(const VideoClipId& id) const
{
    const VideoClip* clip = FindActive(id);
    return clip ? clip->GetError() : VideoClipError_InvalidVideoClipId;
}

void VideoClipDirector::SeekVideoClip(const VideoClipId& id, double time)
{
    if (!FindActive(id))
    {
        VEXO_REPORT_ERROR("Unknown VideoClipId sent to SeekVideoClip(). Has this clip already been removed?");
        return;
    }
    // The seek is only queued here; the decoder thread carries it out later, between decoding
    // steps.
    m_decoderManager->PushCommand(DecoderCommand(DecoderCommand::Seek, id, 0.0, time));
}

void VideoClipDirector::Query(const VideoClipId& id, QuerySubject subject, uintptr_t user)
{
    if (!FindActive(id))
    {
        VEXO_REPORT_ERROR("Unknown VideoClipId sent to Query(). Has this clip already been removed?");
        return;
    }
    m_decoderManager->PushCommand(DecoderCommand(DecoderCommand::Query, id, 0.0, subject, user));
}

void VideoClipDirector::BindConsumer(const VideoClipId& id, Consumer* consumer)
{
    if (!consumer)
    {
        VEXO_ASSERT_FAILED("Invalid input argument (_consumer == 0)");
        return;
    }
    VideoClip* clip = FindActive(id);
    if (!clip)
    {
        VEXO_REPORT_ERROR("Unknown VideoClipId sent to BindConsumer(). Has this clip already been removed?");
        return;
    }
    clip->SetConsumer(consumer);
    m_decoderManager->PushCommand(DecoderCommand(DecoderCommand::BindConsumer, id, 0.0, consumer));
}

void VideoClipDirector::UnbindConsumer(const VideoClipId& id)
{
    VideoClip* clip = FindActive(id);
    if (!clip)
    {
        VEXO_REPORT_ERROR("Unknown VideoClipId sent to UnbindConsumer(). Has this clip already been removed?");
        return;
    }
    // The clip forgets the consumer at once, but the decoder only when its thread runs the
    // command, so the consumer has to live at least until then.
    clip->SetConsumer(nullptr);
    m_decoderManager->PushCommand(DecoderCommand(DecoderCommand::UnbindConsumer, id, 0.0, 0.0));
}

void VideoClipDirector::Update()
{
    ProcessToBeDestroyed();
    UpdateClips();
}

void VideoClipDirector::UpdateClips()
{
    for (uint32_t index = 0; index < m_videoClips.Size(); ++index)
    {
        // One list serves all clips, so it is emptied first; otherwise the commands of the
        // previous clip would be pushed again.
        m_updateCmds.Clear();
        m_videoClips[index]->ComputeCommands(m_updateCmds);
        for (uint32_t command = 0; command < m_updateCmds.Size(); ++command)
            m_decoderManager->PushCommand(m_updateCmds[command]);
    }
}

void VideoClipDirector::ProcessToBeDestroyed()
{
    uint32_t index = 0;
    // The index moves on only past a clip that stays. After an erase another clip may stand at the
    // same index, and advancing would skip it until the next call.
    while (index < m_toBeDestroyedVideoClips.Size())
    {
        VideoClip* clip = m_toBeDestroyedVideoClips[index];
        if (m_decoderManager->IsDecoderRemoved(clip->GetId()))
        {
            DestroyClip(clip);
            m_toBeDestroyedVideoClips.EraseAt(index);
        }
        else
        {
            ++index;
        }
    }
}

// Waits only for clips already removed; active ones are left alone. The manager is updated before
// each check, so removals progress without the client calling Update.
void VideoClipDirector::Flush()
{
    while (!m_toBeDestroyedVideoClips.Empty())
    {
        m_decoderManager->Update();
        ProcessToBeDestroyed();
        // The decoder threads finish on their own; a short sleep instead of
        // a busy spin leaves them the processor.
        if (!m_toBeDestroyedVideoClips.Empty())
            Thread::Sleep(1);
    }
}

} // namespace vexo
