/*
 * Requests a screen's pictures from the assets manager, tracks their arrival and hands them back.
 * The caller fills the slots, states how many it expects, then polls allArrived; notify only
 * refreshes the count in between. Refused requests leave a null slot and are tallied apart, so
 * they still count towards the total.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ScreenPictures.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "core/strings/StringID.h"

#include <cstdio>

namespace QAN
{

// Overwrites the slot's pointer, so call release before asking for the same slot again.
void QK_GVX_ScreenPictures::request(u32 slot, u64 songId, MenuAssetType type, IMenuAssetsClient* client,
                                    const char* name)
{
    if (slot >= MAX_PICTURES)
        return;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    m_menuAssets[slot] = assets ? assets->requestMenuAsset(songId, type, client, StringID(name)) : nullptr;
    if (!m_menuAssets[slot])
        ++m_refused;
}

void QK_GVX_ScreenPictures::requestCoaches(u64 songId, u32 coachCount, IMenuAssetsClient* client)
{
    // One coach gives 0 pictures, so allArrived holds at once (0 >= 0); six coaches give 4.
    const u32 count = coachPictures(coachCount);
    for (u32 i = 0; i < count; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "coach%u", i + 1);
        request(i, songId, MenuAssetType_Coaches, client, name);
    }
    setRequested(count);
}

void QK_GVX_ScreenPictures::recount()
{
    // With three requested, one refused, one ready and one broken, this gives 1 + 2 = 3.
    u32 arrived = m_refused;
    for (const QK_MenuAsset* asset : m_menuAssets)
        if (asset && (asset->getStatus() == MenuAssetStatus_Ready || asset->getStatus() == MenuAssetStatus_Broken))
            ++arrived;
    m_menuAssetsReady = arrived;
}

void QK_GVX_ScreenPictures::notify(const QK_MenuAsset* asset)
{
    for (const QK_MenuAsset* held : m_menuAssets)
        if (asset && held == asset)
        {
            recount();
            return;
        }
}

bool QK_GVX_ScreenPictures::allArrived()
{
    // A picture may already be there when it is requested (shared with
    // another screen), before any notification could name it.
    recount();
    return m_menuAssetsReady >= m_menuAssetsRequested;
}

void QK_GVX_ScreenPictures::release(IMenuAssetsClient* client)
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    for (QK_MenuAsset*& asset : m_menuAssets)
    {
        // Without a manager the pointers are simply dropped.
        if (asset && assets)
            assets->releaseMenuAsset(asset, client);
        asset = nullptr;
    }
    m_menuAssetsRequested = m_menuAssetsReady = m_refused = 0;
    m_requestsMade = 0;
}

} // namespace QAN
