/*
 * Builds the main song carousel: a ring of home, song, shop and game-mode covers that the base
 * class shows through its fifteen slots. buildCoverList collects the content and lays out the
 * ring, and the set-up, scroll and home paths then read it through descriptors whose ids index
 * m_contentList and m_dlcList, so those lists and the ring have to be rebuilt together. Whenever
 * the centre moves, cover pictures are requested again around it and the visible song covers are
 * given their data anew. The page also switches the home button with the home group, keeps an
 * avatar anchor registered while open, and feeds the video preview.
 */
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GameModule_Main.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverGameMode.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/vexo/VexoConfiguration.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Main, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Main)
QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Main_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Main_Template)

ActorComponent* QK_UIPage_CVF_Main_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_CVF_Main();
}

namespace
{
// Null when there is no modules manager or when the main-menu module is not of this type, so
// callers test the result before reading its flags.
QK_GameModule_Main* mainModule()
{
    const QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    return modules ? dynamic_cast<QK_GameModule_Main*>(modules->getGameModule(EGameModule_MainMenu)) : nullptr;
}

// The recap's random highlight draws from the game's shared seeder, seeded
// from the console clock, so runs with the same input repeat and no other
// user of a process-wide generator moves the choice.
u32 drawHighlight(u32 count)
{
    // Needs count of at least 1: with 0, count - 1 would wrap to 4294967295.
    // initializeCurrentHighlighted draws only once it has a candidate, and with a single one the
    // range is 0 to 0.
    return Seeder::getSharedSeeder().GetU32(0, count - 1);
}
} // namespace

QK_UIPage_CVF_Main::QK_UIPage_CVF_Main() : m_videoPreview("song carousel", &QK_UIMenuMusicManager::enterCoverflow) {}
// The avatar manager was handed a pointer to the anchor, so it is withdrawn here too. After a
// normal exit this does nothing, because onExitEnd has already cleared the pointer.
QK_UIPage_CVF_Main::~QK_UIPage_CVF_Main() { unregisterAvatarAnchor(); }

void QK_UIPage_CVF_Main::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
    QAN_SERIALIZE_MEMBER(m_homeButtonFriendly);
}

// ---------------------------------------------------------------- ring

void QK_UIPage_CVF_Main::buildDlcList()
{
    m_dlcList.clear();
    // The first three downloadable songs of the shop's songs tab.
    QK_ShopManager* shop = QK_ShopManager::get();
    // A missing shop counts as not ready. The flag is kept apart from the list because "ready but
    // empty" and "not ready yet" give the shop covers different ids in
    // setShopCoverDescriptorIndexValues.
    m_dlcReady = shop && shop->isDlcListReady() ? 1 : 0;
    if (!m_dlcReady)
        return;
    // The list holds plain pointers to the shop's products, and a shop cover's id is an index into
    // it, so its order decides which cover shows which product.
    for (const QK_ShopProduct* product : shop->getProductList(EShopFilter_DlcSongs))
        if (m_dlcList.size() < 3)
            m_dlcList.push_back(product);
}

// Collects the three sources of the ring (classic-mode albums, party master availability, shop
// products) before laying it out. The layout reads all three, so buildRingFromContent has to come
// last. The parameter is ignored.
void QK_UIPage_CVF_Main::buildCoverList(int /*param*/)
{
    m_contentList.clear();
    if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
        songs->getCoverflowAlbumsAvailableIn(m_contentList, SongGameMode_Classic);
    // Offered only when at least one song entry is available in that mode; without a song database
    // it stays off. Both the ring's layout and the size of the game-mode pool depend on this flag.
    m_partyMasterOffered = 0;
    if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
    {
        QK_SongDatabaseEntryRefPtrList party;
        songs->fillSongEntryList(party, QK_UIWidgetGroupMenu_CoverGameMode::modeFlags(SongGameMode_PartyMaster), 0, 0,
                                 SongVersion_Any, SGM_Status_Available, 0, 0);
        m_partyMasterOffered = party.empty() ? 0 : 1;
    }
    buildDlcList();
    buildRingFromContent();
}

