/*
 * Runs the shop page's carousel, from the visit's start to its end. A visit begins by finding the
 * page's widgets and choosing a layout from the connection state, then only asks for a refresh;
 * Update builds the ring once the shop manager's lists are ready. Ring entries hold indices into
 * the selected product list, and pooled cover actors receive the matching product when they are
 * placed. Changing the filter rebuilds the ring behind an animation, with input blocked until that
 * animation stops. Highlighting a cover starts either a clip or a song preview, and scrolling or a
 * filter change ends it.
 */
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopFilter.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorRef.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Shop, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Shop)
QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Shop_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Shop_Template)

namespace QK_UIPage_CVF_ShopImpl
{
// Tag of the UI event that makes onEvent step to the next filter.
const char* const s_filterTag = "filters";
// Page animation played by nextFilter; onStop recognises its end by the player address kept in
// m_filterTape.
const char* const s_filterTape = "SHOP_FILTER_UPDATE";
// Name looked up among the page actor's direct children to find the message box for a list without
// products.
const char* const s_noContentFriendly = "UI_TXT_Empty_filter";
const char* const s_licenceFriendly = "ui_wdg_shop_licence";
} // namespace QK_UIPage_CVF_ShopImpl

using namespace QK_UIPage_CVF_ShopImpl;

ActorComponent* QK_UIPage_CVF_Shop_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_CVF_Shop();
}

// The preview is handed the same enterShop method that updateVideoPreview calls to bring the shop
// music back after a song preview.
QK_UIPage_CVF_Shop::QK_UIPage_CVF_Shop() : m_videoPreview("shop carousel", &QK_UIMenuMusicManager::enterShop) {}
QK_UIPage_CVF_Shop::~QK_UIPage_CVF_Shop() = default;

void QK_UIPage_CVF_Shop::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Nothing but the parent's data is serialized; the page's own fields are working state and are
    // not written here.
    QAN_SERIALIZE_PARENT(QK_UIPage_CVF_Base);
}

// ---------------------------------------------------------------- tables

EShopLayout QK_UIPage_CVF_Shop::layoutFor(u32 connectionState, EShopLayout previous)
{
    // States that are not listed, such as one between two results, fall to the default and keep
    // the previous layout, so the page does not flip while the connection has no final answer.
    switch (connectionState)
    {
    case QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_CONNECTED: return EShopLayout_Online;
    case QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN:
    case QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_USER_OFFLINE:
    case QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_UNKNOWN: return EShopLayout_Offline;
    case QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_WOX_SERVER_DOWN: return EShopLayout_OnlineDown;
    default: return previous;
    }
}

LocalisationId QK_UIPage_CVF_Shop::noContentText(EShopFilter filter, EShopLayout layout)
{
    // The party map text does not depend on the layout. The three song filters have a text only
    // when online, since otherwise the offline entry already stands in the ring. Other filters
    // give Invalid.
    if (filter == EShopFilter_PartyMaps)
        return LocalisationId(s_noPartyMapText);
    const bool songs =
            filter == EShopFilter_Highlights || filter == EShopFilter_DlcSongs || filter == EShopFilter_Alternate;
    return songs && layout == EShopLayout_Online ? LocalisationId(s_noContentText) : LocalisationId::Invalid;
}

void QK_UIPage_CVF_Shop::initShopLayout()
{
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    // Without a connection manager the shop cannot be reached.
    m_shopLayout = connection ? layoutFor(u32(connection->GetConnectionState()), m_shopLayout) : EShopLayout_Offline;
}

bool QK_UIPage_CVF_Shop::productListsReady() const
{
    const QK_ShopManager* shop = QK_ShopManager::get();
    if (!shop)
        return false;
    // Outside the online layout only the m_isUlcListInit flag is awaited, so the ring can still be
    // built with no shop connection. Online, the whole manager has to report ready.
    return m_shopLayout == EShopLayout_Online ? shop->isReady() : shop->m_isUlcListInit != 0;
}

// ---------------------------------------------------------------- ring

