/*
 * Builds the shop's catalogue from two sources, the packs of the shop connection and the locked
 * modes of the song database, and carries out purchases from it. Each update looks at both
 * sources; when one is ready and its flag is down, its products are appended to the single owning
 * list, the tabs are filled again from that whole list and a notice goes out. The tabs hold bare
 * pointers into the list, so they must be emptied whenever its products are retired. A paid mojo
 * purchase, or a download sent with refresh, lowers both flags so that later updates rebuild
 * everything.
 */
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerCVFBuildCover.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventNewProgression.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_PlayerTrackingManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "engine/tracking/PlayerTrackingEvent.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/tracking/QK_TrackingManager.h"

#include <algorithm>
#include <cstdio>

namespace QAN
{

QK_ShopManager* QK_ShopManager::s_instance = nullptr;

namespace
{
void broadcastShopNotice(NotificationType type)
{
    QK_ShopManagerNotificationEvent event(type);
    QK_GameModulesManager::broadcastToModules(event);
}

// Null while there is no game manager; callers then go on without release dates or calendar
// avatars.
const QK_GameManagerConfig_Template* shopGameConfig()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getConfigTemplate() : nullptr;
}
} // namespace

QK_ShopManager::QK_ShopManager() : EventBroadcaster(String8("QK_ShopManager")) {}

QK_ShopManager::~QK_ShopManager() = default;

void QK_ShopManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_ShopManager();
}

void QK_ShopManager::destroy()
{
    QK_ShopManager* instance = s_instance;
    if (!instance)
        return;
    // Products are freed while s_instance still points here; the pointer is cleared before the
    // object itself goes, so get() returns null from then on.
    instance->destroyInternal();
    s_instance = nullptr;
    deleteCategory(instance);
}

// Tabs are emptied first because they point at products of the list. Moving the unique_ptrs leaves
// every product at its address, so pointers held elsewhere stay valid, and the list, now full of
// nulls, is cleared. Each reset adds to m_retiredProducts, which is emptied only in
// destroyInternal.
void QK_ShopManager::retireProducts()
{
    for (vector<QK_ShopProduct*>& tab : m_productFiltered)
        tab.clear();
    for (std::unique_ptr<QK_ShopProduct>& product : m_productList)
        m_retiredProducts.push_back(std::move(product));
    m_productList.clear();
    m_currentSelectedProduct = nullptr;
}

void QK_ShopManager::destroyInternal()
{
    retireProducts();
    m_retiredProducts.clear();
}

// The rebuild event goes out last, so a module that reads the shop while handling it finds empty
// tabs and both ready flags down. The new lists come from a later update, not from this call.
void QK_ShopManager::resetProductList()
{
    retireProducts();
    m_isDlcListInit = 0;
    m_isUlcListInit = 0;
    QK_TriggerCVFBuildCover rebuild;
    QK_GameModulesManager::broadcastToModules(rebuild);
}

// The two halves are independent and may finish in either order or in the same call. Each flag
// stops its half from running again, which matters because the build steps append without
// clearing: a second run without a reset would list each product twice.
void QK_ShopManager::update(f32 /*dt*/)
{
    const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    if (!m_isDlcListInit && connection && connection->getState() == QK_ConnectionManager_Wii::State_Ready_Do)
    {
        updateDlcProduct();
        filterProducts();
        // Must follow updateDlcProduct, since the pack sent earlier is looked up in the new list,
        // where its purchased state is fresh.
        trackDlcPurchase();
        // Sent once the tabs are filled, so listeners can read them at once.
        broadcastShopNotice(Notif_DlcReady);
    }
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (!m_isUlcListInit && songs && songs->isReady())
    {
        updateMojoProduct();
        filterProducts();
        broadcastShopNotice(Notif_UlcReady);
    }
}

QK_ShopProduct* QK_ShopManager::addProduct(const QK_ShopProduct& product)
{
    // Only the unique_ptr moves when the vector grows, so the returned pointer survives later
    // additions. The list keeps ownership.
    m_productList.push_back(std::make_unique<QK_ShopProduct>(product));
    return m_productList.back().get();
}