// Lays the ring out in groups of three. The home group takes indices 0 to 2 with the recommended
// song at 1, a position that isHomeGroup, goHome and prepareMenuAssets rely on as a literal
// number. An album id of -1 marks the recommended song; other album ids index m_contentList.
void QK_UIPage_CVF_Main::buildRingFromContent()
{
    m_coverList.clear();
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_HOME_LEFT, -1});
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, -1});
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_HOME_RIGHT, -1});
    for (u32 i = 0; i < m_contentList.size(); ++i)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, s32(i)});
    // Shop covers close the last group of songs, or make a group of their
    // own; the party master's cover, when offered, ends theirs, so the
    // game-mode group stays whole and the ring a run of whole groups.
    const u32 taken = u32(m_coverList.size()) + (m_partyMasterOffered ? 1u : 0u);
    // Yields 1 to 3 shop covers, never 0. With 10 songs and no party master, taken is 13, so 2
    // shops follow and the ring has 3 + 10 + 2 + 3 = 18 entries. With the party master taken is
    // 14, one shop is enough, and the ring still has 18.
    const u32 shops = taken % 3 == 0 ? 3u : 3u - taken % 3;
    for (u32 i = 0; i < shops; ++i)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_SHOP, s_shopLoading});
    // The shop entries were added with the loading id; this gives them the ids that fit what is
    // already known about the shop.
    setShopCoverDescriptorIndexValues();
    if (m_partyMasterOffered)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_GAMEMODE, SongGameMode_PartyMaster});
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_GAMEMODE, SongGameMode_OnStage});
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_GAMEMODE, SongGameMode_Battle});
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_GAMEMODE, SongGameMode_Mashup});
}

// Writes what each shop entry shows into its id: an index into m_dlcList, or one of the loading,
// offline and hidden markers. Only descriptors change here, so covers already on screen need
// updateCoversData afterwards, as checkShopStatus does.
void QK_UIPage_CVF_Main::setShopCoverDescriptorIndexValues()
{
    u32 product = 0;
    bool first = true;
    for (QK_CoverDescriptor& desc : m_coverList)
    {
        if (desc.m_coverType != CVF_COVERTYPE_SHOP)
            continue;
        // When there is nothing to sell, only the first shop entry in the ring carries the offline
        // marker and the others are hidden. With three shop entries the result is offline, hidden,
        // hidden.
        const s32 candidate = first ? s_shopOffline : s_shopHidden;
        if (m_dlcReady && !m_dlcList.empty())
        {
            // Products are dealt out in ring order until they run out. With two products and three
            // shop entries the ids become 0, 1 and hidden; with fewer entries than products, the
            // later products get no cover.
            if (product < m_dlcList.size())
                desc.m_coverId = s32(product++);
            else
                desc.m_coverId = s_shopHidden;
        }
        else if (m_dlcReady)
        {
            desc.m_coverId = candidate;
            first = false;
        }
        else if (m_hasShopConnectionResult)
        {
            // When the shop is online but its list is not ready, the ids are left as they are, so
            // freshly built entries keep the loading marker.
            if (!m_isShopOnline)
            {
                desc.m_coverId = candidate;
                first = false;
            }
        }
        else
            desc.m_coverId = s_shopLoading;
    }
}

// Called on each update but acts once per visit: the flag stops later calls until onEnterBegin
// clears it. The flag is set before the ids are worked out because they depend on it.
void QK_UIPage_CVF_Main::checkShopStatus()
{
    if (m_hasShopConnectionResult)
        return;
    // No connection manager in this build: the shop answers offline at once,
    // so the ring shows its one entry cover.
    m_hasShopConnectionResult = 1;
    m_isShopOnline = 0;
    setShopCoverDescriptorIndexValues();
    updateCoversData(CVF_COVERTYPE_SHOP);
}

void QK_UIPage_CVF_Main::refreshCoverflow()
{
    buildCoverList(-1);
    setShopCoverDescriptorIndexValues();
    updateCoversData(CVF_COVERTYPE_SHOP);
}

// Sizes the pool by how many covers of a type may be needed at once. The fifteen albums match the
// fifteen slots, and three is the most shop entries the ring can hold. The game-mode count uses
// the flag set by buildCoverList, so the list must be built first.
void QK_UIPage_CVF_Main::buildPool()
{
    fillPool(CVF_COVERTYPE_ALBUM, 15);
    fillPool(CVF_COVERTYPE_HOME_RIGHT, 1);
    fillPool(CVF_COVERTYPE_HOME_LEFT, 1);
    fillPool(CVF_COVERTYPE_SHOP, 3);
    // The party master's cover shows beside the game-mode group.
    fillPool(CVF_COVERTYPE_GAMEMODE, m_partyMasterOffered ? 4 : 3);
}

// ---------------------------------------------------------------- covers