void QK_UIPage_CVF_Shop::buildCoverList(int filter)
{
    // Cleared before the range check, so a filter outside 0 to EShopFilter_Max - 1 leaves an empty
    // ring and the previous product list still selected.
    m_coverList.clear();
    if (filter < 0 || filter >= s32(EShopFilter_Max))
        return;
    const QK_ShopManager* shop = QK_ShopManager::get();
    // This is the address of the manager's own list, not a copy. The cover ids added below are
    // indices into it, so a change to the list calls for a rebuild of the ring.
    m_selectedProductList = shop ? &shop->getProductList(EShopFilter(filter)) : nullptr;
    // The offline entry goes in first, ahead of any product, so it takes ring index 0 whenever the
    // layout is not online.
    if (m_shopLayout != EShopLayout_Online)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_OFFLINE, -1});
    const u32 count = m_selectedProductList ? u32(m_selectedProductList->size()) : 0u;
    const LocalisationId text =
            count == 0 ? noContentText(EShopFilter(filter), m_shopLayout) : LocalisationId::Invalid;
    if (count == 0)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_NONE, -1});
    // Set on each build, also with Invalid when there are products, so that a message from the
    // previous filter does not stay on screen.
    if (m_noContentUITextBox)
        m_noContentUITextBox->setLoc(text);
    for (u32 i = 0; i < count; ++i)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_SHOP, s32(i)});
    // The carousel works in groups of three, so the ring is padded to whole groups. Offline with 4
    // products gives 1 + 4 = 5 entries and one filler makes 6; online with no product, the single
    // empty entry grows to 3.
    while (m_coverList.size() % 3 != 0)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_NONE, -1});
}

// True only under the Highlights filter, for a product that is a mash-up and carries the map name
// stored in the shop manager. A missing manager or a null product gives false.
bool QK_UIPage_CVF_Shop::isNewMashUp(const QK_ShopProduct* product) const
{
    const QK_ShopManager* shop = QK_ShopManager::get();
    return shop && product && m_currentFilter == EShopFilter_Highlights && !shop->getNewMashUpMapName().isEmpty() &&
           product->m_songGameMode == SongGameMode_Mashup &&
           product->m_mapName.equals(shop->getNewMashUpMapName(), true);
}

void QK_UIPage_CVF_Shop::initEnteringCover()
{
    // -1 means no cover chosen yet. Any other value, such as the centre kept by onExitEnd, is left
    // alone, so a caller that wants a new choice must first set it back to -1.
    if (m_enteringCover != -1)
        return;
    // Index 1 is the middle of the first group of three, the default when no new mash-up is found.
    m_enteringCover = 1;
    if (m_coverList.size() <= 1 || !m_selectedProductList)
        return;
    for (u32 i = 0; i < m_coverList.size(); ++i)
    {
        const QK_CoverDescriptor& desc = m_coverList[i];
        // The cast turns a negative id into a very large number, so this one comparison rejects
        // both -1 and an index past the list's end.
        if (desc.m_coverType != CVF_COVERTYPE_SHOP || u32(desc.m_coverId) >= m_selectedProductList->size())
            continue;
        // The last match wins.
        if (isNewMashUp((*m_selectedProductList)[u32(desc.m_coverId)]))
            m_enteringCover = groupMiddle(s32(i));
    }
}

Actor* QK_UIPage_CVF_Shop::getDefaultHighlighted()
{
    // A remembered cover is an offset inside the centre group, not a ring index: with 2
    // remembered, the slot is the centre group's first slot plus 2. An empty or out-of-range slot
    // returns null without trying the choices below.
    if (m_lastCoverHighlighted != -1)
    {
        const u32 slot = CVF_CAROUSEL_GROUP_CENTER + u32(m_lastCoverHighlighted);
        return slot < m_actorsCarousel.size() ? m_actorsCarousel[slot].m_widgetActor : nullptr;
    }
    QK_ShopManager* shop = QK_ShopManager::get();
    if (shop && m_currentFilter == EShopFilter_Highlights && !shop->getNewMashUpMapName().isEmpty())
    {
        for (u32 s = CVF_CAROUSEL_GROUP_CENTER; s < CVF_CAROUSEL_GROUP_CENTER + 3 && s < m_actorsCarousel.size(); ++s)
        {
            const QK_UIWidgetGroupMenu_CoverShop* cover = slotShopCover(s);
            if (cover && cover->isEnabled() && isNewMashUp(cover->getShopProduct()))
                return m_actorsCarousel[s].m_widgetActor;
        }
        // Reached when the centre group shows no enabled cover for the new mash-up. The name in
        // the shared manager is overwritten, so calling this getter can change state that
        // isNewMashUp reads.
        shop->m_newMashUpMapName = String8("");
    }
    // Otherwise the first enabled widget of the centre group wins, whatever its cover type; null
    // means that none of the three can be highlighted.
    for (u32 s = CVF_CAROUSEL_GROUP_CENTER; s < CVF_CAROUSEL_GROUP_CENTER + 3 && s < m_actorsCarousel.size(); ++s)
    {
        Actor* actor = m_actorsCarousel[s].m_widgetActor;
        const QK_UIWidgetGroupMenu* widget = actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
        if (widget && widget->isEnabled())
            return actor;
    }
    return nullptr;
}