void QK_ShopManager::updateDlcProduct()
{
    std::vector<const QK_ShopProduct*> sent;
    if (const QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr())
    {
        const s32 packs = connection->GetNbDlcMapOnServer();
        // The loop index is the pack's position on the server, counted before the eligibility
        // test, so skipped packs leave gaps: with pack 1 refused, packs 0 and 2 are still asked
        // for by those numbers.
        for (s32 pack = 0; pack < packs; ++pack)
            if (connection->PackIsEligible(pack))
                addProduct(connection->GetQKProduct(pack));
    }
    for (const std::unique_ptr<QK_ShopProduct>& product : m_productList)
        sent.push_back(product.get());
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->sendGameDLC(sent);
    m_isDlcListInit = 1;
}

void QK_ShopManager::updateMojoProduct()
{
    QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (songs)
    {
        QK_SongDatabaseEntryRefPtrList entries;
        QK_SongDatabase::DatabaseQueryDesc query;
        query.m_qkVersion = 5;
        // Every mode bit is set, so the query does not narrow by mode; the loop below picks the
        // modes entry by entry.
        query.m_gameModesFlags = 0xFFFFFFFFu;
        query.m_songVersion = SongVersion_Any;
        songs->fillSongEntryListEx(entries, query);
        const QK_GameManagerConfig_Template* config = shopGameConfig();
        for (const QK_SongDatabaseEntry* entry : entries)
        {
            const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
            if (!desc)
                continue;
            // Walks the enum from Classic to OnStage and relies on these being its first and last
            // sellable values. One song can give several products, one for each locked mode it
            // has.
            for (s32 mode = SongGameMode_Classic; mode <= SongGameMode_OnStage; ++mode)
            {
                const QK_SongDescTemplate::GameModeDesc* modeDesc = desc->getGameModeDesc(SongGameMode(mode));
                // Only locked modes are offered. This is also what removes a mode after buyULC has
                // made it available and the list is rebuilt.
                if (!modeDesc || entry->getGameModeStatus(SongGameMode(mode)) != SGM_Status_Locked)
                    continue;
                if (mode == SongGameMode_Classic)
                {
                    // Only the alternate choreography of a song is sold.
                    if (modeDesc->hasPartialSubFlags(1))
                        addProduct(QK_ShopProduct(*desc, mode));
                    continue;
                }
                QK_ShopProduct product(*desc, mode);
                if (mode == SongGameMode_Mashup && config)
                {
                    const auto date = config->m_monthlyMashUpDates.find(desc->getSongID());
                    if (date != config->m_monthlyMashUpDates.end() && date->second != 0)
                    {
                        // An unsigned 32-bit value has at most ten digits, so 16 characters hold
                        // it with its terminator. A date of 20151003 becomes the text "20151003",
                        // whose fifth and sixth characters are the month.
                        char text[16];
                        std::snprintf(text, sizeof(text), "%u", date->second);
                        product.m_releaseDate = String8(text);
                    }
                }
                // Tested after the date is filled in, because isFreeMashup depends on it. The
                // constructor has already set a mojo price, which is dropped here.
                if (product.isFreeMashup())
                {
                    product.m_price = 0;
                    product.m_priceStr = String8();
                }
                addProduct(product);
            }
        }
    }
    m_isUlcListInit = 1;
}

// Starts from empty tabs and reads the whole list, so it can run after either half is built
// without doubling entries. The tabs are not exclusive: an unbought product normally appears both
// in its own tab and in the highlights.
void QK_ShopManager::filterProducts()
{
    for (vector<QK_ShopProduct*>& tab : m_productFiltered)
        tab.clear();
    for (const std::unique_ptr<QK_ShopProduct>& owned : m_productList)
    {
        QK_ShopProduct* product = owned.get();
        if (product->m_isPurchased)
        {
            m_productFiltered[EShopFilter_Purchased].push_back(product);
            // A bought song that is not on the console stays in the highlights, where it can be
            // fetched again.
            if (!product->m_isDownloaded)
                m_productFiltered[EShopFilter_Highlights].push_back(product);
            continue;
        }
        switch (product->m_songGameMode)
        {
        // The continue belongs to the for loop, so an unbought product of this mode skips the
        // highlights line below and lands in no tab.
        case SongGameMode_PartyMaster: continue;
        case SongGameMode_Mashup: m_productFiltered[EShopFilter_PartyMaps].push_back(product); break;
        case SongGameMode_Classic:
            // Difficulty 3 with no sub-flags goes to the songs tab; difficulty 4, or any sub-flag
            // at any difficulty, goes to the alternate tab.
            m_productFiltered[product->m_difficulty == 4 || product->m_songGameModeSubFlags != 0
                                      ? EShopFilter_Alternate
                                      : EShopFilter_DlcSongs]
                    .push_back(product);
            break;
        default: m_productFiltered[EShopFilter_Alternate].push_back(product); break;
        }
        m_productFiltered[EShopFilter_Highlights].push_back(product);
    }
    updateUlcProductsHighlightPosition();
}