void QK_UIPage_CVF_Main::setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor)
{
    if (!actor)
        return;
    if (desc.m_coverType == CVF_COVERTYPE_ALBUM)
    {
        QK_UIWidgetGroupMenu_CoverAlbum* cover = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>();
        QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
        QK_SongDatabaseEntry* song = nullptr;
        s32 recommended = 0;
        // The recommended cover has no entry in m_contentList. Its song is the first one the
        // content advisor pushes, replaced by that song's first album when it has any.
        if (desc.m_coverId == -1)
        {
            song = advisor ? advisor->getFirstSongEntryPushed() : nullptr;
            if (song && song->hasAlbums())
                song = song->getAlbums()[0];
            recommended = 1;
        }
        else if (u32(desc.m_coverId) < m_contentList.size())
            song = m_contentList[u32(desc.m_coverId)];
        // Without a song that has a descriptor the cover is left untouched, including its
        // recommended and bonus flags. Both flags are written on every successful assignment
        // because pooled covers are reused and could carry those of an earlier song.
        if (cover && song && song->getDescriptor())
        {
            const s32 bonus = advisor ? advisor->isSongEntryPushed(song, 1, SongGameMode_Max) : 0;
            cover->setAssociatedAlbum(song, 1);
            cover->m_isRecommended = recommended;
            cover->m_isBonusMojo = bonus;
        }
    }
    else if (desc.m_coverType == CVF_COVERTYPE_GAMEMODE)
    {
        if (auto* cover = actor->GetComponent<QK_UIWidgetGroupMenu_CoverGameMode>())
            cover->setAssociatedData(SongGameMode(desc.m_coverId));
    }
    // Shop and home covers show their data with their own widgets.
}

// Undoes setCoverSpecificData for the slot's actor: an album cover lets go of its song and a
// game-mode cover releases its data. Covers of other types are given nothing there, so nothing is
// taken back.
void QK_UIPage_CVF_Main::cleanCoverSpecificData(u32 slot)
{
    if (slot >= m_actorsCarousel.size() || !m_actorsCarousel[slot].m_widgetActor)
        return;
    if (QK_UIWidgetGroupMenu_CoverAlbum* cover =
                m_actorsCarousel[slot].m_widgetActor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>())
        cover->setAssociatedAlbum(nullptr, 1);
    else if (auto* mode = m_actorsCarousel[slot].m_widgetActor->GetComponent<QK_UIWidgetGroupMenu_CoverGameMode>())
        mode->releaseAssociatedData();
}

void QK_UIPage_CVF_Main::updateCoversData(ECoverType type)
{
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        // Slot 7 shows the ring's centre, so slots 0 to 14 stand for offsets -7 to 7. With the
        // centre at ring index 10, slot 5 is offset -2 and shows entry 8.
        const QK_CoverDescriptor desc = getRelativeCoverDesc(m_currentCenter, s32(s) - s32(s_centerSlot));
        if (desc.isValid() && desc.m_coverType == type)
            setCoverSpecificData(desc, m_actorsCarousel[s].m_widgetActor);
    }
}

void QK_UIPage_CVF_Main::updateCoverWidgetState(u32 slot)
{
    QK_UIPage_CVF_Base::updateCoverWidgetState(slot);
    QK_UIWidgetGroupMenu* widget = slot < m_actorsCarousel.size() && m_actorsCarousel[slot].m_widgetActor
                                           ? m_actorsCarousel[slot].m_widgetActor->GetComponent<QK_UIWidgetGroupMenu>()
                                           : nullptr;
    // The recommended look is played only in the centre group. The FALSE label is played as well
    // as the TRUE one, so a cover leaving the centre or coming back from the pool does not keep
    // the look.
    if (widget)
        widget->playUITapeLabel(String8(isInGroup(slot, CVF_CAROUSEL_GROUP_CENTER) && widget->m_isRecommended
                                                ? "IS_RECOMMENDED_TRUE"
                                                : "IS_RECOMMENDED_FALSE"),
                                false);
}

// Brings the stars and bonus state of a group's covers up to date, then sets the home button
// according to whether that group is the home group. Empty slots are skipped.
void QK_UIPage_CVF_Main::prepareGroup(ECarouselPos group)
{
    for (u32 s = u32(group); s < u32(group) + 3 && s < m_actorsCarousel.size(); ++s)
    {
        Actor* actor = m_actorsCarousel[s].m_widgetActor;
        if (!actor)
            continue;
        if (QK_UIWidgetGroupMenu_CoverAlbum* album = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>())
            album->updateStarState();
        else if (auto* mode = actor->GetComponent<QK_UIWidgetGroupMenu_CoverGameMode>())
            mode->updateStarState();
        if (QK_UIWidgetGroupMenu* widget = actor->GetComponent<QK_UIWidgetGroupMenu>())
            widget->updateBonusMojoState();
    }
    setHomeButtonIsVorta(isHomeGroup(group) ? 1 : 0);
}

// Requests the expanded data of the group's album covers. unprepareExpand releases it through the
// same slots, so it has to run while those actors are still in place, as goHome takes care to do.
void QK_UIPage_CVF_Main::prepareExpand(ECarouselPos group)
{
    for (u32 s = u32(group); s < u32(group) + 3 && s < m_actorsCarousel.size(); ++s)
        if (Actor* actor = m_actorsCarousel[s].m_widgetActor)
            if (QK_UIWidgetGroupMenu_CoverAlbum* album = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>())
                album->requestExpandData();
}

