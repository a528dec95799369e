#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

struct MojoParams;

enum EMojoGainType : s32
{
    eMojoGainType_NonSpecified = 0,
    eMojoGainType_SongPlayerScore = 1,
    eMojoGainType_KaraokeScore = 2,
    eMojoGainType_FTUECharity = 3,
    eMojoGainType_FollowingHighlight = 4,
    eMojoGainType_PublishingAutodance = 5,
    eMojoGainType_ComingBackToGameSinceALongTime = 6,
    eMojoGainType_HappyHour = 7,
    eMojoGainType_GVX_OnThemeWinnersSide = 8,
    eMojoGainType_GVX_RecapNewRecord = 9,
    eMojoGainType_GVX_CoachWin = 10,
    eMojoGainType_GVX_ThemeWin = 11,
    eMojoGainType_GVX_VoteWin = 12,
    eMojoGainType_GVX_Top3 = 13,
    // 14 is reserved.
    eMojoGainType_COUNT = 15,
};

// One gain of mojo since the last song start.
struct stMojoGain
{
    u32 m_amount = 0;
    EMojoGainType m_type = eMojoGainType_NonSpecified;
    QK_PlayerId m_playerId = PLAYER_NONE;
};

// The mojo wallet, the menus' currency: the amount held, the amount at the
// last song start and the gains since (which the results pages replay one
// by one), the random special bonuses of the configuration's parameters.
// Every gain also goes to the statistics and the tracking recap. One record
// of the save. Main thread only.
class QK_MojoManager : public ISavable
{
public:
    static constexpr u32 RECORD_VERSION = 1;
    static constexpr u32 RECORD_BYTES = 12;

    static QK_MojoManager* s_instance;
    static QK_MojoManager* getptr() { return s_instance; }
    static void create();
    static void destroy();

    // Bound to the game configuration's parameters (all 0 without one),
    // registered in the save, wallet empty.
    QK_MojoManager();
    ~QK_MojoManager() override;

    int onSaving(ArchiveMemory* archive) override;
    // Another version, or a short record, leaves the wallet as it was.
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return RECORD_BYTES; }

    void resetMojo();
    // The wallet's amount now is the song's starting amount; the gains start over.
    void notifySongStart();
    // Wallet, statistics and the recap's earned counter; a gain of 0 is
    // recorded like any other. Always true.
    bool addMojo(u32 amount, EMojoGainType type, QK_PlayerId player);
    // The bonus granted (and added): types 1 to 3 are refused (0, nothing
    // added); the bonus animation plays only above 0.
    u32 addMojoSpecialBonus(EMojoGainType type);
    // Takes at most what the wallet holds, counted as spent.
    void removeMojo(u32 price);
    bool isThereEnoughMojoToPay(u32 price) const { return m_currentMojoAmount >= price; }
    // The stars of a song score ratio.
    static u32 getMojoGainFromSongScoreRatio(f32 ratio);

    // The next gain of that type since the song start: false (and back to
    // the start) past the last.
    bool browseLastSongMojoGainsOfType(EMojoGainType type);
    // The gain under the browsing cursor, 0 without one.
    u32 getBrowsedMojoGainAmount() const;

    u32 getCurrentMojoAmount() const { return m_currentMojoAmount; }
    u32 getLastSongStartMojoAmount() const { return m_lastSongStartMojoAmount; }
    EMojoGainType getPreviousMojoGainType() const { return m_previousMojoGainType; }
    const vector<stMojoGain>& getMojoGainsSinceLastSongStart() const { return mojoGainsSinceLastSongStart; }

private:
    const MojoParams* m_mojoParams = nullptr;
    u32 m_lastSongStartMojoAmount = 0;
    u32 m_currentMojoAmount = 0;
    s32 m_reserved = 0;
    EMojoGainType m_previousMojoGainType = eMojoGainType_NonSpecified;
    vector<stMojoGain> mojoGainsSinceLastSongStart;
    // Index into the gains, -1 when clear.
    s32 m_iter_MojoGains = -1;
};

} // namespace QAN
