#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"

namespace QAN
{
namespace QK_MenuAssetPatch
{

void showDefault(Actor* target, MenuAssetType type, const char* name)
{
    const QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    const QK_MenuAsset* stand = assets && target ? assets->getDefaultAsset(type, name) : nullptr;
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
    default: break;
    }
}

void release(QK_MenuAsset*& asset, IMenuAssetsClient* client)
{
    if (asset)
        if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
            assets->releaseMenuAsset(asset, client);
    asset = nullptr;
}

} // namespace QK_MenuAssetPatch
} // namespace QAN