void QK_UIPage_CVF_Main::unprepareExpand(ECarouselPos group)
{
    for (u32 s = u32(group); s < u32(group) + 3 && s < m_actorsCarousel.size(); ++s)
        if (Actor* actor = m_actorsCarousel[s].m_widgetActor)
            if (QK_UIWidgetGroupMenu_CoverAlbum* album = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>())
                album->releaseExpandData();
}

// Subtracting the centre group's first slot gives the offset of the group's middle cover: 0 for
// the centre group, -3 for the middle left, 3 for the middle right. The group is home when that
// middle cover is ring entry 1, so a side group can be tested before it reaches the centre.
bool QK_UIPage_CVF_Main::isHomeGroup(ECarouselPos group) const
{
    return !m_coverList.empty() &&
           getRelativeCoverDescIdx(m_currentCenter, s32(group) - s32(CVF_CAROUSEL_GROUP_CENTER)) == 1;
}

void QK_UIPage_CVF_Main::setHomeButtonIsVorta(int isHome)
{
    QK_UIWidgetGroupMenu* widget = m_homeButtonActor ? m_homeButtonActor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
    // Acts on a change only, so the labels are not replayed at every step. Without a button the
    // stored state stays as it was, and a later call can still apply the change.
    if ((isHome != 0) == (m_homeButtonIsVorta != 0) || !widget)
        return;
    if (isHome)
    {
        // On the first display there is no enabled button to animate away, so it is hidden
        // directly. After a scroll it plays its disabling label instead, and leaves its
        // highlighted state first if it was in it.
        if (m_hasJustEnteredPage)
        {
            widget->setEnable(false);
            widget->playUITapeLabel(String8("HIDE"), false);
        }
        else
        {
            widget->playUITapeLabel(String8("DISABLE"), false);
            if (widget->getCurrentState() && widget->getCurrentState()->m_ID == ST_Highlighted)
                widget->playUITapeLabel(String8("MOUSE_OUT"), false);
            widget->setEnable(false);
        }
        // In free fitness mode the centre labels are left alone here; refreshVisualState keeps the
        // page on CENTER_OFF in that mode, even on the home group.
        if (!fitnessFreeModeOn())
            playPageAnim(String8("CENTER_ON"), Transition_Max, false);
    }
    else
    {
        widget->playUITapeLabel(String8("IS_HOME"), false);
        widget->playUITapeLabel(String8("ENABLE"), false);
        widget->setEnable(true);
        if (!fitnessFreeModeOn())
            playPageAnim(String8("CENTER_OFF"), Transition_Max, false);
    }
    m_homeButtonIsVorta = isHome;
}

// ---------------------------------------------------------------- entry, exit, scrolling

void QK_UIPage_CVF_Main::initEnteringCover()
{
    // A first visit has no position to restore, so the page opens on the recommended song, the
    // first album entry with id -1. A position kept by onExitEnd is used as it stands.
    if (m_enteringCover == -1)
    {
        const s32 album = findCoverDesc(CVF_COVERTYPE_ALBUM, -1);
        if (album != -1)
            setEnteringCover(album);
    }
    QK_UIPage_CVF_Base::initEnteringCover();
}

// Prefers the remembered cover, whose index 0 to 2 maps to slots 6 to 8, so 2 means slot 8. If
// nothing is remembered or that slot is empty, it takes the first album cover of the centre group,
// or null when the group has none.
Actor* QK_UIPage_CVF_Main::getDefaultHighlighted()
{
    if (m_lastCoverHighlighted != -1)
    {
        const u32 slot = u32(m_lastCoverHighlighted) + CVF_CAROUSEL_GROUP_CENTER;
        if (slot < m_actorsCarousel.size() && m_actorsCarousel[slot].m_widgetActor)
            return m_actorsCarousel[slot].m_widgetActor;
    }
    for (u32 s = CVF_CAROUSEL_GROUP_CENTER; s < CVF_CAROUSEL_GROUP_CENTER + 3 && s < m_actorsCarousel.size(); ++s)
        if (const QK_UIWidgetGroupMenu_Cover* cover = getSlotCover(s))
            if (cover->getCoverType() == CVF_COVERTYPE_ALBUM)
                return m_actorsCarousel[s].m_widgetActor;
    return nullptr;
}

