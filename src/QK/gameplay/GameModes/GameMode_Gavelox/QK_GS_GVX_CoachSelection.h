#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ScreenPictures.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// The dance floor's coach choice, a lobby of its own: the game manager's
// drop-in tells it apart from the other lobbies. The local players sit under
// the coach they pick; the first player's coach becomes his community.
class QK_GS_GVX_CoachSelection : public QK_GS_GVX_SingleGSS, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_CoachSelection, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 SLOT_COUNT = 4;
    static constexpr u32 MAX_COACHES = 4;

    QK_GS_GVX_CoachSelection() : QK_GS_GVX_SingleGSS("GVX_CoachSelection", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_CoachSelection"); }
    EGSState_ReturnValue gss_prepare() override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_afterLeave(f32 dt) override;
    EGSState_ReturnValue gss_unprepare() override;
    EGSState_ReturnValue gss_cancel() override;
    void processEvent(Event* event) override;
    void assetNotify(const QK_MenuAsset* asset) override;
    void ReleaseMenuAssets();

    // The slot a player choosing `coach` sits in, by the song's coach count:
    // the first free one of the coach's slots; with one coach the slot of the
    // player's device. -1 when none is free (or no coach was chosen).
    static s32 seatFor(u32 coachCount, s32 coach, u32 deviceIndex, const bool used[SLOT_COUNT]);
    // The coach pictures a song needs: none for a single coach.
    static u32 picturesNeeded(u32 coachCount) { return QK_GVX_ScreenPictures::coachPictures(coachCount); }
    // The song the choice is for: the playlist's next song while the module
    // is still after the song just danced, the playlist's current song once
    // its data have come. The game manager's current song is the one just
    // danced, whose coaches do not count here.
    static QK_SongDatabaseEntry* comingSong();
    // The first player's choice after a `QK_UICoachSelected` of `coach`,
    // from `previous`; `hasCoach` is whether the game manager still gives
    // him a coach (a deselection otherwise).
    static QK_CoachId nextChoice(QK_CoachId previous, QK_CoachId coach, bool hasCoach);
    // The check label a newly chosen coach plays.
    static const char* checkedLabel(QK_CoachId coach, u32 coachCount);

    void activateLobbyPlayer(QK_PlayerId player, QK_CoachId coach);
    void deactivateLobbyPlayer(QK_PlayerId player);

    ActorRef m_coachesActors[MAX_COACHES];
    ActorRef m_lobbyPlayers[SLOT_COUNT];
    QK_PlayerId m_slotPlayers[SLOT_COUNT] = {PLAYER_NONE, PLAYER_NONE, PLAYER_NONE, PLAYER_NONE};
    QK_CoachId m_playerSelection = COACH_NONE;
    u32 m_activeCoachesCount = 0;
    QK_GVX_ScreenPictures m_pictures;

private:
    void registerCoachEvents(bool on);
};

} // namespace QAN
