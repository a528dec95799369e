#include "adapters/Adapter_VideoFeed_fake/VideoFeedAdapter_fake.h"

namespace QAN
{

namespace
{
// The picture every feed type answers. Nothing on this console creates one,
// so it stays null and there is never a texture to give back at teardown.
Texture* videoFeedFake = nullptr;
} // namespace

void VideoFeedAdapter_fake::term()
{
    videoFeedFake = nullptr;
}

Texture* VideoFeedAdapter_fake::acquireFeedTexture(VIDEO_FEED_TYPE)
{
    return videoFeedFake;
}

} // namespace QAN