// After a recap reached by auto dance, another song is proposed: the draw is among the centre
// group's album covers except the last highlighted one. With 1 remembered and three albums, the
// candidates are 0 and 2. If none qualifies the remembered index stands.
void QK_UIPage_CVF_Main::initializeCurrentHighlighted()
{
    QK_GameModule_Main* module = mainModule();
    if (module && module->m_backFromRecapAutoDance)
    {
        s32 candidates[3];
        u32 count = 0;
        for (s32 i = 0; i < 3; ++i)
        {
            const QK_UIWidgetGroupMenu_Cover* cover = getSlotCover(CVF_CAROUSEL_GROUP_CENTER + u32(i));
            if (i != m_lastCoverHighlighted && cover && cover->getCoverType() == CVF_COVERTYPE_ALBUM)
                candidates[count++] = i;
        }
        if (count > 0)
            m_lastCoverHighlighted = candidates[drawHighlight(count)];
        // Cleared even when nothing was drawn, so one recap changes the highlight at most once.
        // onEnterBegin also reads this flag, before its base call.
        module->m_backFromRecapAutoDance = 0;
    }
    QK_UIPage_CVF_Base::initializeCurrentHighlighted();
}

void QK_UIPage_CVF_Main::onEnterBegin()
{
    // The advisor's content is rebuilt before the base class starts entering, because the
    // recommended cover and the bonus flags are read from it.
    if (QK_ContentAdvisor* advisor = QK_ContentAdvisor::get())
        advisor->buildContent();
    m_hasShopConnectionResult = 0;
    // Stays set until the first goLeft or goRight and makes setHomeButtonIsVorta hide the button
    // directly instead of playing its disabling label.
    m_hasJustEnteredPage = 1;
    if (QK_GameModule_Main* module = mainModule())
        if (module->m_backFromRecapAutoDance)
            m_recommendedIndex = -1;
    QK_UIPage_CVF_Base::onEnterBegin();
    m_videoPreview.initVideoActors(GetActor() ? GetActor()->getScene() : nullptr);
    setDancercardTopRightButton();
    playPageAnim(String8(fitnessFreeModeOn() ? "IS_SWEAT" : "IS_NORMAL"), Transition_Max, false);
}

bool QK_UIPage_CVF_Main::fitnessFreeModeOn()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive() && sweat->isFreeMode();
}

// Replays the labels for the current state without checking what was played before, for use when
// the fitness mode may have changed while the page is open. Free fitness mode always gets
// CENTER_OFF; otherwise the centre label follows the home group.
void QK_UIPage_CVF_Main::refreshVisualState()
{
    for (const QK_WidgetCover& slot : m_actorsCarousel)
        if (Actor* actor = slot.m_widgetActor)
            if (auto* container = actor->GetComponent<QK_UIWidgetGroupMenu_CoverContainer>())
                container->updateChildrenState();
    if (fitnessFreeModeOn())
    {
        playPageAnim(String8("IS_SWEAT"), Transition_Max, false);
        playPageAnim(String8("CENTER_OFF"), Transition_Max, false);
        return;
    }
    playPageAnim(String8("IS_NORMAL"), Transition_Max, false);
    playPageAnim(String8(isHomeGroup(CVF_CAROUSEL_GROUP_CENTER) ? "CENTER_ON" : "CENTER_OFF"), Transition_Max, false);
}

void QK_UIPage_CVF_Main::onEnterEnd()
{
    registerAvatarAnchor();
    setDancercardTopRightButton();
    QK_UIPage_CVF_Base::onEnterEnd();
}

// Searches the page's direct children by friendly name. The loop does not stop at a match, so with
// several children of that name the last one decides. Null when the page has no actor or no such
// child.
QK_UIWidgetGroupMenu_ChangePage_Dancercard* QK_UIPage_CVF_Main::dancercardButton() const
{
    QK_UIWidgetGroupMenu_ChangePage_Dancercard* button = nullptr;
    if (const Actor* page = GetActor())
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            if (child && child->getUserFriendly() == String8(s_dancercardButtonFriendly))
                button = child->GetComponent<QK_UIWidgetGroupMenu_ChangePage_Dancercard>();
        }
    return button;
}

void QK_UIPage_CVF_Main::registerAvatarAnchor()
{
    const QK_AvatarAnchor* anchor = QK_AvatarAnchor::ofWidget(dancercardButton());
    QK_AvatarManager* avatars = QK_AvatarManager::getptr();
    if (!anchor || !avatars)
        return;
    // Only one anchor is remembered, so a different earlier one is withdrawn first; otherwise
    // nothing would be left to unregister it by.
    if (m_buttonAvatarAnchor && m_buttonAvatarAnchor != anchor)
        unregisterAvatarAnchor();
    avatars->registerAnchor(PLAYER_0, anchor);
    m_buttonAvatarAnchor = anchor;
    // A reference to the anchor's actor is kept beside the raw pointer. It can be resolved later
    // to learn whether the actor still exists, which the pointer alone cannot tell.
    m_buttonAvatarElement = anchor->GetActor() ? ActorRef(anchor->GetActor()->getRef()) : ActorRef();
}

