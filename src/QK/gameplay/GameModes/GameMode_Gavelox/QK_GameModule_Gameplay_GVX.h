#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "core/container/vector.h"

namespace QAN
{

// Statistics of one stay in a session; the bests across stays go to the save.
struct GVX_PartyStats
{
    f64 m_startTime = -1.0;
    f64 m_endTime = -1.0;
    u32 m_stars = 0;
    u32 m_levelUp = 0;
    u32 m_mapsCount = 0;
    vector<u32> m_countriesMet; // no duplicates
    int m_ready = 0;
    u32 m_savedNbMaps = 0;
    u32 m_savedNbCountriesMet = 0;
    u32 m_savedLevelUp = 0;
    u32 m_savedStars = 0;
    f32 m_savedDuration = 0.0f;
};

// The online dance floor's module. This form holds the session state the
// playlist and the mode's events need: where the player is in the current
// song, the player's community, the party statistics and the joining flag.
// Its flow, rewards and saved progress come with the mode's screens; it is
// not yet created by the module manager's factory, so the slot stays empty
// in the game.
class QK_GameModule_Gameplay_GVX : public QK_GameModule, public ISavable
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_GVX, QK_GameModule)

public:
    enum ESongState : u32
    {
        NotStarted = 0,
        Playing = 1,
        Finished = 2,
    };

    QK_GameModule_Gameplay_GVX() = default;
    ~QK_GameModule_Gameplay_GVX() override = default;

    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_GVX"); }

    // The mode's events: joining, leaving, a song ended, quitting; then the
    // framework's handling.
    void onEvent(Event* event) override;

    // ---- community: -1 picks coach 0 in a coach theme, else 0 or 1 from the
    // shared generator; a second choice for the same song keeps the first.
    void setOnlineCommunity(s32 id, const String8& songName);
    bool isOnlineCommunityValid() const { return m_communityId != EPlaylistCommunity_Unknown; }
    void resetOnlineCommunity();
    // Over the current theme's communities, the best score (ties to the
    // lowest index); Unknown when there is none or every score is below 0.
    EPlaylistCommunity getWinningCommunity() const;

    // ---- party statistics ("now" is the system adapter's clock)
    void initPartyStats();
    void clearPartyStats();
    void closePartyStats();
    void updatePartyStatsCountriesMet(u32 country);
    void updatePartyStatsLevelUp(u32 n) { m_currentPartyStats.m_levelUp += n; }
    void updatePartyStatsStars(u32 n) { m_currentPartyStats.m_stars += n; }
    const GVX_PartyStats& getPartyStats() const { return m_currentPartyStats; }
    bool isJoiningParty() const { return m_joiningParty != 0; }

    // Every avatar whose star threshold is reached and that the avatar
    // database holds still locked is unlocked; the unique id of the last one
    // unlocked by this call, all bits set when none.
    u64 checkAvatarUnlocked(u32 stars);
    struct AvatarUnlock
    {
        u32 m_stars;
        u32 m_avatar;
    };
    static const AvatarUnlock s_avatarUnlockList[22];

    // ---- saved progress: a 60-byte big-endian record, version 4. The bests
    // take the stay's values only once the stay has ended. Older versions
    // read what they had; a record of an unknown version or cut short is
    // refused and the module keeps what it held.
    static constexpr u32 SAVE_VERSION = 4;
    static constexpr u32 SAVE_SIZE = 60;
    int onSaving(ArchiveMemory* archive) override;
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return SAVE_SIZE; }

    bool isBeforeSong() const { return m_songState == NotStarted; }
    bool isSongPlaying() const { return m_songState == Playing; }
    bool isAfterSong() const { return m_songState == Finished; }
    void setSongState(ESongState state) { m_songState = state; }

    // The module in the manager's slot, when it is this one.
    static QK_GameModule_Gameplay_GVX* getRunning();

    ESongState m_songState = NotStarted;
    int m_joiningParty = 0;
    EPlaylistCommunity m_communityId = EPlaylistCommunity_Unknown;
    String8 m_communitySongName;
    GVX_PartyStats m_currentPartyStats;
    int m_playerKnowsNavigation = 0;
    int m_playerKnowsWorldMap = 0;
    int m_playerKnowsGVX = 0;
    u64 m_lastNbCurrentStars = 0;
    u64 m_lastNbTotalStars = 0;
    u64 m_lastSongIdUnlocked = 0;
};

} // namespace QAN
