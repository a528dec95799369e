#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_ScreenPictures.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// After a coach theme's song: each coach's community result, the winner
// marked, and the coach-win bonus for a first player on the winning coach.
class QK_GS_GVX_CoachResult : public QK_GS_GVX_SingleGSS, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_CoachResult, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 MAX_COACHES = 4;

    QK_GS_GVX_CoachResult() : QK_GS_GVX_SingleGSS("GVX_CoachResult", 1) {}
    String8 getRelatedPageFriendlyName() const override { return String8("UI_GVX_CoachResult"); }
    // Asks for the song's coach pictures (none for one coach) and waits
    // until they have arrived, ready or broken.
    EGSState_ReturnValue gss_prepare() override;
    EGSState_ReturnValue gss_beforeEnter(f32 dt) override;
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_unprepare() override;
    EGSState_ReturnValue gss_cancel() override;
    void assetNotify(const QK_MenuAsset* asset) override;
    void ReleaseMenuAssets();
    // The song whose result this is: the playlist's current song, else the
    // game manager's current one.
    static const QK_SongDatabaseEntry* resultSong();

    // The shown values of `count` coaches from their raw scores: rounded from
    // 2000 a point; on a shown tie at the top, every coach showing the top
    // value below the winner's raw score shows one less (never below 0).
    void computeValues(u32 count, const s32 raw[MAX_COACHES], s32 winner);
    // The bonus: a valid first player whose coach is active and won or shows
    // the top value.
    bool winsBonus(s32 community, s32 winner) const;

    ActorRef m_coachesActors[MAX_COACHES];
    u32 m_coachesActorsTarget[MAX_COACHES] = {};
    u32 m_activeCoachesCount = 0;
    u32 m_maxScore = 0;
    int m_playerScoreValid = 0;
    QK_GVX_ScreenPictures m_pictures;
};

} // namespace QAN
