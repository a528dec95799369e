#pragma once

#include "QK/gameplay/Managers/MenuAssets/MenuAssetType.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"

namespace QAN
{

class Actor;
class IMenuAssetsClient;
class QK_MenuAsset;
class QK_SongDatabaseEntry;
class QK_UIWidgetGroup;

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
// A song cover's picture: the one held goes, the default shows, and the
// song's picture of that mode is asked for ("partymaster", "mashup" or
// "default" art); nothing is asked for without a song description.
void requestSongCover(QK_MenuAsset*& asset, IMenuAssetsClient* client, Actor* target, const QK_SongDatabaseEntry* song,
                      SongGameMode mode);
// The group's element flagged "standardCover" showing the default picture,
// or null; null as well when a tool, not the game, loaded the data.
Actor* coverTarget(const QK_UIWidgetGroup& group);
} // namespace QK_MenuAssetPatch

} // namespace QAN