void QK_ShopManager::updateUlcProductsHighlightPosition()
{
    const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    // Downloadable products keep the rank they came with; the others are ranked afresh at each
    // filtering. Without an unlockables manager they get the largest value and sort last.
    for (const std::unique_ptr<QK_ShopProduct>& product : m_productList)
        if (!product->m_isDlc)
            product->m_highlightValue =
                    unlockables ? unlockables->getSKUItemHighlightPosition(product.get()) : 2147483647;
    // The purchased tab keeps the list's order; equal highlights may come in
    // either order.
    for (EShopFilter filter :
         {EShopFilter_Highlights, EShopFilter_DlcSongs, EShopFilter_Alternate, EShopFilter_PartyMaps})
        std::sort(m_productFiltered[filter].begin(), m_productFiltered[filter].end(),
                  [](const QK_ShopProduct* a, const QK_ShopProduct* b) {
                      // Must stay a strict comparison: std::sort requires that equal ranks compare
                      // false both ways.
                      return a->m_highlightValue < b->m_highlightValue;
                  });
}

const vector<QK_ShopProduct*>& QK_ShopManager::getProductList(EShopFilter filter) const
{
    static const vector<QK_ShopProduct*> s_none;
    // The enum is unsigned, so this one test covers every bad value. The reference is to the live
    // tab, whose content changes at the next filtering or reset.
    return filter < EShopFilter_Max ? m_productFiltered[filter] : s_none;
}

// Mojo products all carry index -1, so a caller has to rule out negative positions first, as
// trackDlcPurchase does.
QK_ShopProduct* QK_ShopManager::getQKProductFromDlcID(s32 pack)
{
    for (const std::unique_ptr<QK_ShopProduct>& product : m_productList)
        if (product->m_index == pack)
            return product.get();
    return nullptr;
}

void QK_ShopManager::getProductListRelatedToSong(const String8& name, vector<QK_ShopProduct*>& out)
{
    for (const std::unique_ptr<QK_ShopProduct>& owned : m_productList)
    {
        QK_ShopProduct* product = owned.get();
        if (product->m_isDlc && product->m_isPurchased && product->m_isDownloaded)
            continue;
        // find gives a position, so 0, a match at the very start of the name, counts as related.
        const bool related = product->m_songGameMode == SongGameMode_Battle
                                     ? product->m_songName.find(name.cStr()) >= 0
                                     : product->m_songName.equals(name, true);
        if (related)
            out.push_back(product);
    }
}

bool QK_ShopManager::isProductAtReleaseDate(const QK_ShopProduct* product) const
{
    if (!product)
        return false;
    if (product->m_releaseDate.isEmpty())
        return true;
    // From here the product has a date. The date itself is not compared with a clock: the
    // unlockables' list decides, and until that list is ready a dated product counts as closed.
    const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    if (product->m_songGameMode != SongGameMode_Mashup || !unlockables || !unlockables->isReady())
        return false;
    for (const QK_UnlockableContent& free : unlockables->getUnlockedFreeMashups())
        if (free.m_name.equals(product->m_mapName, true))
            return true;
    return false;
}

