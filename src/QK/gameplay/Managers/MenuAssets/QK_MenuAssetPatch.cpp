/*
 * Helpers for widgets that show a menu asset on an actor of their own. A widget asks for a cover
 * with requestSongCover(), which shows a default picture meanwhile, then calls showByStatus() to
 * show what fits the asset's current status, and hands the asset back with release(). They keep no
 * state: the caller owns the asset pointer, which is passed by reference where it has to change.
 */
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

namespace QAN
{
namespace QK_MenuAssetPatch
{

void showDefault(Actor* target, MenuAssetType type, const char* name)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* stand = assets && target ? assets->getDefaultAsset(type, name) : nullptr;
    // Without a manager or a default asset of that name, the target keeps the picture it has.
    if (stand)
        stand->patchActor(target, MenuAssetLayer_None);
}

void showByStatus(const QK_MenuAsset* asset, Actor* target, MenuAssetType type)
{
    if (!asset || !target)
        return;
    switch (asset->getStatus())
    {
    case MenuAssetStatus_Preparing: showDefault(target, type, "prepare"); break;
    case MenuAssetStatus_Ready: asset->patchActor(target, MenuAssetLayer_None); break;
    case MenuAssetStatus_Broken: showDefault(target, type, "broken"); break;
    // NA, Set and Free leave the target alone, so a default shown earlier stays until loading
    // starts.
    default: break;
    }
}

void release(QK_MenuAsset*& asset, IMenuAssetsClient* client)
{
    if (asset)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(asset, client);
    // Cleared even when there is no manager to give it to, so the caller never keeps a pointer it
    // has released.
    asset = nullptr;
}

void requestSongCover(QK_MenuAsset*& asset, IMenuAssetsClient* client, Actor* target, const QK_SongDatabaseEntry* song,
                      SongGameMode mode)
{
    // Released before the early return below, so a song without a description leaves the pointer
    // null and the default picture showing.
    release(asset, client);
    showDefault(target, MenuAssetType_Cover, "default");
    const QK_SongDescTemplate* desc = song ? song->getDescriptor() : nullptr;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    if (!desc || !assets)
        return;
    // A mode other than these two falls back to "default", the tag that picks the art.
    const char* tag = mode == SongGameMode_PartyMaster ? "partymaster" : mode == SongGameMode_Mashup ? "mashup" : "default";
    asset = assets->requestMenuAsset(desc->getUniqueSongID(), MenuAssetType_Cover, client, StringID(tag));
}

Actor* coverTarget(const QK_UIWidgetGroup& group)
{
    const Singletons* singletons = Singletons::get();
    // Skipped only when a configuration exists and says so; missing singletons or configuration
    // count as the game running.
    if (singletons && singletons->m_Config && !singletons->m_Config->m_loadGame)
        return nullptr;
    vector<Actor*> found;
    group.getElementsByFlag(String8("standardCover"), found);
    // Only the first flagged element is used, even if the group holds several.
    Actor* target = found.empty() ? nullptr : found[0];
    showDefault(target, MenuAssetType_Cover, "default");
    return target;
}

} // namespace QK_MenuAssetPatch
} // namespace QAN
