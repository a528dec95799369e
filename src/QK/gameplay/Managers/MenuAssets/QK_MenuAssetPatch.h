#pragma once

#include "QK/gameplay/Managers/MenuAssets/MenuAssetType.h"

namespace QAN
{

class Actor;
class IMenuAssetsClient;
class QK_MenuAsset;

// What a menu widget shows of a picture it asked for: the default picture
// of that name and type while it has none, the picture once ready, and the
// "prepare" and "broken" defaults while it loads or after it failed. A null
// target shows nothing.
namespace QK_MenuAssetPatch
{
void showDefault(Actor* target, MenuAssetType type, const char* name);
void showByStatus(const QK_MenuAsset* asset, Actor* target, MenuAssetType type);
// Gives the picture back to the manager for that client and forgets it.
void release(QK_MenuAsset*& asset, IMenuAssetsClient* client);
} // namespace QK_MenuAssetPatch

} // namespace QAN
