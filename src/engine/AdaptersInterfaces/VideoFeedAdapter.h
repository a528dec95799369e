#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class Texture;

// Which picture of the camera the caller wants drawn.
enum VIDEO_FEED_TYPE : s32
{
    VIDEO_FEED_TYPE_COLOR = 0,
    VIDEO_FEED_TYPE_DEPTH = 1,
    VIDEO_FEED_TYPE_COUNT = 2,
};

// A camera's live picture, handed to the renderer as a texture. A platform
// without a camera supplies a stub whose feed is always absent.
class VideoFeedAdapter : public TemplateSingleton<VideoFeedAdapter>
{
public:
    VideoFeedAdapter() = default;
    ~VideoFeedAdapter() override = default;

    virtual bool init() = 0;
    // Orderly teardown; safe to call more than once.
    virtual void term() = 0;
    virtual void update() = 0;
    // The current picture of that feed, or null when there is none.
    virtual Texture* acquireFeedTexture(VIDEO_FEED_TYPE type) = 0;
};

} // namespace QAN
