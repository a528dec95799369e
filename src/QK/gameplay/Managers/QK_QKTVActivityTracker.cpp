/*
 * Keeps the one activity tracker and turns its counters into a "QKTV" tracking event at each
 * reset. The event is filled from the counters, sent through the player tracking manager, and only
 * then are the counters cleared, so a report covers the time since the previous reset. The
 * destructor resets too, which makes destroy send a last report.
 */
#include "QK/gameplay/Managers/QK_QKTVActivityTracker.h"

#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "core/memory/Memory.h"
#include "engine/tracking/PlayerTrackingEvent.h"

namespace QAN
{

QK_QKTVActivityTracker* QK_QKTVActivityTracker::s_instance = nullptr;

void QK_QKTVActivityTracker::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_QKTVActivityTracker();
}

void QK_QKTVActivityTracker::destroy()
{
    QK_QKTVActivityTracker* instance = s_instance;
    // The destructor reports through the player tracking manager, so that manager must still exist
    // at the delete for the last totals to go out.
    s_instance = nullptr;
    deleteCategory(instance);
}

void QK_QKTVActivityTracker::resetQktvActivity()
{
    // The highlights feed is not a channel.
    const u32 channels = m_numSpotlightChannelViews + m_numFeaturedChannelViews + m_numThemedChannelViews +
                         m_numMostRecentChannelViews + m_numMyChannelViews + m_numFavoriteChannelViews +
                         m_numFollowerChannelViews + m_numFriendChannelViews;
    PlayerTrackingEvent event(String8("QKTV"));
    event.add(String8("NumChannelsViewed"), s32(channels));
    event.add(String8("NumVideosWatched"), s32(m_numQKTVViews));
    event.add(String8("NumVideosLiked"), s32(m_numVideosLiked));
    event.add(String8("FavoriteVideosAdded"), s32(m_numVideosFavored));
    if (QK_PlayerTrackingManager* tracking = QK_PlayerTrackingManager::getptr())
        tracking->broadcast(&event);
    // Runs even when no tracking manager took the event; those totals are then dropped. A new
    // counter has to be listed here, or it runs on into the next report.
    for (u32* counter : {&m_numQKTVViews, &m_numSpotlightChannelViews, &m_numFeaturedChannelViews,
                         &m_numThemedChannelViews, &m_numMostRecentChannelViews, &m_numMyChannelViews,
                         &m_numFavoriteChannelViews, &m_numFollowerChannelViews, &m_numFriendChannelViews,
                         &m_numHighlightsFeedViews, &m_numVideosLiked, &m_numVideosFavored, &m_numPlacedTags,
                         &m_numReplayActions, &m_numSharingActions, &m_numAcceptedRecommendations})
        *counter = 0;
    m_accessedThroughCover = m_accessedThroughPrelobby = m_accessedThroughPrelobbyToQktv = m_accessedThroughGvx = 0;
}

void QK_QKTVActivityTracker::resetUgcActivity()
{
    m_context = String8();
    m_autoDanceShareStop = String8();
    m_ugcID = 0;
    m_sharedContentOnFacebook = m_sharedContentOnQKTV = m_sharedContentOnTwitter = m_sharedContentWithFriends = 0;
}

} // namespace QAN
