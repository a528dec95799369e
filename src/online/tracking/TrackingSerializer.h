/*
 * Declares the codes a tracking value can take and a set of static overloads that turn a value
 * into the text written to `out`. The argument's static type picks the text, so an enumeration
 * value must arrive with its own type: once converted to int it matches the int overload instead.
 * Values whose type is a plain int but which need a text of their own go through separately named
 * methods. There is no shared mutable state, and the calls need no order.
 */
#pragma once

#include "core/Types.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "online/tracking/QK_OfflineClustering.h"

namespace QAN
{

// The enumerators are unscoped and land in namespace QAN, so the long prefix is what keeps the
// several None and Join entries of these enumerations from clashing.
enum ETrackingShopLaunchMeth : int
{
    ETrackingShopLaunchMeth_None = 0,
    ETrackingShopLaunchMeth_CoverFlow = 1,
    ETrackingShopLaunchMeth_ShopCut = 2,
    ETrackingShopLaunchMeth_PreLobby = 3,
    ETrackingShopLaunchMeth_Popup = 4,
};

enum ETrackingShopActionType : int
{
    ETrackingShopActionType_None = 0,
    ETrackingShopActionType_Purchase = 1,
    ETrackingShopActionType_Unlock = 2,
    ETrackingShopActionType_Redownload = 3,
};

// The numbers are not shared with ETrackingShopLaunchMeth: PreLobby is 2 here and 3 there, so a
// cast from one to the other changes the meaning.
enum ETrackingQKTVLaunchMeth : int
{
    ETrackingQKTVLaunchMeth_None = 0,
    ETrackingQKTVLaunchMeth_CoverFlow = 1,
    ETrackingQKTVLaunchMeth_PreLobby = 2,
};

enum ETrackingGVXAccess : int
{
    ETrackingGVXAccess_None = 0,
    ETrackingGVXAccess_CoverFlow = 1,
    ETrackingGVXAccess_MapCoverFlow = 2,
};

// Join is 1 here but 2 in ETrackingGVXSessionResult, and Fail is 2 here but 3 there; keep the two
// result types apart.
enum ETrackingGVXResult : int
{
    ETrackingGVXResult_None = 0,
    ETrackingGVXResult_Join = 1,
    ETrackingGVXResult_Fail = 2,
    ETrackingGVXResult_Default = 3,
    ETrackingGVXResult_ProfanityEdit = 4,
    ETrackingGVXResult_ProfanityNickName = 5,
};

enum ETrackingGVXSessionAccess : int
{
    ETrackingGVXSessionAccess_None = 0,
    ETrackingGVXSessionAccess_WorldMap = 1,
    ETrackingGVXSessionAccess_DanceNow = 2,
    ETrackingGVXSessionAccess_Friends = 3,
};

enum ETrackingGVXSessionResult : int
{
    ETrackingGVXSessionResult_None = 0,
    ETrackingGVXSessionResult_Cancel = 1,
    ETrackingGVXSessionResult_Join = 2,
    ETrackingGVXSessionResult_Fail = 3,
};

// Join is 2 here as in ETrackingGVXSessionResult, yet Back and Fail share the number 3, so a bare
// int does not tell which of the two types it came from.
enum ETrackingGVXSessionAbort : int
{
    ETrackingGVXSessionAbort_None = 0,
    ETrackingGVXSessionAbort_Enum = 1,
    ETrackingGVXSessionAbort_Join = 2,
    ETrackingGVXSessionAbort_Back = 3,
};

enum ETrackingGVXDancerCardType : int
{
    ETrackingGVXDancerCardType_None = 0,
    ETrackingGVXDancerCardType_User = 1,
    ETrackingGVXDancerCardType_NickName = 2,
    ETrackingGVXDancerCardType_Default = 3,
};

// Values 1 to 10 run in the same order as the SONG_VERSION constants below, from Classic to GVX; a
// new mode needs an entry in both places.
enum ETrackingSongGameMode : int
{
    ETrackingSongGameMode_None = 0,
    ETrackingSongGameMode_Classic = 1,
    ETrackingSongGameMode_Mashup = 2,
    ETrackingSongGameMode_MashupSweat = 3,
    ETrackingSongGameMode_PartyMaster = 4,
    ETrackingSongGameMode_Sweat = 5,
    ETrackingSongGameMode_Battle = 6,
    ETrackingSongGameMode_OnStage = 7,
    ETrackingSongGameMode_Alternate = 8,
    ETrackingSongGameMode_Extreme = 9,
    ETrackingSongGameMode_GVX = 10,
};

// The short texts the tracking service receives for values and
// enumerations. Each call replaces `out` whole; an enumeration value outside
// its table gives the table's fallback text.
class QK_TrackingSerializer
{
public:
    static const char* const SONG_VERSION_CLASSIC;
    static const char* const SONG_VERSION_MASHUP;
    static const char* const SONG_VERSION_MASHUPSWEAT;
    static const char* const SONG_VERSION_PARTYMASTER;
    static const char* const SONG_VERSION_SWEAT;
    static const char* const SONG_VERSION_BATTLE;
    static const char* const SONG_VERSION_ONSTAGECHOREO;
    static const char* const SONG_VERSION_ALTERNATE;
    static const char* const SONG_VERSION_EXTREME;
    static const char* const SONG_VERSION_GVX;
    // Has no mode of its own in ETrackingSongGameMode, unlike the ten texts above.
    static const char* const SONG_VERSION_ERR;

    // A plain char picks this overload, while signed char, unsigned char and short promote to int
    // and pick the int one.
    static void serialize(String8& out, char value);
    static void serialize(String8& out, bool value);
    static void serialize(String8& out, int value);
    static void serialize(String8& out, unsigned int value);
    // There is no overload for long: such an argument converts equally well to several of these
    // types and the call is ambiguous, so callers cast first, as TrackingTagAttrib_Int32 does with
    // int.
    static void serialize(String8& out, long long value);
    static void serialize(String8& out, unsigned long long value);
    static void serialize(String8& out, const char* value);
    static void serialize(String8& out, const String8& value);
    static void serialize(String8& out, LocalisationId value);
    static void serialize(String8& out, ETrackingShopLaunchMeth value);
    static void serialize(String8& out, ETrackingShopActionType value);
    static void serialize(String8& out, ETrackingQKTVLaunchMeth value);
    static void serialize(String8& out, ETrackingGVXAccess value);
    static void serialize(String8& out, ETrackingGVXResult value);
    static void serialize(String8& out, ETrackingGVXSessionAccess value);
    static void serialize(String8& out, ETrackingGVXSessionResult value);
    static void serialize(String8& out, ETrackingGVXSessionAbort value);
    static void serialize(String8& out, ETrackingGVXDancerCardType value);
    static void serialize(String8& out, ETrackingSongGameMode value);
    static void serialize(String8& out, QK_OfflineClustering::Cluster value);
    // A shop product's state: on sale, free, or neither.
    static void serializeProductState(String8& out, int state);
    // Takes an int like serializeProductState, so the distinct name is what separates it from the
    // overload that takes any int.
    static void serializeSongDifficulty(String8& out, int difficulty);
};

} // namespace QAN
