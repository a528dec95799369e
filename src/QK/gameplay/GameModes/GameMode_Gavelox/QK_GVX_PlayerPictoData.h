#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class CSerializerObject;
class QK_UIWidgetGroupMenu_PlayerPicto;

// Which map a page of the floor shows; the pictos lay out and animate by it.
enum QK_GVX_WorldMapType : u32
{
    QK_GVX_WorldMap_Classic = 0,
    QK_GVX_WorldMap_RecapSession = 1,
    QK_GVX_WorldMap_RecapWorld = 2,
    QK_GVX_WorldMap_Friends = 3,
    QK_GVX_WorldMap_Pause = 4,
    QK_GVX_WorldMap_Disable = 5,
    QK_GVX_WorldMap_StateNb = 6,
};

enum QK_GVX_PlayerPicto_State : u32
{
    QK_GVX_PlayerPicto_Online = 0,
    QK_GVX_PlayerPicto_Defi = 1,
    QK_GVX_PlayerPicto_QKTV = 2,
    QK_GVX_PlayerPicto_Pause = 3,
    QK_GVX_PlayerPicto_Recap = 4,
    QK_GVX_PlayerPicto_AutoRecap = 5,
    QK_GVX_PlayerPicto_FreeSlot = 6,
    QK_GVX_PlayerPicto_FriendOnline = 7,
    QK_GVX_PlayerPicto_FriendOffline = 8,
    QK_GVX_PlayerPicto_FriendFull = 9,
    QK_GVX_PlayerPicto_StateNb = 10,
};

enum DancercardVideo_RequestState : u32
{
    DancercardVideo_RequestState_init = 0,
    DancercardVideo_RequestState_pending = 1,
    DancercardVideo_RequestState_done = 2,
    DancercardVideo_RequestState_URLSet = 2,
    DancercardVideo_RequestState_none = 3,
};

// One slot of a ranking layout, in reference-resolution screen coordinates.
// Rank type 1 marks the slot kept for the local player.
struct QK_GVX_RecapPoint
{
    QAN_DECLARE_SERIALIZE()
    static constexpr u32 LocalRankType = 1;
    Vec3d m_position = Vec3d(0.0f, 0.0f, 0.0f);
    u32 m_rankType = 0;
};

// One dancer on the map. The component owns these; a widget only shows one.
struct QK_GVX_PlayerPicto
{
    static constexpr u32 NoRecapPoint = 0xFFFFFFFFu;

    Vec3d m_position = Vec3d(0.0f, 0.0f, 0.0f);
    ActorRef m_actRef;
    ActorRef m_avatarRef;
    QK_UIWidgetGroupMenu_PlayerPicto* m_WidgetGroupCmpnt = nullptr;
    int m_isActReady = 0;
    int m_isAvatarReady = 0;
    int m_isFake = 1;
    int m_isLocal = 0;
    int m_isFriend = 0;
    int m_playerCountry = 0;
    f64 m_animationDelay = 0.0;
    f64 m_nextTimer = 0.0;
    u32 m_recapMapPointId = NoRecapPoint;
    f32 m_actScale = 1.0f;
    int m_isWorldMapScrollHighlight = 0;
    String8 m_accountName;
    String8 m_playerName;
    int m_playerStyleId = 0;
    u32 m_playerScore = 0;
    u32 m_playerRank = 0;
    u32 m_playerGlobalRank = 0;
    u32 m_playerGlobalRankDisplayed = 0;
    int m_isBestInSession = 0;
    int m_sessionId = -1;
    u64 m_ghostSongId = 0;
    u32 m_visuelIndex = 0;
    QK_GVX_PlayerPicto_State m_currentState = QK_GVX_PlayerPicto_Online;
    DancercardVideo_RequestState m_dancercardVideo_RequestState = DancercardVideo_RequestState_init;
    String8 m_dancerCardVideoURL;
};

// The picto component's cooked fields, shared by its template and the data
// cooker so both write and read the same order (which is not the order the
// fields are listed in below: paths and timers first, the slot lists early).
struct QK_GVX_PlayerPictoData
{
    // Slot lists longer than this are refused: a ranking never comes near
    // it, and a hostile count must not allocate without end.
    static constexpr u32 s_maxRecapPoints = 1024;

    void serializePictoData(CSerializerObject* serializer, u32 flags);

    f32 m_pictoScaleDefaultClassic = 1.0f;
    f32 m_pictoScaleDefaultFriends = 1.0f;
    f32 m_pictoScaleDefaultSession = 1.0f;
    f32 m_pictoScaleDefaultWorld = 1.0f;
    f32 m_pictoScaleDefaultPause = 1.0f;
    f32 m_pictoScaleFactorLocalWorld = 1.0f;
    f32 m_pictoScaleFactorHighlight = 1.0f;
    f32 m_pictoScaleFactorTop3 = 1.0f;
    f32 m_pictoScaleFactorBestSession = 1.0f;
    f32 m_pictoScaleFactorLocalSession = 1.0f;
    u32 m_sessionMaxPoolSize = 64;
    f32 m_sessionNormalRequestTime = 1.0f;
    f32 m_sessionLongRequestTime = 3.0f;
    f32 m_sessionFriendRequestTime = 15.0f;
    f32 m_worldMapPlayerPictoRandomDelay = 2.0f;
    f32 m_worldMapPlayerPictoStep = 8.0f;
    f32 m_worldMapPlayerPictoRangeWidth = 5.0f;
    f32 m_worldMapPlayerPictoRangeHeight = 20.0f;
    f32 m_worldMapPlayerPictoRangeHeight_WithText = 16.0f;
    f32 m_worldMapPlayerPictoRadius = 10.0f;
    f32 m_worldMapCenterRange = 5.0f;
    f32 m_playerPictoHorizontalOffsetInPause = 10.0f;
    f32 m_playerPictoVerticalOffsetInPause = 0.0f;
    f32 m_playerPictoHorizontalOffsetInFriendsPage = 10.0f;
    f32 m_playerPictoVerticalOffsetInFriendsPage = 0.0f;
    Path m_pictoPlayerActorPath;
    Path m_pictoStarActorPath;
    f32 m_minTimeToYouhou = 1.0f;
    f32 m_maxTimeToYouhou = 10.0f;
    f32 m_dancerCardDisplaySpeed = 1.0f;
    QK_GVX_WorldMapType m_editorPlayerPictoMode = QK_GVX_WorldMap_Classic;
    s32 m_fillWithFakeAvatars = 0;
    s32 m_editorPlayerPictoCountInPause = 0;
    vector<QK_GVX_RecapPoint> m_recapSessionPointList;
    vector<QK_GVX_RecapPoint> m_recapWorldPointList;
};

} // namespace QAN