bool QK_ShopManager::buyDLC(QK_ShopProduct* product, bool refresh)
{
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    if (!product || !product->m_isDlc || !connection)
        return false;
    // Kept for trackDlcPurchase, which runs after the rebuild. By then a successful purchase reads
    // as bought in any case, so whether it was a download of an already bought song must be noted
    // now.
    m_lastSelectedDLCPid = product->m_index;
    m_lastSelectedDLCPrice = product->m_price;
    m_isRedownload = product->m_isPurchased;
    // The connection takes requests only between two of them: a refused
    // one leaves nothing to track.
    if (!connection->LaunchDownload(product->m_index))
    {
        // -1 alone is enough to cancel the report; the saved price is read only when the position
        // is zero or more.
        m_lastSelectedDLCPid = -1;
        return false;
    }
    // Lowers the list flag, so update rebuilds and reports the purchase once the connection is
    // back in its ready state. Without refresh, the report waits for the next reset.
    if (refresh)
        resetProductList();
    return true;
}

void QK_ShopManager::trackDlcPurchase()
{
    if (m_lastSelectedDLCPid >= 0)
    {
        const QK_ShopProduct* product = getQKProductFromDlcID(m_lastSelectedDLCPid);
        // Cleared before the outcome is known, so a pack is reported at most once, and one that
        // did not end up bought is dropped.
        m_lastSelectedDLCPid = -1;
        if (product && product->m_isPurchased)
            if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
                tracking->sendShopAction(*product, m_lastSelectedDLCPrice, m_isRedownload != 0);
    }
    m_isRedownload = 0;
}

bool QK_ShopManager::buyULC(QK_ShopProduct* product)
{
    if (!product || product->m_isDlc)
        return false;
    // Copied: the reset below retires the product.
    const QK_ShopProduct bought = *product;
    const s32 price = bought.m_price;
    QK_MojoManager* mojo = QK_MojoManager::getptr();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    QK_SaveManager* save = QK_SaveManager::getptr();
    bool paid = false;
    // The sign is tested before the casts: a price of -1 would turn into 4294967295 as u32.
    if (mojo && price >= 0 && mojo->isThereEnoughMojoToPay(u32(price)))
    {
        paid = true;
        if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
            tracking->sendShopAction(bought, price, false);
        mojo->removeMojo(u32(price));
        if (modules)
            modules->decreaseMojoValue();
        if (QK_PlayerTrackingManager* players = QK_PlayerTrackingManager::getptr())
        {
            PlayerTrackingEvent spent(String8("Shop"));
            spent.add(String8("MojoPointsSpent"), price);
            players->broadcast(&spent);
        }
        if (price > 0)
        {
            QK_TriggerVortaReward reward(QK_TriggerVortaReward::RewardType(1));
            QK_GameModulesManager::broadcastToModules(reward);
        }
        if (QK_SongDatabase* songs = QK_SongDatabase::getptr())
            if (QK_SongDatabaseEntry* entry = songs->getSongEntry(bought.m_mapName, SongGameMode_Max, SongVersion_Any))
                entry->setGameModeStatus(SongGameMode(bought.m_songGameMode), SGM_Status_Available);
        resetProductList();
        if (QK_GameStatsManager* stats = QK_GameStatsManager::getptr())
            stats->updateProgressionStats();
        QK_UIEventNewProgression progression(ProgressionStats::ENbMapUnlocked);
        QK_GameModulesManager::broadcastToModules(progression);
        // Comes after the wallet, the mode's status and the statistics have changed.
        if (save)
            save->save();
    }
    else if (modules)
        modules->playMojoAnim(QK_UIWidgetGroupMenu_Mojo::MojoAnim_NotEnough);

    // The month's free mash-up brings its calendar avatar, bought or not.
    if (!bought.m_releaseDate.isEmpty() && isProductAtReleaseDate(&bought))
    {
        const QK_GameManagerConfig_Template* config = shopGameConfig();
        QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
        if (config && avatars)
        {
            const auto avatar = config->m_monthlyMashUpAvatars.find(StringID(bought.m_mapName.cStr()));
            if (avatar != config->m_monthlyMashUpAvatars.end())
            {
                avatars->setAvatarStatus(avatars->makeCurrentQKAvatarUniqueID(avatar->second), StatusUnlocked);
                // A second save is needed because the one above ran before the avatar was
                // unlocked, or not at all if nothing was paid.
                if (save)
                    save->save();
            }
        }
    }
    return paid;
}

} // namespace QAN