void QK_UIPage_CVF_Main::unregisterAvatarAnchor()
{
    if (!m_buttonAvatarAnchor)
        return;
    // An anchor whose actor is gone (the scene unloading) is not read again.
    QK_AvatarManager* avatars = QK_AvatarManager::getptr();
    if (avatars && m_buttonAvatarElement.getActor())
        avatars->unregisterAnchor(m_buttonAvatarAnchor);
    // Both are cleared even if the manager or the actor is gone, so the destructor, onExitEnd and
    // registerAvatarAnchor can all call this without unregistering twice.
    m_buttonAvatarAnchor = nullptr;
    m_buttonAvatarElement = ActorRef();
}

// With no dancer card the button offers to create one; otherwise it shows the card linked to the
// first player. When cards exist but none is linked to that player, the button keeps its present
// look.
void QK_UIPage_CVF_Main::setDancercardTopRightButton()
{
    QK_UIWidgetGroupMenu_ChangePage_Dancercard* button = dancercardButton();
    QK_GameManager* game = QK_GameManager::getptr();
    if (!button || !game)
        return;
    if (game->getUserDancerCardsNumbers() == 0)
    {
        button->setAsCreateButton();
        return;
    }
    for (auto it = game->beginDancercard(); it != game->endDancercard(); ++it)
        if (it->getLinkedPlayerId() == PLAYER_0)
        {
            button->setAsDancercardButton(&*it);
            return;
        }
}

void QK_UIPage_CVF_Main::enterHelpWidget()
{
    enterCarouselHelp(m_currentInputPrior, m_delayPrior, s_helpValidate, s_helpNavigate, s_helpRemote);
}

void QK_UIPage_CVF_Main::updateHelpWidget()
{
    updateCarouselHelp(m_currentInputPrior, m_delayPrior, s_helpValidate, s_helpNavigate, s_helpRemote);
}

void QK_UIPage_CVF_Main::onExitBegin()
{
    QK_UIPage_CVF_Base::onExitBegin();
    m_videoPreview.clearVideo();
}

void QK_UIPage_CVF_Main::onExitEnd()
{
    QK_UIPage_CVF_Base::onExitEnd();
    // Re-opened where it was left; from the home group, on the recommended song.
    m_enteringCover = s32(m_currentCenter);
    // Indices 0 to 2 are the home group, and a highlight index of 1 is its middle cover, the
    // recommended song. From any other group the last highlighted index is kept.
    if (m_currentCenter <= 2)
        m_lastCoverHighlighted = 1;
    // Only the content is dropped here. The saved centre is a ring index, so it relates to the
    // same song next time only if the rebuilt ring has the same order.
    m_contentList.clear();
    m_dlcList.clear();
    unregisterAvatarAnchor();
}

void QK_UIPage_CVF_Main::prepareCoverflow()
{
    // The home button is looked up before the base call, so that any group prepared from there on
    // finds it. Its state restarts at 0, which lets a home group play the labels again on this
    // visit.
    if (!m_homeButtonFriendly.isEmpty() && GetActor())
    {
        m_homeButtonActor = nullptr;
        for (const ObjectRef& ref : GetActor()->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            if (child && child->getUserFriendly() == m_homeButtonFriendly)
                m_homeButtonActor = child;
        }
        m_homeButtonIsVorta = 0;
    }
    QK_UIPage_CVF_Base::prepareCoverflow();
}

void QK_UIPage_CVF_Main::prepareMenuAssets()
{
    // With no entering cover set, the pictures are centred on ring index 1, the recommended song.
    updateMenuAssets(m_enteringCover == -1 ? 1 : m_enteringCover);
}

void QK_UIPage_CVF_Main::unprepareCoverflow()
{
    QK_UIPage_CVF_Base::unprepareCoverflow();
    // Pictures are released after the base class has taken the carousel down, as the covers may
    // look them up by song id until then.
    releaseAllCoverAsset();
}

void QK_UIPage_CVF_Main::Update(f32 dt)
{
    QK_UIPage_CVF_Base::Update(dt);
    updateHelpWidget();
    m_videoPreview.processVideoStreaming();
    checkShopStatus();
}

void QK_UIPage_CVF_Main::requestLeft(ECarouselScrollMode mode)
{
    m_videoPreview.updateVideoPreview(URL());
    QK_UIPage_CVF_Base::requestLeft(mode);
}

void QK_UIPage_CVF_Main::requestRight(ECarouselScrollMode mode)
{
    m_videoPreview.updateVideoPreview(URL());
    QK_UIPage_CVF_Base::requestRight(mode);
}

