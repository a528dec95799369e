/*
 * Takes one video component from idle to streaming, to on screen, to stopped, with the stage kept
 * in int flags. updateVideoPreview takes down the old clip and stores the new address and cover;
 * processVideoStreaming, called every frame after initVideoActors has found the component, does
 * the rest. m_streamingVideo and m_playedVideo rise together there and fall together in stopVideo,
 * while m_displayingVideo and m_videoStarveAndLoad remember what the cover was last told.
 */
#include "QK/gameplay/components/UI/QK_CarouselVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIVideoPreview.h"

#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/Scene.h"
#include "engine/vexo/VexoConfiguration.h"

namespace QAN
{

void QK_CarouselVideoPreview::initVideoActors(const Scene* scene)
{
    if (scene)
        for (Actor* actor : scene->m_ActorsList)
        {
            if (!actor)
                continue;
            if (!m_vexoComponent)
                m_vexoComponent = actor->GetComponent<VexoComponent>();
            if (!m_videoTargetActor && actor->GetComponent<VexoTextureGraphicComponent>())
                m_videoTargetActor = actor;
        }
    // Runs without a scene too, so an address kept from before is dropped either way.
    clearVideo();
}

// Null when no cover is set, its actor is gone or it is not a shop cover; callers then skip the
// looks but still move the flags.
QK_UIWidgetGroupMenu_CoverShop* QK_CarouselVideoPreview::shopCover() const
{
    Actor* cover = m_cover.getActor();
    return cover ? cover->GetComponent<QK_UIWidgetGroupMenu_CoverShop>() : nullptr;
}

void QK_CarouselVideoPreview::resumeMenuMusic() const
{
    if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr(); music && m_music)
        (music->*m_music)();
}

void QK_CarouselVideoPreview::updateVideoPreview(const URL& url, Actor* cover)
{
    // The old cover's looks are reset before m_cover changes: shopCover() reads m_cover, so
    // afterwards the old cover could not be reached and would keep its playing or loading look.
    if (m_displayingVideo)
    {
        displayVideoPreview(0);
        resumeMenuMusic();
    }
    if (m_videoStarveAndLoad)
        if (QK_UIWidgetGroupMenu_CoverShop* previous = shopCover())
            previous->setVideoPreviewLoading(0);
    m_videoStarveAndLoad = 0;
    m_videoURL = url;
    m_cover = cover ? ActorRef(cover->getRef()) : ActorRef();
    // Lowering the stream flags lets processVideoStreaming take the new address once the component
    // reports itself discarded.
    if (m_vexoComponent && m_streamingVideo)
        stopVideo();
}

void QK_CarouselVideoPreview::processVideoStreaming()
{
    VexoComponent* video = m_vexoComponent;
    if (!video)
        return;
    // The two flags stay up from the play request until stopVideo, so a component still reported
    // as discarded just after the request is not asked twice.
    if (video->isDiscarded() && !m_streamingVideo && !m_playedVideo)
    {
        video->setVideoURL(m_videoURL);
        // An empty address leaves both flags at 0, so this branch runs again on each idle frame
        // until an address arrives.
        if (m_videoURL.isEmpty())
        {
            video->setPlayRequested(0);
            video->setLoadBufferSize(getVexoDefaultLoadBufferSizeForHttp());
            return;
        }
        video->setPlayRequested(1);
        video->setLoadBufferSize(getVexoDefaultLoadBufferSizeForHttp());
        m_streamingVideo = 1;
        m_playedVideo = 1;
        return;
    }
    if (!m_streamingVideo)
        return;
    // Done once per clip, thanks to the display flag. The music stops here rather than at the
    // request, so it plays on while the clip loads.
    if (video->isReady() && !m_displayingVideo && !video->hasError())
    {
        displayVideoPreview(1);
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->stopMusic();
    }
    // Follows the display step on purpose: showing the clip clears the loading look, and a clip
    // that starves in that same frame gets it back here.
    if (m_displayingVideo)
        videoIsStarving(video->isStreamingStarving() ? 1 : 0);
    if (video->hasError())
    {
        // Given up: with its address kept, the idle component would start it
        // again on the next frame, for ever.
        QAN_LOG_WARNING("%s: the preview '%s' failed; it is not asked again", m_owner, m_videoURL.cStr());
        if (m_displayingVideo)
        {
            displayVideoPreview(0);
            resumeMenuMusic();
        }
        if (QK_UIWidgetGroupMenu_CoverShop* cover = shopCover())
            cover->setVideoPreviewLoading(0);
        m_videoStarveAndLoad = 0;
        m_videoURL = URL();
        stopVideo();
    }
    else if (video->hasEnded())
    {
        // Kept address: the clip starts again once the component is idle,
        // while its cover stays highlighted.
        if (m_displayingVideo)
        {
            displayVideoPreview(0);
            resumeMenuMusic();
        }
        stopVideo();
    }
}

void QK_CarouselVideoPreview::displayVideoPreview(int on)
{
    if (QK_UIWidgetGroupMenu_CoverShop* cover = shopCover())
    {
        cover->setVideoPreviewPlaying(on);
        if (on)
            cover->setVideoPreviewLoading(0);
    }
    m_displayingVideo = on;
    if (on)
        m_videoStarveAndLoad = 0;
}

void QK_CarouselVideoPreview::videoIsStarving(int starving)
{
    // The cover is told of changes, not of every frame's state.
    if (starving == m_videoStarveAndLoad)
        return;
    if (QK_UIWidgetGroupMenu_CoverShop* cover = shopCover())
        cover->setVideoPreviewLoading(starving);
    m_videoStarveAndLoad = starving;
}

void QK_CarouselVideoPreview::snapVideoPreviewToCoverAnchor(Actor* anchor)
{
    QK_UIVideoPreview::snapToAnchor(m_videoTargetActor, anchor);
}

void QK_CarouselVideoPreview::stopVideo()
{
    QK_UIVideoPreview::stopAndDiscard(m_vexoComponent);
    m_streamingVideo = 0;
    m_playedVideo = 0;
}

void QK_CarouselVideoPreview::clearVideo()
{
    if (m_streamingVideo)
        stopVideo();
    m_videoStarveAndLoad = 0;
    m_videoURL = URL();
}

} // namespace QAN