// ---------------------------------------------------------------- pool and covers

void QK_UIPage_CVF_Shop::prepareCoverPool()
{
    // The ring waits for the shop's lists; no cover list nor picture here.
    initAnchors();
    buildPool();
    initCarousel();
    m_triggeredPoolPrepare = 1;
}

void QK_UIPage_CVF_Shop::buildPool()
{
    // Fifteen shop covers are enough for five full groups of three; the other types get five each.
    fillPool(CVF_COVERTYPE_SHOP, 15);
    fillPool(CVF_COVERTYPE_NOCONTENT, 5);
    fillPool(CVF_COVERTYPE_OFFLINE, 5);
    fillPool(CVF_COVERTYPE_NONE, 5);
    // The cover factory holds no offline cover: the scene's own joins the pool.
    const Scene* scene = GetActor() ? GetActor()->getScene() : nullptr;
    // The conditional yields a temporary vector, which the loop keeps alive until it ends; without
    // a scene it is empty and nothing is added.
    for (Actor* actor : scene ? scene->m_ActorsList : vector<Actor*>())
    {
        // The comparison with m_sceneOfflineCover keeps an actor that is already remembered from
        // being pushed into the pool again.
        const QK_UIWidgetGroupMenu_Cover* cover = coverOf(actor);
        if (cover && cover->getCoverType() == CVF_COVERTYPE_OFFLINE && actor != m_sceneOfflineCover)
        {
            m_sceneOfflineCover = actor;
            m_coverPool.push_back(actor);
        }
    }
}

void QK_UIPage_CVF_Shop::unprepareCoverflow()
{
    // The scene's offline cover leaves the pool before the pool is destroyed.
    discardAllCovers();
    for (u32 i = 0; i < m_coverPool.size(); ++i)
        if (m_coverPool[i] == m_sceneOfflineCover)
        {
            // Erasing shifts the later entries, so the loop stops here instead of going on with an
            // outdated index.
            m_coverPool.erase(m_coverPool.begin() + i);
            break;
        }
    m_sceneOfflineCover = nullptr;
    QK_UIPage_CVF_Base::unprepareCoverflow();
}

void QK_UIPage_CVF_Shop::prepareCoverflow()
{
    // The entering cover is chosen once the ring is built.
    bindPoolActors();
    // Tapes are set up after the pool actors are bound. The ring itself comes later, from
    // onRefreshAllProducts.
    setUpTapes();
    m_buttonsOver.clear();
    m_triggeredPrepare = 1;
}

// Returns null for a slot out of range, an empty slot, or a cover of another type. The loops over
// slots rely on this to skip offline and empty entries.
QK_UIWidgetGroupMenu_CoverShop* QK_UIPage_CVF_Shop::slotShopCover(u32 slot) const
{
    Actor* actor = slot < m_actorsCarousel.size() ? m_actorsCarousel[slot].m_widgetActor : nullptr;
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_CoverShop>() : nullptr;
}

void QK_UIPage_CVF_Shop::setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor)
{
    QK_UIWidgetGroupMenu_CoverShop* cover = actor ? actor->GetComponent<QK_UIWidgetGroupMenu_CoverShop>() : nullptr;
    // Covers of other types, and ids that no longer fit the selected list, leave the actor
    // untouched.
    if (!cover || desc.m_coverType != CVF_COVERTYPE_SHOP || !m_selectedProductList ||
        u32(desc.m_coverId) >= m_selectedProductList->size())
        return;
    cover->setShopProduct((*m_selectedProductList)[u32(desc.m_coverId)], 0);
    cover->setDestination(String8("dlcdetails"));
}

void QK_UIPage_CVF_Shop::cleanCoverSpecificData(u32 slot)
{
    // Pooled covers are used again for other entries, so the product is taken off when the slot is
    // cleaned.
    if (QK_UIWidgetGroupMenu_CoverShop* cover = slotShopCover(slot))
        cover->setShopProduct(nullptr, 0);
}

