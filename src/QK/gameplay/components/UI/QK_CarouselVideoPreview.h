#pragma once

#include "core/file/URL.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Actor;
class QK_UIMenuMusicManager;
class QK_UIWidgetGroupMenu_CoverShop;
class Scene;
class VexoComponent;

// The clip a carousel plays over its highlighted cover (a downloadable
// product's preview): one video component of the page's scene streams the
// address given, its picture follows the cover's anchor, and the menu music
// pauses while the clip is shown. A clip that ends starts again while the
// address stays; one that fails is given up, its address forgotten, so the
// idle component is not restarted on the next frame for ever. The song
// carousel and the shop carousel share it; each says which menu music comes
// back when the clip stops.
class QK_CarouselVideoPreview
{
public:
    using MenuMusic = void (QK_UIMenuMusicManager::*)();

    QK_CarouselVideoPreview(const char* owner, MenuMusic music) : m_owner(owner), m_music(music) {}

    // The first video component and the first video picture of `scene`
    // (each kept once found); then nothing to play.
    void initVideoActors(const Scene* scene);
    // The address to stream next (empty for none), for the cover `cover`
    // (its loading and playing looks follow the clip when it is a shop
    // cover). A clip on screen is taken away and the menu music comes back.
    void updateVideoPreview(const URL& url, Actor* cover = nullptr);
    // Every frame: starts the stream once the component is idle, shows it
    // when ready, and stops it at its end or on an error.
    void processVideoStreaming();
    void snapVideoPreviewToCoverAnchor(Actor* anchor);
    void stopVideo();
    void clearVideo();

    bool isStreaming() const { return m_streamingVideo != 0; }
    bool isDisplaying() const { return m_displayingVideo != 0; }

    VexoComponent* m_vexoComponent = nullptr;
    Actor* m_videoTargetActor = nullptr;
    URL m_videoURL;
    int m_streamingVideo = 0;
    int m_playedVideo = 0;
    int m_displayingVideo = 0;
    int m_videoStarveAndLoad = 0;

private:
    void displayVideoPreview(int on);
    void videoIsStarving(int starving);
    void resumeMenuMusic() const;
    QK_UIWidgetGroupMenu_CoverShop* shopCover() const;

    const char* m_owner;
    MenuMusic m_music;
    ActorRef m_cover;
};

} // namespace QAN
