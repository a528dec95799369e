/*
 * Presents the selected shop product and plays its preview clip. Entering looks up the scene's
 * video components and clears the previous visit's video state; once the entry has ended,
 * setDetails fills the child widgets, requests the avatar picture and stores the clip's address.
 * From then on two things run side by side: the asset manager reports the picture through
 * assetNotify, and each Update advances the clip through processVideoStreaming. The cover widget
 * found by setDetails is shared with the video code, which shows the clip's playing and loading
 * states on it. Leaving stops the clip and releases the picture.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Details.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "engine/vexo/VexoConfiguration.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <strings.h>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Details)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Details_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Details, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Details_Template, mId_Serialization)

ActorComponent* QK_UIPage_Shop_Details_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_Details();
}

QK_UIPage_Shop_Details::~QK_UIPage_Shop_Details() = default;

void QK_UIPage_Shop_Details::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

u32 QK_UIPage_Shop_Details::purchaseLabelFor(const QK_ShopProduct& product)
{
    // Only a price of exactly 0 gets the free label.
    return product.m_price == 0 ? s_freeLabelText : s_buyLabelText;
}

void QK_UIPage_Shop_Details::onEnterBegin()
{
    m_waitBackButton = 1;
    // This ends in clearVideo, so the clip's address is empty until setDetails sets it and no
    // Update in between can start a clip.
    initVideoActors();
    m_displayingVideo = 0;
    m_product = nullptr;
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_Shop_Details::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    const QK_ShopManager* shop = QK_ShopManager::get();
    // A null product makes setDetails return at once, which leaves the widgets as they are and the
    // clip's address empty.
    setDetails(shop ? shop->m_currentSelectedProduct : nullptr);
}

void QK_UIPage_Shop_Details::onExitBegin()
{
    clearVideo();
    displayVideoPreview(0);
    // The picture is taken off the actor's material before releaseTheHTTPAssets gives back the
    // asset it came from.
    if (m_targetAvatars)
        clearAvatarsPreview();
    m_product = nullptr;
    releaseTheHTTPAssets();
    stopAvatarsLoadingAnim();
    QK_UIPage::onExitBegin();
}

void QK_UIPage_Shop_Details::onStartDestroy()
{
    // The asset manager must not call back a page that is gone.
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance; assets && m_menuAssetAvatars)
        assets->releaseMenuAsset(m_menuAssetAvatars, this);
    m_menuAssetAvatars = nullptr;
    QK_UIPage::onStartDestroy();
}

void QK_UIPage_Shop_Details::setDetails(const QK_ShopProduct* product)
{
    if (!product)
        return;
    m_videoURL = URL(product->m_videoURL);
    // Has to be set before the loop: setDescriptionWidget and setAvatarWidget read the product
    // from this member and do nothing while it is null.
    m_product = product;
    const Actor* page = GetActor();
    if (!page)
        return;
    // Widgets are recognised by their actor's name, ignoring case, so the order of the children
    // does not matter and a missing one is left out.
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        if (!child)
            continue;
        const char* name = child->getUserFriendly().cStr();
        if (strcasecmp(name, "ui_menu_wdg_shop_dlc_description") == 0)
            setDescriptionWidget(child->GetComponent<QK_UIWidgetGroup>());
        else if (strcasecmp(name, "ui_menu_wdg_shop_dlc_avatars") == 0)
        {
            // Kept beyond this call, because stopAvatarsLoadingAnim plays its tape on this widget
            // when the picture arrives.
            m_avatarsWidget = child->GetComponent<QK_UIWidgetGroup>();
            setAvatarWidget(m_avatarsWidget);
        }
        else if (strcasecmp(name, "ui_menu_wdg_shop_dlc_cover") == 0)
        {
            if (auto* cover = child->GetComponent<QK_UIWidgetGroupMenu_CoverShop>())
            {
                // The details show what the product costs, even nothing.
                cover->setShopProduct(product, 1);
                // Kept for the video code, which takes the clip's anchor from the cover and
                // reports playing and loading to it.
                m_coverShop = cover;
            }
        }
        else if (strcasecmp(name, "ui_menu_wdg_shop_dlc_purchase") == 0)
        {
            if (auto* button = child->GetComponent<QK_UIWidgetGroup>())
                button->updateLabel(String8("UI_TXT_BOTTOM_RIGHT_BIG_LABEL"),
                                    QK_UIPage_Shop_Archives::localisedText(purchaseLabelFor(*product)));
        }
    }
}

void QK_UIPage_Shop_Details::setDescriptionWidget(QK_UIWidgetGroup* group)
{
    if (!group || !m_product)
        return;
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    group->updateLabel(String8("ui_menu_shop_dlc_description_artistname"), m_product->m_artist);
    // The long description is not part of the product; it is fetched from the connection by
    // product index and stays empty without one.
    group->updateLabel(String8("ui_menu_shop_dlc_description_description"),
                       connection ? String8(connection->GetDetail(m_product->m_index).c_str()) : String8());
    group->updateLabel(String8("ui_menu_shop_dlc_description_passwarning"), String8());
    group->updateLabel(String8("ui_menu_shop_dlc_description_songtitle"), m_product->m_songName);
}

void QK_UIPage_Shop_Details::setAvatarWidget(QK_UIWidgetGroup* group)
{
    if (!group || !m_product)
        return;
    // A product without avatars gets an empty title and description and no picture request, so
    // texts from an earlier product do not linger.
    const s32 count = m_product->m_avatarsNumber;
    String8 description;
    if (count > 0)
    {
        description = QK_UIPage_Shop_Archives::localisedText(s_avatarsDescriptionText);
        LocalisationManager::insertTextValue(description, String8("NUMBERAVATARINPACK"), count);
    }
    group->updateLabel(String8("ui_menu_shop_dlc_avatars_description"), description);
    // Set before the request below, as assetNotify patches whatever actor this member holds.
    m_targetAvatars = group->getElementByFlag(String8("ui_menu_shop_dlc_avatars_image"));
    if (m_targetAvatars && m_product->m_isDlc && !m_product->m_avatarsURL.isEmpty() && count > 0)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        {
            // The member holds one request at a time, so an earlier one is given back before it is
            // overwritten.
            if (m_menuAssetAvatars)
                assets->releaseMenuAsset(m_menuAssetAvatars, this);
            m_menuAssetAvatars = assets->requestMenuAsset(URL(m_product->m_avatarsURL), MenuAssetType_Cover, this);
            if (m_tapeCase)
                m_tapeCase->play(String8("AVATARS_ON"));
        }
    group->updateLabel(String8("ui_menu_shop_dlc_avatars_title"),
                       count > 0 ? QK_UIPage_Shop_Archives::localisedText(s_avatarsTitleText) : String8());
}

void QK_UIPage_Shop_Details::assetNotify(const QK_MenuAsset* asset)
{
    // The avatar picture is requested as a cover asset, so notifications for other types are
    // ignored.
    if (asset && asset->m_type == MenuAssetType_Cover)
        patch(asset, m_targetAvatars);
}

// Returns true once a picture is on the actor, be it the asset's own or the default one for a
// broken asset. An asset that is neither ready nor broken gives false and leaves the loading
// animation running, so a later notification can finish the job.
bool QK_UIPage_Shop_Details::patch(const QK_MenuAsset* asset, Actor* target)
{
    if (!asset || !target)
        return false;
    if (asset->m_status == MenuAssetStatus_Ready && asset->patchActor(target, MenuAssetLayer_None))
    {
        stopAvatarsLoadingAnim();
        return true;
    }
    if (asset->m_status != MenuAssetStatus_Broken)
        return false;
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* broken = assets ? assets->getDefaultAsset(MenuAssetType_Cover, "broken_avatar") : nullptr;
    if (!broken || !broken->patchActor(m_targetAvatars, MenuAssetLayer_None))
        return false;
    stopAvatarsLoadingAnim();
    return true;
}

void QK_UIPage_Shop_Details::stopAvatarsLoadingAnim()
{
    // Also called by onExitBegin, so the loading animation does not outlast the visit when no
    // picture has arrived.
    if (m_avatarsWidget)
        m_avatarsWidget->playUITapeLabel(String8("IMAGE_LOADED"), false);
}

// Empties the texture set of the picture's material; false means there was no actor, graphic
// component or material to empty.
bool QK_UIPage_Shop_Details::clearAvatarsPreview()
{
    MaterialGraphicComponent* picture =
            m_targetAvatars ? m_targetAvatars->GetComponent<MaterialGraphicComponent>() : nullptr;
    GFX_MATERIAL* material = picture ? picture->getMaterial() : nullptr;
    if (!material)
        return false;
    material->m_texSet.clean();
    return true;
}

void QK_UIPage_Shop_Details::releaseTheHTTPAssets()
{
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance; assets && m_menuAssetAvatars)
        assets->releaseMenuAsset(m_menuAssetAvatars, this);
    // Cleared so that onStartDestroy, which may follow, does not release the same request twice.
    m_menuAssetAvatars = nullptr;
    if (m_coverShop)
        m_coverShop->setShopProduct(nullptr, 0);
}

void QK_UIPage_Shop_Details::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    processVideoStreaming();
}

// Two flags carry the clip's state: m_streamingVideo is set from the request until the clip ends
// or fails, m_playedVideo tells that it was already started on this visit. A normal run goes from
// 0/0 to 1/1 at the request and to 0/1 at the end, where the start condition no longer holds. A
// failure goes back to 0/0, but with an empty address.
void QK_UIPage_Shop_Details::processVideoStreaming()
{
    VexoComponent* video = m_vexoComponent;
    if (!video)
        return;
    if (video->isDiscarded() && !m_streamingVideo && !m_playedVideo)
    {
        // Without an address both flags stay 0, so this branch runs again at each update until
        // setDetails supplies one.
        if (m_videoURL.isEmpty())
        {
            video->setVideoURL(URL());
            video->setPlayRequested(0);
            return;
        }
        snapVideoPreviewToCoverAnchor(m_coverShop ? m_coverShop->getVideoAnchor() : nullptr);
        video->setVideoURL(m_videoURL);
        video->setPlayRequested(1);
        video->setLoadBufferSize(getVexoDefaultLoadBufferSizeForHttp());
        m_streamingVideo = 1;
        m_playedVideo = 1;
        return;
    }
    if (!m_streamingVideo)
        return;
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    // The displaying flag makes this happen once per clip, so the music is stopped when the
    // picture first appears and keeps playing while the clip still loads.
    if (video->isReady() && !m_displayingVideo && !video->hasError())
    {
        displayVideoPreview(1);
        if (music)
            music->stopMusic();
    }
    // Starving is passed on only once the clip is shown; the initial buffering does not count.
    if (m_displayingVideo)
        videoIsStarving(video->isStreamingStarving() ? 1 : 0);
    if (video->hasError())
    {
        // A clip that fails is given up for this visit: its address is
        // forgotten, or the idle component would ask for it again at once.
        QAN_LOG_WARNING("shop details: the preview '%s' failed; it is not asked again", m_videoURL.cStr());
        // The shop music is restarted only if the clip had been shown, since that is the point
        // where it was stopped. A clip that fails while loading never interrupted it.
        if (m_displayingVideo)
        {
            displayVideoPreview(0);
            if (music)
                music->enterShop();
        }
        m_videoURL = URL();
        stopVideo();
    }
    else if (video->hasEnded())
    {
        if (m_displayingVideo)
        {
            displayVideoPreview(0);
            if (music)
                music->enterShop();
        }
        // Played once a visit: the played flag stays until the page is left.
        m_streamingVideo = 0;
        // stopVideo would not do here: it also clears m_playedVideo, and with the address still
        // set the clip would start over at a following update.
        QK_UIVideoPreview::stopAndDiscard(video);
    }
}

void QK_UIPage_Shop_Details::displayVideoPreview(int on)
{
    if (m_coverShop)
        m_coverShop->setVideoPreviewPlaying(on);
    // Set even without a cover, because processVideoStreaming relies on it to decide when to stop
    // and restart the music.
    m_displayingVideo = on;
}

void QK_UIPage_Shop_Details::videoIsStarving(int starving)
{
    // Acts on changes only: m_videoStarveAndLoad remembers the last state, so the cover is not
    // told the same thing at each update.
    if (starving && !m_videoStarveAndLoad)
    {
        if (m_coverShop)
            m_coverShop->setVideoPreviewLoading(1);
        m_videoStarveAndLoad = 1;
    }
    else if (!starving && m_videoStarveAndLoad)
    {
        if (m_coverShop)
            m_coverShop->setVideoPreviewLoading(0);
        m_videoStarveAndLoad = 0;
    }
}

void QK_UIPage_Shop_Details::snapVideoPreviewToCoverAnchor(Actor* anchor)
{
    QK_UIVideoPreview::snapToAnchor(m_videoTargetActor, anchor);
}

void QK_UIPage_Shop_Details::stopVideo()
{
    QK_UIVideoPreview::stopAndDiscard(m_vexoComponent);
    m_streamingVideo = 0;
    m_playedVideo = 0;
}

void QK_UIPage_Shop_Details::clearVideo()
{
    if (m_vexoComponent)
        stopVideo();
    m_videoStarveAndLoad = 0;
    // Dropping the address keeps processVideoStreaming from requesting the clip again now that
    // stopVideo has cleared both flags.
    m_videoURL = URL();
}

void QK_UIPage_Shop_Details::initVideoActors()
{
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    if (scene)
        for (Actor* actor : scene->m_ActorsList)
        {
            if (!actor)
                continue;
            // The last clip component of the scene is the page's.
            if (VexoComponent* video = actor->GetComponent<VexoComponent>())
                m_vexoComponent = video;
            // Unlike the clip component, the first match is kept, and it also stays across later
            // entries because the member is not reset here.
            if (!m_videoTargetActor && actor->GetComponent<VexoTextureGraphicComponent>())
                m_videoTargetActor = actor;
        }
    // Runs after the search, so a component found just now is stopped as well, whatever it was
    // still playing.
    clearVideo();
}

} // namespace QAN