void QK_UIPage_CVF_Shop::placeCovers(u32 center)
{
    // Filled from the left, the far-left copy of the offline entry took the
    // pool's one offline cover and the centre group showed an empty slot.
    for (QK_WidgetCover& slot : m_actorsCarousel)
        slot.m_widgetActor = nullptr;
    // fillEmptySlots takes no argument, so the new centre is stored before the call. The loop
    // above only drops the slots' pointers; it does not discard the covers they held.
    m_currentCenter = center;
    fillEmptySlots();
}

void QK_UIPage_CVF_Shop::prepareGroup(ECarouselPos group)
{
    // A group's enum value is the index of its first slot, so the group covers that slot and the
    // next two.
    for (u32 s = u32(group); s < u32(group) + 3; ++s)
        if (QK_UIWidgetGroupMenu_CoverShop* cover = slotShopCover(s))
            cover->requestExtendedAssets();
}

void QK_UIPage_CVF_Shop::unPrepareGroup(ECarouselPos group)
{
    for (u32 s = u32(group); s < u32(group) + 3; ++s)
        if (QK_UIWidgetGroupMenu_CoverShop* cover = slotShopCover(s))
            cover->releaseExtendedAssets();
}

void QK_UIPage_CVF_Shop::releaseAllMenuAssets()
{
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
        if (QK_UIWidgetGroupMenu_CoverShop* cover = slotShopCover(s))
            cover->disposeMenuAssets();
}

void QK_UIPage_CVF_Shop::discardAllCovers()
{
    for (u32 s = 0; s < m_actorsCarousel.size(); ++s)
    {
        // Extended assets are released once per group, at its first slot, while its three actors
        // are still in place. At s = 3, slots 3, 4 and 5 are released before slot 3 is discarded;
        // discarding first would leave slotShopCover nothing to find.
        if (s % 3 == 0)
            unPrepareGroup(ECarouselPos(s));
        discardCoverWidget(s);
    }
}

// ---------------------------------------------------------------- visits

void QK_UIPage_CVF_Shop::findNoContentTextBox()
{
    // Reset first, so that a pointer from an earlier visit does not survive when the child is not
    // found.
    m_noContentUITextBox = nullptr;
    const Actor* page = GetActor();
    if (!page)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = ActorRef(ref).getActor();
        if (child && child->getUserFriendly().equals(String8(s_noContentFriendly), true))
        {
            // The search ends at the first child with this name, even if it has no UITextBox; the
            // pointer is then null, which the users of it check.
            m_noContentUITextBox = child->GetComponent<UITextBox>();
            return;
        }
    }
}

void QK_UIPage_CVF_Shop::onEnterBegin()
{
    m_waitBackButton = true;
    // The slots fill when the product lists are ready, not here.
    QK_UIPage::onEnterBegin();
    m_blockInputs = 0;
    m_videoPreview.initVideoActors(GetActor() ? GetActor()->getScene() : nullptr);
    findNoContentTextBox();
    m_filterButton = nullptr;
    m_licenceWidget = nullptr;
    for (QK_UIWidgetGroupMenu* widget : getWidgets())
    {
        if (!widget)
            continue;
        if (!m_filterButton)
            m_filterButton = DynamicCast<QK_UIWidgetGroupMenu_ShopFilter>(widget);
        const Actor* actor = widget->GetActor();
        if (!m_licenceWidget && actor && actor->getUserFriendly().equals(String8(s_licenceFriendly), true))
            m_licenceWidget = widget;
    }
    // Without this reset, the page reopens on the filter it was left with and on the centre saved
    // by onExitEnd. It must run before setFilter below, so the button shows the filter in use.
    if (m_resetOnEnter)
    {
        m_currentFilter = EShopFilter_Highlights;
        m_lastCoverHighlighted = -1;
        m_enteringCover = -1;
        m_resetOnEnter = 0;
    }
    initShopLayout();
    if (m_filterButton)
    {
        m_filterButton->setFilter(m_currentFilter);
        m_filterButton->updateTexts();
    }
    // Only a request: Update rebuilds the ring on the first frame when productListsReady agrees,
    // which may be some frames later.
    m_requestProductsRefresh = 1;
    m_filterTape = nullptr;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showMojoWidget(1, 0);
        modules->setCurrentMojoAmount();
    }
}

