#pragma once

#include "engine/AdaptersInterfaces/VideoFeedAdapter.h"

namespace QAN
{

// The camera picture on a console without a camera: no feed, ever.
class VideoFeedAdapter_fake : public VideoFeedAdapter
{
public:
    VideoFeedAdapter_fake() = default;
    ~VideoFeedAdapter_fake() override = default;

    bool init() override { return true; }
    void term() override;
    void update() override {}
    Texture* acquireFeedTexture(VIDEO_FEED_TYPE type) override;
};

} // namespace QAN
