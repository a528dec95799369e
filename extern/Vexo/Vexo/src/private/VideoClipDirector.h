#pragma once

#include "private/VideoClip.h"

namespace vexo
{

class DecoderManager;

// The facade's clips: turns each clip's clock into decoder commands once per
// frame and destroys removed clips once their decoder threads have ended.
// Client thread only.
class VideoClipDirector
{
public:
    explicit VideoClipDirector(DecoderManager* decoderManager);
    // Removes every active clip and waits until each is destroyed.
    ~VideoClipDirector();
    VideoClipDirector(const VideoClipDirector&) = delete;
    VideoClipDirector& operator=(const VideoClipDirector&) = delete;

    VideoClipId AddVideoClip(const VideoClipOptions& options, const CodecConfig& codecConfig, const Factory& factory);
    void RemoveVideoClip(const VideoClipId& id);
    bool IsVideoClipRemoved(const VideoClipId& id) const;
    bool IsVideoClipReady(const VideoClipId& id) const;
    bool IsVideoClipStreamingStarving(const VideoClipId& id) const;
    VideoClipError GetVideoClipError(const VideoClipId& id) const;
    void SeekVideoClip(const VideoClipId& id, double time);
    void Query(const VideoClipId& id, QuerySubject subject, uintptr_t user);
    void BindConsumer(const VideoClipId& id, Consumer* consumer);
    void UnbindConsumer(const VideoClipId& id);
    void Update();
    void Flush();

private:
    VideoClip* FindActive(const VideoClipId& id) const;
    void ProcessToBeDestroyed();
    void UpdateClips();
    void DestroyClip(VideoClip* clip);

    Vector<VideoClip*, MemoryAllocID::VideoClip> m_videoClips;
    Vector<VideoClip*, MemoryAllocID::VideoClip> m_toBeDestroyedVideoClips;
    DecoderManager* m_decoderManager = nullptr;
    DecoderCommandList m_updateCmds;
};

} // namespace vexo
