/*
 * Fills, animates and clears a card that shows one dancer at a time. displayDancerCard writes the
 * labels, flag, avatar and buttons, and decides once whether the card has a clip; from then on
 * Update drives the rest, enabling buttons when their appearance has played and moving the clip
 * through loading, display and buffering. m_currentPlayerPicto is the shared state: while it is
 * null the card counts as hidden, and both the video update and the exit animation do nothing.
 * hideDancerCard undoes a display, while onStartDestroy only releases resources, without playing
 * animations.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardComponent.h"

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "core/file/URL.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/scene/Scene.h"
#include "engine/vexo/VexoConfiguration.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <strings.h>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GVX_DancerCardComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_DancerCardComponent)
QAN_IMPLEMENT_CREATION(QK_GVX_DancerCardComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_DancerCardComponent_Template)

ActorComponent* QK_GVX_DancerCardComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_GVX_DancerCardComponent();
}

namespace
{

// The two show labels are played by showButtons and polled by Update, so both must use the same
// text or a button would be enabled at the wrong time.
const String8 kLeftShow("BTN_LEFT_DISPLAY");
const String8 kRightShow("BTN_RIGHT_DISPLAY");
const String8 kBasicText("Basic_text");
const String8 kOnlineLevel("OnlineLevel");
const String8 kOnlineLevelLabel("OnlineLevelLabel");

// Gives null when the element is absent or has no menu component, so callers check the result
// before use.
QK_UIWidgetGroupMenu* buttonOf(const QK_UIWidgetGroup& card, const char* flag)
{
    Actor* element = card.getElementByFlag(String8(flag));
    return element ? element->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}

// Both "done" and "none" count as settled; in any other state the picto's clip address is not used
// yet.
bool videoRequestSettled(const QK_GVX_PlayerPicto& picto)
{
    return picto.m_dancercardVideo_RequestState == DancercardVideo_RequestState_done ||
           picto.m_dancercardVideo_RequestState == DancercardVideo_RequestState_none;
}

} // namespace

QK_GVX_DancerCardComponent::QK_GVX_DancerCardComponent()
    : m_WDG_AvatarContainer(new (MemoryId::mId_UI) QK_AvatarContainer())
{
}

QK_GVX_DancerCardComponent::~QK_GVX_DancerCardComponent()
{
    // The flag is let go first, then the avatar container, which this card owns from its
    // constructor on.
    unloadFlagAsset();
    deleteCategory(m_WDG_AvatarContainer);
}

String8 QK_GVX_DancerCardComponent::playableClipUrl(const String8& url)
{
    // The service's answer names the clip: only a secure address to a host
    // of the allow-list, and of a sane length, is handed to the player.
    if (url.isEmpty() || url.getLen() > s_maxClipUrlLength || strncasecmp(url.cStr(), "https://", 8) != 0 ||
        !ContentAccessPolicy::isUrlAllowed(url.cStr()))
        return String8();
    return url;
}

QK_UIWidgetGroupMenu* QK_GVX_DancerCardComponent::getLeftButton() const { return buttonOf(*this, "Refresh_btn"); }

QK_UIWidgetGroupMenu* QK_GVX_DancerCardComponent::getRightButton() const { return buttonOf(*this, "Join_btn"); }

void QK_GVX_DancerCardComponent::assetNotify(const QK_MenuAsset* asset) { m_flag.notify(asset); }

void QK_GVX_DancerCardComponent::onActorLoaded(HotReloadType hotReload)
{
    QK_UIWidgetGroupMenu::onActorLoaded(hotReload);
    // Cached for the card's lifetime and set back to null in onStartDestroy; updateVideo does
    // nothing while it is null.
    m_VexoComponent = GetActor() ? GetActor()->GetComponent<VexoComponent>() : nullptr;
}

void QK_GVX_DancerCardComponent::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    if (QK_UIPage* page = getParentPageComponent())
        page->initializeWidgetsList();
    for (QK_UIWidgetGroupMenu* button : {getLeftButton(), getRightButton()})
        if (button)
            button->addOrChangeStateTransition(ST_Highlighted, ST_Disabled, String8("DISABLE"));
    playUITapeLabel(String8("INIT"), false);
    m_offlineFlagDisplayed = 0;
    hideDancerCard(1);
    // Called on its own because hideDancerCard returns early when no picto is shown, which would
    // leave the buttons as they were loaded.
    hideButtons();
}

void QK_GVX_DancerCardComponent::displayHoroscope(int style)
{
    UITextBox* box = GetUITextBox(String8("Style_Name"));
    if (!box)
        return;
    // The style's name is kept as the box's text id while the box reads "-".
    box->setLoc(QK_Horoscope::getLocalisationId(EHoroscope(style)));
    box->setText(String8(QK_Horoscope::s_textNoHoroscope), 0);
}

void QK_GVX_DancerCardComponent::showAvatar(const QK_GVX_PlayerPicto& picto)
{
    Actor* anchorActor = getElementByFlag(String8("AvatarAnchor"));
    const QK_AvatarAnchor* anchor = anchorActor ? anchorActor->GetComponent<QK_AvatarAnchor>() : nullptr;
    // Without an anchor in the scene or an avatar database there is nothing to place, and the rest
    // of the card is still filled in.
    if (!anchor || !QK_AvatarDatabase::s_instance)
        return;
    const Actor* self = GetActor();
    const ObjectRef scene = self && self->getScene() ? self->getScene()->getRef() : ObjectRef();
    m_WDG_AvatarContainer->init(QK_AvatarDatabase::s_instance->makeCurrentQKAvatarUniqueID(picto.m_visuelIndex), scene,
                                PLAYER_NONE);
    m_WDG_AvatarContainer->registerAnchor(anchor);
}

// Chooses which buttons this dancer gets. A chosen button is not enabled here: its flag is raised
// and its show label started, and Update enables it once that label has finished. An unchosen one
// is disabled at once.
void QK_GVX_DancerCardComponent::showButtons(const QK_GVX_PlayerPicto& picto, QK_GVX_WorldMapType type)
{
    m_needToActiveLeftBtn = 0;
    m_needToActiveRightBtn = 0;
    const bool recapSession = type == QK_GVX_WorldMap_RecapSession;
    if (QK_UIWidgetGroupMenu* left = getLeftButton())
    {
        // Adding a friend makes sense only for someone else who is not a friend yet, and is not
        // offered on the recap map.
        if (!picto.m_isLocal && !picto.m_isFriend && !recapSession)
        {
            left->updateLocalisedLabel(kBasicText, LocalisationId(LOCID_FRIENDS_ADD));
            m_needToActiveLeftBtn = 1;
            playUITapeLabel(kLeftShow, false);
        }
        else
            left->setEnable(false);
    }
    if (picto.m_currentState == QK_GVX_PlayerPicto_FriendOffline)
    {
        // Remembered so that hideDancerCard plays the matching HIDE_OFFLINE only when the offline
        // mark was shown.
        m_offlineFlagDisplayed = 1;
        playUITapeLabel(String8("SHOW_OFFLINE"), false);
    }
    if (QK_UIWidgetGroupMenu* right = getRightButton())
    {
        if (picto.m_currentState != QK_GVX_PlayerPicto_Pause &&
            picto.m_currentState != QK_GVX_PlayerPicto_FriendOffline && !recapSession)
        {
            right->updateLocalisedLabel(kBasicText,
                                        LocalisationId(picto.m_isLocal ? LOCID_FRIENDS_CREATE : LOCID_FRIENDS_JOIN));
            m_needToActiveRightBtn = 1;
            playUITapeLabel(kRightShow, false);
        }
        else
            right->setEnable(false);
    }
    // Each flag is 0 or 1, so the sum counts the buttons. Outside a recap, an active stranger
    // gives 1 + 1 = 2 and TWO_BTN; the local player gets only the right one, so 0 + 1 = 1 and
    // ONE_BTN. With 0 neither layout label is played.
    const int shown = m_needToActiveLeftBtn + m_needToActiveRightBtn;
    if (shown == 2)
        playUITapeLabel(String8("TWO_BTN"), false);
    else if (shown == 1)
        playUITapeLabel(String8("ONE_BTN"), false);
}

// Keeps the picto's address, not a copy: updateVideo and hideDancerCard read through it on later
// frames, so the picto must outlive its display or be hidden first.
void QK_GVX_DancerCardComponent::displayDancerCard(const QK_GVX_PlayerPicto* picto, QK_GVX_WorldMapType type)
{
    // The comparison is by address, so asking again for the same picto neither restarts the
    // animations nor refreshes changed data.
    if (picto == m_currentPlayerPicto)
        return;
    // The outgoing picto's widget must be told before the pointer is overwritten, as nothing else
    // here remembers it.
    if (m_currentPlayerPicto && m_currentPlayerPicto->m_WidgetGroupCmpnt)
        m_currentPlayerPicto->m_WidgetGroupCmpnt->playDancerCardAnim(QK_GVX_PlayerPicto_Anim_DancerCard_None, this);
    m_currentPlayerPicto = picto;
    if (!picto)
        return;

    if (type == QK_GVX_WorldMap_RecapSession)
    {
        clearLabel(kOnlineLevelLabel);
        clearLabel(kOnlineLevel);
    }
    else
    {
        updateLocalisedLabel(kOnlineLevelLabel, LocalisationId(LOCID_GVX_ONLINELEVEL_LABEL));
        // Ranks below 1000 are padded to three digits, so 7 reads "007" and 999 reads "999"; from
        // 1000 up a fixed localised text is shown instead.
        if (picto->m_playerGlobalRank >= 1000)
            updateLocalisedLabel(kOnlineLevel, LocalisationId(LOCID_ONLINESCORE_MAX));
        else
        {
            clearLabel(kOnlineLevel);
            String8 level;
            level.setTextFormat("%03d", int(picto->m_playerGlobalRank));
            updateLabel(kOnlineLevel, level);
        }
    }
    updateLabel(String8("AccountName"), picto->m_accountName);
    updateLabel(String8("PlayerName"), picto->m_playerName);
    displayHoroscope(picto->m_playerStyleId);
    loadFlagAsset(picto->m_playerCountry);
    showAvatar(*picto);
    if (Actor* icon = getElementByFlag(String8("QKTV_icon")))
        if (TextureGraphicComponent* texture = icon->GetComponent<TextureGraphicComponent>())
            texture->setIsDrawEnabled(picto->m_currentState == QK_GVX_PlayerPicto_QKTV ? 1 : 0);
    showButtons(*picto, type);

    // The old clip is stopped before the flags are set for the new dancer. Starting with the video
    // hidden and buffering on makes updateVideo go through its first-display step again.
    stopVideo();
    m_IsStreamingVideo = 0;
    m_displayVideo = 0;
    m_displayBuffering = 1;
    // Decided once per display: a picto whose request is still pending, or whose address is
    // refused, gets the layout without video.
    if (videoRequestSettled(*picto))
        m_IsStreamingVideo = playableClipUrl(picto->m_dancerCardVideoURL).isEmpty() ? 0 : 1;

    playUITapeLabel(String8("FROM_PICTO"), false);
    if (m_IsStreamingVideo)
    {
        playUITapeLabel(String8("WITH_VIDEO"), false);
        // The collision box follows the layout: 350 high with a clip, 200 without. Each branch
        // sets both the offsets and the size, since the box still holds the values of the card
        // shown before.
        m_collisionBox.m_centerOffsetX = 0.0f;
        m_collisionBox.m_centerOffsetY = -40.0f;
        m_collisionBox.setSize(m_collisionBox.m_center, 400.0f, 350.0f);
    }
    else
    {
        playUITapeLabel(String8("WITHOUT_VIDEO"), false);
        m_collisionBox.m_centerOffsetX = 0.0f;
        m_collisionBox.m_centerOffsetY = -10.0f;
        m_collisionBox.setSize(m_collisionBox.m_center, 400.0f, 200.0f);
    }
    if (QK_UIWidgetGroupMenu_PlayerPicto* widget = picto->m_WidgetGroupCmpnt)
    {
        widget->enablePlayerHalo(0);
        widget->playDancerCardAnim(QK_GVX_PlayerPicto_Anim_DancerCard_To, this);
    }
    // Counts a view once per display and not once per loop, since showing the same picto again
    // returns at the top.
    if (m_IsStreamingVideo)
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            *tags->tagPlayerRecap.m_NBADVIEW += 1;
}

// Does nothing when no dancer is shown, so repeated calls are harmless. A non-zero argument also
// plays the picto's return animation; with zero the caller gets the rest of the clean-up without
// it.
void QK_GVX_DancerCardComponent::hideDancerCard(int immediate)
{
    if (!m_currentPlayerPicto)
        return;
    stopVideo();
    m_IsStreamingVideo = 0;
    unloadFlagAsset();
    m_WDG_AvatarContainer->unspawnAvatar();
    // Has to run while m_currentPlayerPicto is still set, as the widget is reached through it.
    if (immediate && m_currentPlayerPicto->m_WidgetGroupCmpnt)
        m_currentPlayerPicto->m_WidgetGroupCmpnt->playDancerCardAnim(QK_GVX_PlayerPicto_Anim_DancerCard_From, this);
    m_currentPlayerPicto = nullptr;
    hideButtons();
    playUITapeLabel(String8("TO_PICTO"), false);
    if (m_offlineFlagDisplayed)
    {
        m_offlineFlagDisplayed = 0;
        playUITapeLabel(String8("HIDE_OFFLINE"), false);
    }
}

void QK_GVX_DancerCardComponent::hideButtons()
{
    const std::pair<QK_UIWidgetGroupMenu*, const char*> buttons[] = {{getLeftButton(), "BTN_LEFT_HIDE"},
                                                                     {getRightButton(), "BTN_RIGHT_HIDE"}};
    for (const auto& [button, label] : buttons)
    {
        if (!button)
            continue;
        button->setEnable(false);
        button->resetPlayersOver();
        playUITapeLabel(String8(label), false);
    }
    // Lowering the flags matters when a button is hidden while its show label is still playing:
    // otherwise Update would enable the hidden button as soon as that label ended.
    m_needToActiveLeftBtn = 0;
    m_needToActiveRightBtn = 0;
}

// Passes every label through to the base class except EXIT_FORWARD, which is swapped for the exit
// that fits the current layout.
void QK_GVX_DancerCardComponent::playUITapeLabel(const String8& label, bool onBrick)
{
    if (label != String8("EXIT_FORWARD"))
    {
        QK_UIWidgetGroupMenu::playUITapeLabel(label, onBrick);
        return;
    }
    // Leaving the page: the card leaves its own way, and not at all when
    // it shows nobody.
    if (!m_currentPlayerPicto)
        return;
    QK_UIWidgetGroupMenu::playUITapeLabel(String8(m_IsStreamingVideo ? "EXIT_VIDEO" : "EXIT_NOVIDEO"), onBrick);
    // This plays the hide labels through this same method, but none of them is EXIT_FORWARD, so
    // the call does not loop. The picto stays set here; hideDancerCard clears it later.
    hideButtons();
}

// The buttons count as part of the card, even where they reach beyond its own box, but only while
// they are enabled.
bool QK_GVX_DancerCardComponent::hasCursorOver(unsigned int player) const
{
    if (QK_UIWidgetGroupMenu::hasCursorOver(player))
        return true;
    for (const QK_UIWidgetGroupMenu* button : {getLeftButton(), getRightButton()})
        if (button && button->isEnabled() && button->hasCursorOver(player))
            return true;
    return false;
}

void QK_GVX_DancerCardComponent::stopVideo() { QK_UIVideoPreview::stopAndDiscard(m_VexoComponent); }

// Loops the clip by reopening it: an ended clip is stopped, and once the player reports itself
// discarded the address is set and play is requested again. Nothing happens while
// m_IsStreamingVideo is 0, so a card displayed without a clip stays that way.
void QK_GVX_DancerCardComponent::updateVideo()
{
    VexoComponent* video = m_VexoComponent;
    const QK_GVX_PlayerPicto* picto = m_currentPlayerPicto;
    if (!video || !picto || !m_IsStreamingVideo || !videoRequestSettled(*picto) || !m_autoLoop)
        return;
    if (video->hasEnded())
        stopVideo();
    // Read from the picto and checked again on each call, so an address that no longer passes
    // leads to an empty URL and no play request.
    const String8 url = playableClipUrl(picto->m_dancerCardVideoURL);
    if (video->isDiscarded())
    {
        video->setVideoURL(url.isEmpty() ? URL() : URL(url));
        video->setPlayRequested(url.isEmpty() ? 0 : 1);
        if (!url.isEmpty())
            video->setLoadBufferSize(getVexoDefaultLoadBufferSizeForHttp());
    }
    // The picture is revealed once per display, and only when the player is ready and has data;
    // until then the buffering test below is not reached.
    if (!m_displayVideo)
    {
        if (!url.isEmpty() && video->isReady() && !video->isStreamingStarving())
        {
            m_displayVideo = 1;
            playUITapeLabel(String8("DISPLAY_VIDEO"), false);
        }
        return;
    }
    const int buffering = !video->isReady() || video->isStreamingStarving() ? 1 : 0;
    // A label is played only when the state changes. As m_displayBuffering starts at 1, the first
    // smooth frame after DISPLAY_VIDEO gives 0 against 1 and plays HIDE_BUFFERING; later smooth
    // frames play nothing.
    if (buffering != m_displayBuffering)
    {
        m_displayBuffering = buffering;
        playUITapeLabel(String8(buffering ? "DISPLAY_BUFFERING" : "HIDE_BUFFERING"), false);
    }
}

void QK_GVX_DancerCardComponent::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    m_WDG_AvatarContainer->Update(dt);
    // A button takes input once its appearance has played.
    if (m_needToActiveRightBtn && !isPlayingUITapeLabel(kRightShow))
    {
        if (QK_UIWidgetGroupMenu* right = getRightButton())
            right->setEnable(true);
        // Lowered even if the button is missing, so the check is made once per appearance.
        m_needToActiveRightBtn = 0;
    }
    if (m_needToActiveLeftBtn && !isPlayingUITapeLabel(kLeftShow))
    {
        if (QK_UIWidgetGroupMenu* left = getLeftButton())
            left->setEnable(true);
        m_needToActiveLeftBtn = 0;
    }
    updateVideo();
}

void QK_GVX_DancerCardComponent::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    // Hides with the picto's return animation, so a card that becomes active again starts empty.
    hideDancerCard(1);
}

void QK_GVX_DancerCardComponent::onStartDestroy()
{
    // The clip is stopped while the component pointer is still held, because stopVideo works
    // through it. The picto is then simply forgotten, without touching its widget.
    stopVideo();
    m_VexoComponent = nullptr;
    m_currentPlayerPicto = nullptr;
    unloadFlagAsset();
    m_WDG_AvatarContainer->unspawnAvatar();
    QK_UIWidgetGroupMenu::onStartDestroy();
}

} // namespace QAN
