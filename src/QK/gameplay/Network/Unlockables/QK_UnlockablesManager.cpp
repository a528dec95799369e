/*
 * Fetches the month's free mash-ups through the unlock adapter and ranks products for the shop's
 * highlights. update first sends the request, then on a later call stores the names that came back
 * and enters State_Ready_Do. The shop manager reads those names to tell whether a dated product is
 * open. Ranking asks the adapter only in that state and otherwise falls back on fixed ranks by
 * mode.
 */
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/UnlockAdapter.h"
#include "engine/singleton/Singletons.h"
#include "online/tracking/QK_OfflineClustering.h"

#include <cstdlib>
#include <limits>

namespace QAN
{

QK_UnlockablesManager* QK_UnlockablesManager::s_instance = nullptr;

void QK_UnlockablesManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UnlockablesManager();
}

void QK_UnlockablesManager::destroy()
{
    QK_UnlockablesManager* instance = s_instance;
    if (!instance)
        return;
    instance->onDestroy();
    s_instance = nullptr;
    deleteCategory(instance);
}

// An adapter set on the manager takes precedence over the shared one. The result may be null and
// is looked up at each call, so callers test it every time.
UnlockAdapter* QK_UnlockablesManager::adapter() const
{
    if (m_adapter)
        return m_adapter;
    const Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_unlockAdapter : nullptr;
}

void QK_UnlockablesManager::update(f32 /*dt*/)
{
    UnlockAdapter* unlock = adapter();
    if (!unlock)
        return;
    if (m_CurrentState == State_Refresh_Entry)
    {
        // Staying in the same state makes the next update try again.
        if (!unlock->IsConnected())
            return;
        if (unlock->IsAvailable())
        {
            QK_SongDatabase* songs = QK_SongDatabase::getptr();
            const QK_GameManager* game = QK_GameManager::getptr();
            const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
            QK_SongDatabaseEntryRefPtrList mashups;
            if (songs)
            {
                QK_SongDatabase::DatabaseQueryDesc query;
                query.m_qkVersion = 5;
                query.m_gameModesFlags = 1u << u32(SongGameMode_Mashup);
                query.m_songVersion = SongVersion_Any;
                songs->fillSongEntryListEx(mashups, query);
            }
            // Clearing first keeps entries of an earlier refresh from being sent twice. When the
            // adapter is not available this whole step is skipped, yet the fetch below still goes
            // out.
            unlock->ClearMashupEntries();
            for (const QK_SongDatabaseEntry* entry : mashups)
            {
                const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
                // Mash-ups already unlocked are not submitted, and without a config there are no
                // dates, so no entry is added.
                if (!desc || !config || entry->getGameModeStatus(SongGameMode_Mashup) != SGM_Status_Locked)
                    continue;
                const auto date = config->m_monthlyMashUpDates.find(desc->getSongID());
                if (date != config->m_monthlyMashUpDates.end() && date->second > 0)
                    unlock->AddMashupEntry(desc->getMapName(), s32(date->second));
            }
        }
        // Results of the previous refresh are dropped before the new request, so the list is empty
        // until the reply is stored.
        m_unlockedFreeMashups.clear();
        m_unlockedAvatars.clear();
        const QK_OfflineClustering* clustering = QK_OfflineClustering::getptr();
        unlock->SetOfflineCluster(clustering ? s32(clustering->getCurrentCluster()) : 0);
        unlock->FetchMashups();
        m_CurrentState = State_Refresh_Do;
        // The reply is looked at from the next update on, at the earliest.
        return;
    }
    if (m_CurrentState == State_Refresh_Do && unlock->IsReady() && unlock->IsMashupRequestDone())
    {
        for (const String8& name : unlock->GetMashupList())
            m_unlockedFreeMashups.push_back(QK_UnlockableContent(QK_UnlockableContent::ContentMap, name, 0, 1));
        m_CurrentState = State_Ready_Do;
    }
}

s32 QK_UnlockablesManager::getSKUItemHighlightPosition(const QK_ShopProduct* product) const
{
    constexpr s32 kLast = std::numeric_limits<s32>::max();
    if (!product)
        return kLast;
    if (m_CurrentState == State_Ready_Do)
        if (const UnlockAdapter* unlock = adapter())
        {
            const s32 position = unlock->GetSKUItemHighlightPosition(&product->m_mapName);
            // The largest value means the adapter has no rank for this map, so the fixed ranks
            // below decide.
            if (position != kLast)
                return position;
        }
    // The order of the tests matters. A Sweat product with sub-flags 1 gets 1002 here, while a
    // Battle product with sub-flags 1 passes through and gets 1003 instead of 1004. A Classic one
    // of difficulty 3 without sub-flags matches nothing and sorts last.
    switch (product->m_songGameMode)
    {
    case SongGameMode_OnStage: return 1000;
    case SongGameMode_Classic:
        if (product->m_difficulty == 4)
            return 1001;
        break;
    case SongGameMode_Sweat: return 1002;
    default: break;
    }
    if (product->m_songGameModeSubFlags == 1)
        return 1003;
    switch (product->m_songGameMode)
    {
    case SongGameMode_Battle: return 1004;
    case SongGameMode_PartyMaster: return 1005;
    case SongGameMode_Mashup:
        // The month as written in the release text; a text without digits
        // there counts as month 0.
        return product->isFreeMashup() ? 1007 + std::atoi(product->getReleaseMonth().cStr()) : 1006;
    default: return kLast;
    }
}

} // namespace QAN