void QK_UIPage_CVF_Main::goLeft(u32 count)
{
    // Cleared before the base call, so that a home group prepared during the shift already uses
    // the animated way of disabling the button.
    m_hasJustEnteredPage = 0;
    QK_UIPage_CVF_Base::goLeft(count);
    // The base call has moved m_currentCenter by now; asking earlier would load pictures around
    // the old centre.
    updateMenuAssets(s32(m_currentCenter));
}

void QK_UIPage_CVF_Main::goRight(u32 count)
{
    m_hasJustEnteredPage = 0;
    QK_UIPage_CVF_Base::goRight(count);
    updateMenuAssets(s32(m_currentCenter));
}

// Returns to the home group from anywhere without scrolling through the ring: it plays the HOME
// tape, empties all slots, rebuilds the ring and sets it up around entry 1. The highlight is
// chosen when the tape stops, in onStop, or right here when there is no such tape.
void QK_UIPage_CVF_Main::goHome()
{
    m_videoPreview.updateVideoPreview(URL());
    m_blockInputs = 1;
    setUpTapes();
    m_scrollTapePlayer = playPageAnim(String8("HOME"), Transition_Max, false);
    if (QK_UIWidgetGroupMenu_Cover* cover = coverOf(m_currentHighlightedCover))
        cover->loseFocus(0);
    m_buttonsOver.clear();
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        // A group is unprepared at its first slot, before any of its three covers is discarded,
        // because the release calls reach the covers through the slots. At slot 6, for example,
        // the centre group is released, then 6, 7 and 8 are emptied in turn.
        if (s % 3 == 0)
        {
            unPrepareGroup(ECarouselPos(s));
            unprepareExpand(ECarouselPos(s));
        }
        discardCoverWidget(s);
    }
    // Follows the discarding, since it clears the lists the old covers' ids index. setUp(1) then
    // places covers from the new ring, with the recommended song in the centre slot.
    buildCoverList(-1);
    setUp(1);
    updateCoverActorsPosition();
    updateMenuAssets(s32(m_currentCenter));
    if (!m_scrollTapePlayer)
    {
        // No HOME tape: the stop came and went; finish the return now.
        m_blockInputs = 0;
        m_lastCoverHighlighted = 1;
        m_currentHighlightedCover = nullptr;
        initializeCurrentHighlighted();
    }
}

void QK_UIPage_CVF_Main::onStop(const void* player)
{
    const TapePlayer* stopped = static_cast<const TapePlayer*>(player);
    // Decided before the base call, which may change m_scrollTapePlayer. The pointer comparison
    // comes first, so the stopped player is read only when it is this page's own scroll player.
    // The name is put in upper case, so HOME matches in any case and anywhere in it.
    const bool home = player && player == static_cast<const void*>(m_scrollTapePlayer) && stopped->getTape() &&
                      String8(stopped->getTape()->getName()).toUpper().find("HOME") >= 0;
    QK_UIPage_CVF_Base::onStop(player);
    if (!home)
        return;
    m_lastCoverHighlighted = 1;
    // The old highlighted actor was discarded by goHome, so the pointer is dropped before a new
    // highlight is chosen. Index 1 asks for the recommended song.
    m_currentHighlightedCover = nullptr;
    initializeCurrentHighlighted();
}

// A cover container may hold several focusable children, so it gets the move first. The page moves
// its own focus only when the container reports that it did not use the move.
void QK_UIPage_CVF_Main::DPadGoUp()
{
    auto* container = DynamicCast<QK_UIWidgetGroupMenu_CoverContainer>(getCurrentFocusedWidget());
    if (container && container->DPadGoUp())
        return;
    QK_UIPage_CVF_Base::DPadGoUp();
}

void QK_UIPage_CVF_Main::DPadGoDown()
{
    auto* container = DynamicCast<QK_UIWidgetGroupMenu_CoverContainer>(getCurrentFocusedWidget());
    if (container && container->DPadGoDown())
        return;
    QK_UIPage_CVF_Base::DPadGoDown();
}

// ---------------------------------------------------------------- cover pictures

void QK_UIPage_CVF_Main::coverAssetWalk(u32 center, u32 ringSize, u32 maxCount, vector<u32>& out)
{
    out.clear();
    if (ringSize == 0)
        return;
    u32 count = 0;
    for (u32 k = 0; k <= ringSize / 2; ++k)
    {
        out.push_back((center + k) % ringSize);
        if (++count > maxCount)
            return;
        const u32 left = (center + ringSize - (k % ringSize)) % ringSize;
        // At distance 0, and at half of an even ring, both sides meet on the same entry. In a ring
        // of 6 with centre 1, distance 3 gives 4 both ways, so it is added once.
        if (k > 0 && left != (center + k) % ringSize)
        {
            out.push_back(left);
            if (++count > maxCount)
                return;
        }
    }
}

