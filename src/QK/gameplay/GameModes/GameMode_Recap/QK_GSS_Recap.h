#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/container/vector.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_UIPage;

// The score recap's main loop: books the finished song (statistics, mojo,
// dancer cards, high scores, avatar unlocks, tracking, one final score line
// per dancing player in the log, the recap music, and a save), then waits
// for the first player's validate to take "next".
class QK_GSS_Recap : public QK_GSState
{
public:
    // The menus' validate action.
    static constexpr u32 MENU_VALID_ACTION = 0x0B12DD20u;

    String8 getName() const override { return String8("QK_GSS_Recap"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // The recap's score lines for the players dancing now; the count.
    static u32 logFinalScores();
    // What the dancers' tracking records are made of once a song is booked:
    // the count of players listed and the list.
    using SendTrackingEvents = void (*)(u32 playerCount, const vector<QK_Player>& players);
    // The current song into the statistics, the wallet, the dancing
    // players' cards and the high scores, and its avatars unlocked; nothing
    // but the unlocks without a current song. The song counts under `mode`,
    // or, with SongGameMode_Max, under the mode it was played in. Every
    // listed player gets the reward checks; `sendTracking` runs once the
    // song-end tags are filled. Answers the count of players listed (0
    // without a song).
    static u32 bookSong(SongGameMode mode = SongGameMode_Max, SendTrackingEvents sendTracking = nullptr);
    // The mode a song counts under when the gameplay module decides: a
    // classic play of a song described only as a workout is a workout.
    static SongGameMode playedSongGameMode();
    // The online account's rewards for one player's song score: the first
    // song ever played, five stars.
    static void calculateVortaRewards(const QK_Player& player);
    // The avatars that come with the song, or with its albums.
    static void unlockAvatarRelatedToMap(const QK_SongDatabaseEntry* entry);
    // The progression the song changed, announced to the pages; the change bits.
    static u32 announceProgression();

    // The score recap's player-tracking records: one set by the count of
    // players listed (none for three), then the workout's or the battle's
    // when that module is the current one.
    static void sendTrackingEvents(u32 playerCount, const vector<QK_Player>& players);
    static void sendSinglePlayerTrackingEvents(const QK_Player& player);
    static void sendDuoPlayerTrackingEvents(const vector<QK_Player>& players);
    static void sendQuatroPlayerTrackingEvents(const vector<QK_Player>& players);
    static void sendSweatModeTrackingEvents(const QK_Player& player);
    static void sendBattleModeTrackingEvents();
    // The song whose four-player finish raises the quartet's own flag.
    static constexpr const char* QUATRO_SONG_TITLE = "Step One";

    int m_NextScreen = 0;
    QK_UIPage* m_pageComponent = nullptr;
};

} // namespace QAN