void QK_UIPage_CVF_Shop::Update(f32 dt)
{
    QK_UIPage_CVF_Base::Update(dt);
    updateHelpWidget();
    if (m_requestProductsRefresh && productListsReady())
        onRefreshAllProducts();
    // The label is played once per visit, and not before the widget's elements are ready.
    // onExitEnd clears the flag for the next visit.
    if (m_licenceWidget && m_licenceWidget->areElementsReady() && !m_licenceTextSetted)
    {
        m_licenceWidget->playUITapeLabel(String8(m_shopLayout == EShopLayout_Online ? "INIT" : "NOT_CONNECTED"),
                                         false);
        m_licenceTextSetted = 1;
    }
    m_videoPreview.processVideoStreaming();
}

void QK_UIPage_CVF_Shop::onRefreshAllProducts()
{
    buildCoverList(s32(m_currentFilter));
    initEnteringCover();
    // setUp takes an unsigned index, so a leftover -1 is turned into 0 rather than 4294967295.
    setUp(u32(m_enteringCover < 0 ? 0 : m_enteringCover));
    updateCoverActorsPosition();
    // The D-pad's grid would still list the covers the rebuild gave back,
    // and its focus stand where the lit cover no longer is.
    initNavigationGrid();
    initializeCurrentHighlighted();
    initCurrentFocusedWidget();
    // Cleared last, so one request gives one rebuild.
    m_requestProductsRefresh = 0;
}

// Empties the carousel and leaves the rebuild to Update, which waits for the lists to be ready;
// the current filter is kept. refreshCoverGroups, by contrast, rebuilds at once.
void QK_UIPage_CVF_Shop::refreshProductsLists()
{
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->m_newMashUpMapName = String8("");
    setUpTapes();
    // The cursor leaves the highlighted cover while it still stands in its slot; after the discard
    // the pointer is dropped.
    onButtonCursorOut(m_currentHighlightedCover, PLAYER_0);
    discardAllCovers();
    m_currentHighlightedCover = nullptr;
    m_enteringCover = -1;
    m_lastCoverHighlighted = -1;
    m_requestProductsRefresh = 1;
}

void QK_UIPage_CVF_Shop::onEvent(Event* event)
{
    if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == StringID(s_filterTag))
        nextFilter();
    // The base page receives the event too, even when it has just changed the filter.
    QK_UIPage_CVF_Base::onEvent(event);
}

void QK_UIPage_CVF_Shop::nextFilter()
{
    if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
        if (tags->tagShopExit.m_FILTER)
            tags->tagShopExit.m_FILTER->setValue(true);
    // Steps through the filters in enum order and wraps: from EShopFilter_Max - 1, adding 1 gives
    // EShopFilter_Max, and the remainder is 0.
    m_currentFilter = EShopFilter((u32(m_currentFilter) + 1) % EShopFilter_Max);
    if (m_filterButton)
        m_filterButton->setFilter(m_currentFilter);
    m_lastCoverHighlighted = -1;
    // Both values refer to the old list. Left as they were, initEnteringCover would return early
    // and the new ring would open on an index taken from the former filter.
    m_enteringCover = -1;
    // Set before the animation starts; released in onStop, or below when no animation could be
    // played.
    m_blockInputs = 1;
    setUpTapes();
    m_filterTape = playPageAnim(String8(s_filterTape), Transition_Max, false);
    refreshCoverGroups();
    // A page without the filter animation would wait for its end for ever.
    if (!m_filterTape)
    {
        m_blockInputs = 0;
        initNavigationGrid();
        if (m_filterButton)
            m_filterButton->updateTexts();
    }
}

void QK_UIPage_CVF_Shop::refreshCoverGroups()
{
    // Comes first, while the old covers still exist: it ends the running clip's request and, after
    // a song preview, brings the shop music back.
    updateVideoPreview(URL());
    onButtonCursorOut(m_currentHighlightedCover, PLAYER_0);
    m_currentHighlightedCover = nullptr;
    m_buttonsOver.clear();
    // The old covers are discarded before the new descriptors are built, because their slots were
    // filled from the previous ring.
    discardAllCovers();
    buildCoverList(s32(m_currentFilter));
    initEnteringCover();
    setUp(u32(m_enteringCover < 0 ? 0 : m_enteringCover));
    updateCoverActorsPosition();
    initNavigationGrid();
    initializeCurrentHighlighted();
}

