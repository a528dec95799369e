#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

// Counts what the player does in the video channel and hands the totals to
// player tracking ("QKTV") each time it is reset. Not saved.
class QK_QKTVActivityTracker
{
public:
    static void create();
    static void destroy();
    static QK_QKTVActivityTracker* getptr() { return s_instance; }

    QK_QKTVActivityTracker() = default;
    // Reports and resets, as init does.
    virtual ~QK_QKTVActivityTracker() { reset(); }

    virtual void init() { reset(); }
    virtual void reset()
    {
        resetQktvActivity();
        resetUgcActivity();
    }

    // Sends the "QKTV" tracking event with the channel, watch, like and
    // favourite totals, then clears the counters and access flags.
    void resetQktvActivity();
    void resetUgcActivity();
    void addQKTVViews() { ++m_numQKTVViews; }
    void addReplayActions() { ++m_numReplayActions; }
    void addSharingActions() { ++m_numSharingActions; }
    String8 ugcContext() const { return m_context; }
    void setAutoDanceShareStopReason(const String8& reason) { m_autoDanceShareStop = reason; }
    void resetAutoDanceShareStopReason() { m_autoDanceShareStop = String8(); }
    void setUgcID(const u64& id) { m_ugcID = id; }
    void setSharedContentOnFacebook(bool shared) { m_sharedContentOnFacebook = shared ? 1 : 0; }
    void setSharedContentOnQKTV(bool shared) { m_sharedContentOnQKTV = shared ? 1 : 0; }
    void setSharedContentOnTwitter(bool shared) { m_sharedContentOnTwitter = shared ? 1 : 0; }

    u32 m_numQKTVViews = 0;
    u32 m_numSpotlightChannelViews = 0;
    u32 m_numFeaturedChannelViews = 0;
    u32 m_numThemedChannelViews = 0;
    u32 m_numMostRecentChannelViews = 0;
    u32 m_numMyChannelViews = 0;
    u32 m_numFavoriteChannelViews = 0;
    u32 m_numFollowerChannelViews = 0;
    u32 m_numFriendChannelViews = 0;
    u32 m_numHighlightsFeedViews = 0;
    u32 m_numVideosLiked = 0;
    u32 m_numVideosFavored = 0;
    u32 m_numPlacedTags = 0;
    u32 m_numReplayActions = 0;
    u32 m_numSharingActions = 0;
    u32 m_numAcceptedRecommendations = 0;
    s32 m_accessedThroughCover = 0;
    s32 m_accessedThroughPrelobby = 0;
    s32 m_accessedThroughPrelobbyToQktv = 0;
    s32 m_accessedThroughGvx = 0;
    String8 m_context;
    String8 m_autoDanceShareStop;
    u64 m_ugcID = 0;
    s32 m_sharedContentOnFacebook = 0;
    s32 m_sharedContentOnQKTV = 0;
    s32 m_sharedContentOnTwitter = 0;
    s32 m_sharedContentWithFriends = 0;

private:
    static QK_QKTVActivityTracker* s_instance;
};

} // namespace QAN
