/*
 * Presents one shop product as a cover, with its texts, badges, picture and preview music, or puts
 * the cover in a loading, hidden or offline look. setShopProduct is the main entry: it swaps the
 * music prefetch, stores the product, gives back the old picture, refreshes texts and tape labels,
 * then requests a picture whose progress arrives through assetNotify. onElementsReady repeats the
 * text and picture steps, because a product may be set before its elements are found. The same
 * cover can be given one product after another, so each refresh first undoes what the previous
 * product may have left.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"

#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "core/file/URL.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverShop)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_CoverShop_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverShop, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_CoverShop_Template, mId_Serialization)

namespace QK_UIWidgetGroupMenu_CoverShopImpl
{
// Localisation of the "new" label of a downloadable song.
constexpr u32 NEW_TEXT_ID = 8390;
// The mode label of a cover waiting for the shop, and of the offline cover.
constexpr u32 LOADING_TEXT_ID = 7080;
constexpr u32 OFFLINE_TEXT_ID = 9600;

// The song a mojo product unlocks, as the menu music previews it: the first
// album of the song when it has one.
QK_SongDatabaseEntry* previewEntryOf(const QK_ShopProduct* product)
{
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    QK_SongDatabaseEntry* entry =
            songs && product ? songs->getSongEntry(product->m_mapName, SongGameMode_Max, SongVersion_Any) : nullptr;
    // Loading and unloading a prefetch both resolve the product here, so the two calls agree on
    // whether the song or its first album is meant.
    if (entry && entry->hasAlbums())
        return entry->getAlbums()[0];
    return entry;
}
} // namespace QK_UIWidgetGroupMenu_CoverShopImpl

using namespace QK_UIWidgetGroupMenu_CoverShopImpl;

QK_SongDatabaseEntry* QK_UIWidgetGroupMenu_CoverShop::previewSongOf(const QK_ShopProduct* product)
{
    return previewEntryOf(product);
}

ActorComponent* QK_UIWidgetGroupMenu_CoverShop_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_CoverShop();
}

QK_UIWidgetGroupMenu_CoverShop::~QK_UIWidgetGroupMenu_CoverShop() = default;

void QK_UIWidgetGroupMenu_CoverShop::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Cover);
}

// ---------------------------------------------------------------- tables

LocalisationId QK_UIWidgetGroupMenu_CoverShop::releaseMonthLocalisation(const String8& releaseDate)
{
    // The ids of March and April follow those of May and June.
    static constexpr u32 ids[12] = {9559, 9560, 9563, 9564, 9561, 9562, 9565, 9566, 9567, 9568, 9569, 9570};
    // A throwaway product lets the bare date go through getReleaseMonth, the same extraction a
    // real product offers.
    QK_ShopProduct probe;
    probe.m_releaseDate = releaseDate;
    const String8 month = probe.getReleaseMonth();
    const char* text = month.cStr();
    // Both characters must be digits before the arithmetic below, which would otherwise wrap in
    // u32. "2x" stops here, while "00" and "13" to "19" get through and are refused by the range
    // test.
    if (month.getLen() != 2 || text[0] < '0' || text[0] > '1' || text[1] < '0' || text[1] > '9')
        return LocalisationId::Invalid;
    const u32 number = u32(text[0] - '0') * 10u + u32(text[1] - '0');
    if (number < 1 || number > 12)
        return LocalisationId::Invalid;
    // For "03" the number is 0 * 10 + 3 = 3, which picks ids[2] = 9563; for "12" it is ids[11] =
    // 9570.
    return LocalisationId(ids[number - 1]);
}

const String8& QK_UIWidgetGroupMenu_CoverShop::priceText(const QK_ShopProduct& product, int showPriceEvenIfItIsZero)
{
    // Both conditions are needed: a product priced above zero keeps the shop's text even on a page
    // that forces the price.
    if (showPriceEvenIfItIsZero && product.m_price == 0)
        return product.getRealPriceStr();
    // The reference points into the product, so the caller must use it while the product lives.
    return product.m_priceStr;
}

// Fills labels from index 0 and returns how many entries were written; the rest are left
// untouched. State 5 gives IS_SALE_ON, IS_NEW_ON and 2, while state 0 or an unknown one gives 0. A
// state with three badges would need a larger array here, in the header and in initTapeState.
u32 QK_UIWidgetGroupMenu_CoverShop::stateBadges(s32 state, const char* (&labels)[2])
{
    switch (state)
    {
    case 1: labels[0] = "IS_SALE_ON"; return 1;
    case 2: labels[0] = "IS_FREE_ON"; return 1;
    case 3: labels[0] = "IS_NEW_ON"; return 1;
    case 4:
        labels[0] = "IS_FREE_ON";
        labels[1] = "IS_NEW_ON";
        return 2;
    case 5:
        labels[0] = "IS_SALE_ON";
        labels[1] = "IS_NEW_ON";
        return 2;
    default: return 0;
    }
}

// ---------------------------------------------------------------- product

void QK_UIWidgetGroupMenu_CoverShop::setAvailable(int on)
{
    m_isAvailable = on;
    setEnable(on != 0);
}

void QK_UIWidgetGroupMenu_CoverShop::setShopProduct(const QK_ShopProduct* product, int showPriceEvenIfItIsZero)
{
    // A mojo product previews a song of the game: its music is fetched ahead,
    // and the previous product's is dropped.
    if (product && product != m_shopProduct && !product->m_isDlc)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
        {
            // m_shopProduct is still the previous product here, so this must run before the member
            // is overwritten. Setting the same product again skips the whole block and keeps its
            // prefetch.
            if (m_shopProduct && !m_shopProduct->m_isDlc)
                if (QK_SongDatabaseEntry* old = previewEntryOf(m_shopProduct))
                    music->unloadPreviewPrefetch(old);
            if (QK_SongDatabaseEntry* entry = previewEntryOf(product))
                music->loadPreviewPrefetch(entry);
        }
    m_shopProduct = product;
    m_showPriceEvenIfItIsZero = showPriceEvenIfItIsZero;
    // The old picture goes back before any new request overwrites the pointer to it. If one was
    // held, the default picture takes its place until the new one is patched.
    disposeMenuAssets();
    if (!product)
    {
        clearAllCoverTexts();
        play("INIT");
        // A cover without a product stays enabled; only the loading and hidden states disable it.
        setAvailable(1);
        return;
    }
    setAvailable(1);
    updateTexts();
    initTapeState();
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    // Texts and badges are already in place, so without the manager only the picture is missing.
    if (!assets)
        return;
    if (product->m_isDlc)
    {
        // A downloaded picture; without an address the default one stays.
        if (!product->m_coverURL.isEmpty())
            m_menuAssetCover = assets->requestMenuAsset(URL(product->m_coverURL), MenuAssetType_Cover, this);
        return;
    }
    // The tag selects the picture variant of the song: two modes have their own and the others
    // share "default".
    const char* tag = product->m_songGameMode == SongGameMode_PartyMaster ? "partymaster"
                      : product->m_songGameMode == SongGameMode_Mashup    ? "mashup"
                                                                          : "default";
    m_menuAssetCover = assets->requestMenuAsset(product->m_songID, MenuAssetType_Cover, this, StringID(tag));
}

void QK_UIWidgetGroupMenu_CoverShop::updateTexts()
{
    const QK_ShopProduct* product = m_shopProduct;
    if (!product)
        return;
    updateLabel(String8("artist"), product->m_artist);
    updateLabel(String8("title"), product->m_songName);
    updateLabel(String8("titleExpand"), product->m_songName);
    updateLocalisedLabel(String8("COVER_TYPE"),
                         getSongGameModeLocale(SongGameMode(product->m_songGameMode),
                                               product->m_songGameModeSubFlags, product->m_difficulty));
    // The label is written in both cases, since a cover reused after a downloadable product would
    // otherwise keep its "new" text.
    if (product->m_isDlc)
        updateLocalisedLabel(String8("UI_TXT_New"), LocalisationId(NEW_TEXT_ID));
    else
    {
        updateLocalisedLabel(String8("UI_TXT_New"), LocalisationId::Invalid);
        updateLabel(String8("UI_TXT_New"), String8(""));
    }
    // A release date takes the place of the price, so the "Price" label then shows a month: "05"
    // in the date gives id 9561.
    if (!product->m_releaseDate.isEmpty())
        updateLocalisedLabel(String8("Price"), releaseMonthLocalisation(product->m_releaseDate));
    else
    {
        // The month id left by an earlier dated product is cleared before the plain price is
        // written.
        updateLocalisedLabel(String8("Price"), LocalisationId::Invalid);
        updateLabel(String8("Price"), priceText(*product, m_showPriceEvenIfItIsZero));
    }
}

void QK_UIWidgetGroupMenu_CoverShop::initTapeState()
{
    const QK_ShopProduct* product = m_shopProduct;
    if (!product)
        return;
    // The badges are all switched off first, because the code below only switches on those of the
    // current state.
    play("IS_NEW_OFF");
    play("IS_FREE_OFF");
    play("IS_SALE_OFF");
    play("IS_CALENDAR_CLOSED");
    if (product->m_isDlc)
        play("IS_DLC");
    else if (!product->m_releaseDate.isEmpty())
    {
        const QK_ShopManager* shop = QK_ShopManager::get();
        // A downloadable product never reaches this test, even with a date. Without a shop manager
        // the calendar stays closed.
        play(shop && shop->isProductAtReleaseDate(product) ? "IS_CALENDAR_OPEN" : "IS_CALENDAR_CLOSED");
    }
    else
        play("IS_ULC");
    const char* badges[2] = {nullptr, nullptr};
    // The count bounds the loop, so the null entries are not played: state 2 plays IS_FREE_ON
    // alone, state 4 plays IS_FREE_ON and then IS_NEW_ON.
    const u32 count = stateBadges(product->m_productState, badges);
    for (u32 i = 0; i < count; ++i)
        play(badges[i]);
    // setShopProduct calls this before requesting the picture, so a picture still in preparation
    // can turn the loading label on again through patch.
    play("LOADING_OFF");
}

void QK_UIWidgetGroupMenu_CoverShop::clearAllCoverTexts()
{
    for (const char* flag : {"artist", "title", "titleExpand"})
        updateLabel(String8(flag), String8(""));
    // These three labels may hold a localisation id as well as plain text, so both are cleared.
    for (const char* flag : {"COVER_TYPE", "Price", "UI_TXT_New"})
    {
        updateLocalisedLabel(String8(flag), LocalisationId::Invalid);
        updateLabel(String8(flag), String8(""));
    }
}

// ---------------------------------------------------------------- song-carousel states

void QK_UIWidgetGroupMenu_CoverShop::setInLoadingState()
{
    // Neither this state nor the hidden and offline ones touch m_shopProduct or the picture held;
    // they change only labels, texts and availability.
    for (const char* label : {"IS_DLC", "LOADING_ON", "IS_NEW_OFF", "IS_FREE_OFF", "IS_SALE_OFF"})
        play(label);
    clearAllCoverTexts();
    // This has to follow clearAllCoverTexts, which empties COVER_TYPE too.
    updateLocalisedLabel(String8("COVER_TYPE"), LocalisationId(LOADING_TEXT_ID));
    setAvailable(0);
}

void QK_UIWidgetGroupMenu_CoverShop::setInHiddenState()
{
    setAvailable(0);
    play("HIDE");
}

void QK_UIWidgetGroupMenu_CoverShop::setInOfflineState()
{
    // Unlike the loading and hidden covers, the offline one remains enabled.
    setAvailable(1);
    for (const char* label : {"IS_DLC", "LOADING_OFF", "OFFLINE_ON", "IS_NEW_OFF", "IS_FREE_OFF", "IS_SALE_OFF"})
        play(label);
    clearAllCoverTexts();
    updateLocalisedLabel(String8("COVER_TYPE"), LocalisationId(OFFLINE_TEXT_ID));
}

// ---------------------------------------------------------------- picture and preview

void QK_UIWidgetGroupMenu_CoverShop::onElementsReady()
{
    QK_UIWidgetGroupMenu_Cover::onElementsReady();
    vector<Actor*> found;
    getElementsByFlag(String8("UI_Cover"), found);
    // Only the first actor carrying the flag is used; with none, the target is null and patch does
    // nothing.
    m_targetCover = found.empty() ? nullptr : found[0];
    found.clear();
    getElementsByFlag(String8("UI_Video_Preview"), found);
    m_videoAnchor = found.empty() ? nullptr : found[0];
    // Without a product (the song carousel's shop cover) the product's own
    // labels stay empty rather than repeat the cover's text.
    if (!m_shopProduct)
        for (const char* flag : {"COVER_TYPE", "Price", "UI_TXT_New"})
            clearLabel(String8(flag));
    // A product set before this point gets its texts written again now that the elements are
    // there.
    updateTexts();
    // A picture that arrived earlier could not be patched without a target, so it is applied here.
    if (m_menuAssetCover)
        patch(m_menuAssetCover, m_targetCover);
}

void QK_UIWidgetGroupMenu_CoverShop::onStartDestroy()
{
    // The destructor releases nothing, so the picture is given back here. It comes before the
    // parent's work because the release also patches the default picture onto the target.
    disposeMenuAssets();
    QK_UIWidgetGroupMenu_Cover::onStartDestroy();
}

void QK_UIWidgetGroupMenu_CoverShop::showDefaultPicture(const char* name)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* stand = assets ? assets->getDefaultAsset(MenuAssetType_Cover, name) : nullptr;
    if (stand && m_targetCover)
        stand->patchActor(m_targetCover, MenuAssetLayer_None);
}

void QK_UIWidgetGroupMenu_CoverShop::disposeMenuAssets()
{
    // With no picture held, the target is left as it is, and repeated calls have no effect.
    if (!m_menuAssetCover)
        return;
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
        assets->releaseMenuAsset(m_menuAssetCover, this);
    m_menuAssetCover = nullptr;
    showDefaultPicture("default");
}

// Chooses picture and loading label from the asset's status. A loading label is played only after
// the patch succeeds, so a failed patch leaves both as they were.
bool QK_UIWidgetGroupMenu_CoverShop::patch(const QK_MenuAsset* asset, Actor* target)
{
    if (!asset || !target)
        return false;
    switch (asset->getStatus())
    {
    case MenuAssetStatus_Preparing:
        // An asset in preparation is patched as well, but the loading label stays on until it is
        // notified as ready or broken.
        if (!asset->patchActor(target, MenuAssetLayer_None))
            return false;
        play("LOADING_ON");
        return true;
    case MenuAssetStatus_Ready:
        if (!asset->patchActor(target, MenuAssetLayer_None))
            return false;
        play("LOADING_OFF");
        return true;
    case MenuAssetStatus_Broken:
    {
        const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
        // A broken asset is never shown itself: the manager's "broken" picture stands in and
        // loading ends.
        const QK_MenuAsset* broken = assets ? assets->getDefaultAsset(MenuAssetType_Cover, "broken") : nullptr;
        if (!broken || !broken->patchActor(m_targetCover, MenuAssetLayer_None))
            return false;
        play("LOADING_OFF");
        return true;
    }
    default: return false;
    }
}

void QK_UIWidgetGroupMenu_CoverShop::assetNotify(const QK_MenuAsset* asset)
{
    if (asset && asset->getType() == MenuAssetType_Cover)
        patch(asset, m_targetCover);
}

void QK_UIWidgetGroupMenu_CoverShop::setVideoPreviewLoading(int on)
{
    // These are the labels the picture's loading uses too, so whichever of the two reports last
    // decides what is shown.
    play(on ? "LOADING_ON" : "LOADING_OFF");
}

void QK_UIWidgetGroupMenu_CoverShop::setVideoPreviewPlaying(int on)
{
    play(on ? "VIDEO_IS_READY" : "VIDEO_IS_FINISHED");
}

void QK_UIWidgetGroupMenu_CoverShop::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Cover::triggerTransition(source, target);
    // Loading starts when a downloadable product goes from focused to highlighted, and ends when
    // any cover goes from highlighted back to enabled.
    if (source == ST_Focused && target == ST_Highlighted && m_shopProduct && m_shopProduct->m_isDlc)
        play("LOADING_ON");
    else if (source == ST_Highlighted && target == ST_Enabled)
        play("LOADING_OFF");
}

void QK_UIWidgetGroupMenu_CoverShop::returnToEnabled(unsigned int player)
{
    QK_UIWidgetGroupMenu_Cover::returnToEnabled(player);
    // Replaying the labels restores the product's badges. Without a product it is skipped, so a
    // loading or offline look is not overwritten.
    if (m_shopProduct)
        initTapeState();
}

// ---------------------------------------------------------------- validation

void QK_UIWidgetGroupMenu_CoverShop::triggerValidate(unsigned int player)
{
    const QK_ShopProduct* product = m_shopProduct;
    if (!product)
    {
        QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
        return;
    }
    // The selection is stored before the event goes out, so that whoever handles the event can
    // already read it from the shop manager. The cast is needed because the cover holds the
    // product as const.
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->m_currentSelectedProduct = const_cast<QK_ShopProduct*>(product);
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const bool inShop = modules && modules->getCurrentGameModule() == EGameModule_Shop;
    // Inside the shop both kinds of product are announced by event, elsewhere only those that are
    // not downloadable. This path returns without the parent's validation.
    if (inShop || !product->m_isDlc)
    {
        QK_UIEventShopProductSelected event;
        event.m_isDlc = product->m_isDlc;
        event.m_validatedCover = this;
        if (modules)
            modules->broadcastEvent(&event);
        return;
    }
    // A downloadable song chosen in the song carousel: its details are asked
    // on the way into the shop.
    if (QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr())
        connection->GetPackDetails(product->m_index);
    // The details are requested first, then the parent's ordinary validation runs, with or without
    // a connection manager.
    QK_UIWidgetGroupMenu_Cover::triggerValidate(player);
}

} // namespace QAN