void QK_UIPage_CVF_Shop::onStop(const void* player)
{
    QK_UIPage_CVF_Base::onStop(player);
    // Input stays blocked for the length of the filter animation.
    if (player && player == static_cast<const void*>(m_filterTape))
    {
        m_blockInputs = 0;
        m_filterTape = nullptr;
        initNavigationGrid();
        // The labels turn with the animation's filter event; a page whose
        // animation has none turns them as it ends.
        if (m_filterButton)
            m_filterButton->updateTexts();
    }
}

void QK_UIPage_CVF_Shop::enterHelpWidget()
{
    // Passes the same two input-tracking fields as updateHelpWidget, which Update calls each
    // frame.
    enterCarouselHelp(m_currentInputPrior, m_delayPrior, s_helpValidate, s_helpNavigate, s_helpRemote);
}

void QK_UIPage_CVF_Shop::updateHelpWidget()
{
    updateCarouselHelp(m_currentInputPrior, m_delayPrior, s_helpValidate, s_helpNavigate, s_helpRemote);
}

void QK_UIPage_CVF_Shop::onExitBegin()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    // The covers' pictures are released as the exit begins, while slotShopCover can still reach
    // them through the slots.
    releaseAllMenuAssets();
    if (m_noContentUITextBox)
        m_noContentUITextBox->setLoc(LocalisationId::Invalid);
    QK_UIPage_CVF_Base::onExitBegin();
}

void QK_UIPage_CVF_Shop::onExitEnd()
{
    QK_UIPage_CVF_Base::onExitEnd();
    // Saves the centre for the next visit: leaving with ring index 4 in the centre makes
    // initEnteringCover keep 4, unless m_resetOnEnter puts it back to -1.
    m_enteringCover = s32(m_currentCenter);
    // The list belongs to the shop manager, so no pointer to it is kept between visits;
    // buildCoverList selects it again.
    m_selectedProductList = nullptr;
    m_videoPreview.clearVideo();
    m_licenceTextSetted = 0;
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->m_newMashUpMapName = String8("");
}

// ---------------------------------------------------------------- previews

bool QK_UIPage_CVF_Shop::onButtonChange(const Actor* button, u32 player)
{
    // A false result from the base means there is nothing to update, so the running preview goes
    // on untouched.
    if (!QK_UIPage_CVF_Base::onButtonChange(button, player))
        return false;
    // Read from the highlighted cover after the base call, not from the button argument, which may
    // be something other than a shop cover.
    QK_UIWidgetGroupMenu_CoverShop* cover =
            m_currentHighlightedCover ? m_currentHighlightedCover->GetComponent<QK_UIWidgetGroupMenu_CoverShop>() : nullptr;
    const QK_ShopProduct* product = cover ? cover->getShopProduct() : nullptr;
    if (!product)
    {
        updateVideoPreview(URL());
        return true;
    }
    if (product->m_isDlc)
    {
        // The preview is moved to this cover's anchor before its clip is requested, and the cover
        // is then marked as loading.
        m_videoPreview.snapVideoPreviewToCoverAnchor(cover->getVideoAnchor());
        updateVideoPreview(URL(product->m_videoURL), m_currentHighlightedCover);
        cover->setVideoPreviewLoading(1);
        return true;
    }
    // Must precede startPreview. Going from one song to another, this call sees the flag set and
    // returns to the shop music, then the new song starts; in the other order it would cut off the
    // song just started.
    updateVideoPreview(URL());
    if (QK_SongDatabaseEntry* song = QK_UIWidgetGroupMenu_CoverShop::previewSongOf(product))
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        {
            m_playingUlcPreview = 1;
            music->startPreview(song);
        }
    return true;
}

void QK_UIPage_CVF_Shop::updateVideoPreview(const URL& url, Actor* cover)
{
    m_videoPreview.updateVideoPreview(url, cover);
    // The flag limits enterShop to the case where this page started a song preview, so moving
    // between clips does not restart the shop music through this path.
    if (m_playingUlcPreview)
    {
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterShop();
        m_playingUlcPreview = 0;
    }
}

void QK_UIPage_CVF_Shop::requestLeft(ECarouselScrollMode mode)
{
    // Ends the preview before the covers scroll, since the clip is tied to the cover highlighted
    // until now.
    updateVideoPreview(URL());
    QK_UIPage_CVF_Base::requestLeft(mode);
}

void QK_UIPage_CVF_Shop::requestRight(ECarouselScrollMode mode)
{
    updateVideoPreview(URL());
    QK_UIPage_CVF_Base::requestRight(mode);
}

} // namespace QAN
