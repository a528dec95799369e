#pragma once

#include "core/Types.h"

namespace QAN
{

// The cache a menu picture belongs to; read from the game configuration as a
// 32-bit enumeration.
enum MenuAssetType : s32
{
    MenuAssetType_Cover = 0,
    MenuAssetType_Expands = 1,
    MenuAssetType_Coaches = 2,
    MenuAssetType_BattleBackground = 3,
    MenuAssetType_KinectLobby = 4,
    MenuAssetType_Flag = 5,
    MenuAssetType_Popup = 6,
    MenuAssetType_Avatar = 7,
    MenuAssetType_Autodance = 8,
    MenuAssetType_Max = 9,
};

} // namespace QAN