void QK_UIPage_CVF_Main::updateMenuAssets(s32 center)
{
    // All earlier requests are released before the new ones, so the map holds only what this walk
    // asked for. A negative centre counts as 0.
    releaseAllCoverAsset();
    vector<u32> walk;
    coverAssetWalk(u32(center < 0 ? 0 : center), u32(m_coverList.size()), s_maxCoverToLoad, walk);
    for (u32 index : walk)
        requestCoverAsset(index);
    // The visible album covers get their songs again, because the assets they could look up by
    // song id have just been replaced.
    updateCoversData(CVF_COVERTYPE_ALBUM);
}

void QK_UIPage_CVF_Main::requestCoverAsset(u32 index)
{
    if (index >= m_coverList.size())
        return;
    const QK_CoverDescriptor& desc = m_coverList[index];
    // Only songs from m_contentList get a picture request. The recommended cover, with id -1, is
    // passed over, as are shop, home and game-mode entries.
    if (desc.m_coverType != CVF_COVERTYPE_ALBUM || desc.m_coverId == -1 || u32(desc.m_coverId) >= m_contentList.size())
        return;
    const QK_SongDatabaseEntry* song = m_contentList[u32(desc.m_coverId)];
    const QK_SongDescTemplate* songDesc = song ? song->getDescriptor() : nullptr;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!songDesc || !assets)
        return;
    const u64 id = songDesc->getUniqueSongID();
    // Stored only when an asset came back, so each entry in the map has something to release. The
    // page passes itself as the requester, and releaseAllCoverAsset names the same one.
    if (QK_MenuAsset* asset = assets->requestMenuAsset(id, MenuAssetType_Cover, this, StringID("default")))
        m_menuAssetCovers[id] = asset;
}

void QK_UIPage_CVF_Main::releaseAllCoverAsset()
{
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        for (auto it = m_menuAssetCovers.begin(); it != m_menuAssetCovers.end(); ++it)
            assets->releaseMenuAsset(it->second, this);
    m_menuAssetCovers.clear();
}

// Returns null for a song outside the range last walked by updateMenuAssets. The pointer is good
// only until the next call there, which releases every asset of the page.
QK_MenuAsset* QK_UIPage_CVF_Main::getMenuAssetFromSongID(u64 songId) const
{
    auto found = m_menuAssetCovers.find(songId);
    return found == m_menuAssetCovers.end() ? nullptr : found->second;
}

} // namespace QAN

namespace QAN
{

// ---------------------------------------------------------------- shop preview

bool QK_UIPage_CVF_Main::onButtonChange(const Actor* button, u32 player)
{
    // A change the base class turns down leaves the preview and music alone. Once it accepts, the
    // result is true whatever the cover is; the rest only picks what plays.
    if (!QK_UIPage_CVF_Base::onButtonChange(button, player))
        return false;
    const QK_UIWidgetGroupMenu_Cover* cover =
            m_currentHighlightedCover ? m_currentHighlightedCover->GetComponent<QK_UIWidgetGroupMenu_Cover>() : nullptr;
    if (!cover)
        return true;
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    if (cover->m_coverType == CVF_COVERTYPE_MAIN)
    {
        m_videoPreview.updateVideoPreview(URL());
        if (music)
            music->enterCoverflow();
        return true;
    }
    if (cover->m_coverType != CVF_COVERTYPE_SHOP)
        return true;
    s32 slot = -1;
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
        if (m_actorsCarousel[s].m_widgetActor == m_currentHighlightedCover)
            slot = s32(s);
    // The slot is turned into an offset from the centre, so slot 8 is offset 1. If the highlighted
    // actor is in no slot, the empty descriptor's id of -1 leads to no product.
    const QK_CoverDescriptor desc = slot < 0 ? QK_CoverDescriptor() : getRelativeCoverDesc(m_currentCenter, slot - 7);
    const QK_ShopProduct* product =
            desc.m_coverId >= 0 && u32(desc.m_coverId) < m_dlcList.size() ? m_dlcList[u32(desc.m_coverId)] : nullptr;
    // Only a downloadable product has a video to show, and the preview is moved onto its cover
    // before the video is set. Other shop covers clear the preview, and in both cases the
    // carousel's music is asked for.
    if (product && product->m_isDlc)
    {
        m_videoPreview.snapVideoPreviewToCoverAnchor(m_currentHighlightedCover);
        m_videoPreview.updateVideoPreview(URL(product->m_videoURL), m_currentHighlightedCover);
    }
    else
        m_videoPreview.updateVideoPreview(URL());
    if (music)
        music->enterCoverflow();
    return true;
}

} // namespace QAN
