// The mojo wallet: gains fed to the statistics and the recap's counters,
// special bonuses drawn from the seeded shared generator, spending, the
// browsing of the last song's gains and the save record.
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/math/Seeder.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace QAN;

namespace
{

// The wallet with the configuration's bonus parameters, the statistics, the
// tracking tags and a mojo counter registered with the module manager.
class Wallet : public testing::Test
{
protected:
    // The mojo manager is not created here. A test gets one from wallet(), once the bonus
    // parameters it wants are in m_config.
    Wallet()
    {
        m_game.setConfigTemplate(&m_config);
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerMojoWidget(&m_counter);
        QK_GameStatsManager::create();
    }
    ~Wallet() override
    {
        // The managers go in the reverse order of their creation, the wallet first.
        QK_MojoManager::destroy();
        QK_GameStatsManager::destroy();
        QK_GameModulesManager::destroy();
        // The shared generator outlives the test, so a reseeding done by a test is undone here;
        // otherwise later tests in the same process would draw other numbers.
        Seeder::getSharedSeeder() = m_sharedSeeder;
    }

    // Bonus parameters: minimum, maximum, threshold, negative adjustment.
    QK_MojoManager& wallet(s32 min, s32 max, s32 threshold, s32 adjustment)
    {
        m_config.m_mojoParams.m_MojoBonusMinAmount = min;
        m_config.m_mojoParams.m_MojoBonusMaxAmount = max;
        m_config.m_mojoParams.m_MojoValueFromWhereMojoBonusIsMinimal = threshold;
        m_config.m_mojoParams.m_MojoBonusRandomNegativeAdjustment = adjustment;
        // Each call replaces the manager, so the new wallet starts with no mojo, no gains and no
        // previous gain type. A reference from an earlier call is dead from here on. On a test's
        // first call there is nothing to destroy yet.
        QK_MojoManager::destroy();
        QK_MojoManager::create();
        return *QK_MojoManager::getptr();
    }

    // m_game is handed the address of this template, so the template is declared first and
    // destroyed after it.
    QK_GameManagerConfig_Template m_config;
    QK_GameManager m_game;
    QK_TrackingTagsCollection m_tags;
    QK_UIWidgetGroupMenu_Mojo m_counter;
    // Copied while the fixture is built, before a test can reseed the generator.
    Seeder m_sharedSeeder = Seeder::getSharedSeeder();
};

} // namespace

TEST_F(Wallet, GainsFeedTheStatisticsAndTheRecapAndSpendingStopsAtZero)
{
    QK_MojoManager& mojo = wallet(5, 25, 100, 3);
    EXPECT_TRUE(mojo.addMojo(4, eMojoGainType_SongPlayerScore, PLAYER_1));
    // A gain of 0 is still recorded: the wallet ends at 4 + 0 + 26 = 30, but the list holds three
    // gains.
    EXPECT_TRUE(mojo.addMojo(0, eMojoGainType_KaraokeScore, PLAYER_NONE));
    EXPECT_TRUE(mojo.addMojo(26, eMojoGainType_SongPlayerScore, PLAYER_0));
    EXPECT_EQ(mojo.getCurrentMojoAmount(), 30u);
    EXPECT_EQ(mojo.getMojoGainsSinceLastSongStart().size(), 3u);
    EXPECT_EQ(mojo.getPreviousMojoGainType(), eMojoGainType_SongPlayerScore);
    // Statistics are kept per type: 4 + 26 = 30 for the song score, whichever player earned it.
    EXPECT_EQ(QK_GameStatsManager::getptr()->getMojoStats().m_mojoWin[eMojoGainType_SongPlayerScore], 30u);
    EXPECT_EQ(m_tags.tagPlayerRecap.m_MOJOEARN->getValue(), 30);

    EXPECT_FALSE(mojo.isThereEnoughMojoToPay(31));
    EXPECT_TRUE(mojo.isThereEnoughMojoToPay(30));
    // Asking for 50 with 30 held empties the wallet, and the recap counts the 30 really taken, not
    // the 50 asked for.
    mojo.removeMojo(50);
    EXPECT_EQ(mojo.getCurrentMojoAmount(), 0u);
    EXPECT_EQ(m_tags.tagPlayerRecap.m_MOJOSPENT->getValue(), 30);
    // The recap's counters persist across a reset of the tag.
    m_tags.tagPlayerRecap.reset();
    EXPECT_EQ(m_tags.tagPlayerRecap.m_MOJOSPENT->getValue(), 30);

    // Stars of a song score are the gain.
    const std::pair<f32, u32> stars[] = {{0.75f, 5}, {0.74999f, 5}, {0.6f, 4}, {0.15f, 1}, {0.1f, 0}};
    for (const auto& [ratio, gain] : stars)
        EXPECT_EQ(QK_MojoManager::getMojoGainFromSongScoreRatio(ratio), gain) << ratio;
}

TEST_F(Wallet, SpecialBonusesFollowTheWalletAndThePreviousGain)
{
    struct Case
    {
        const char* name;
        s32 min, max, threshold, adjustment;
        u32 held;               // wallet before the bonus
        EMojoGainType previous; // type of the gain that filled it
        EMojoGainType type;
        u32 lowest, highest;    // bounds of the grant
    };
    // From the threshold on, the grant is the minimum, and the random adjustment lowers it only
    // when the previous gain had the same type: 5 - 3 gives 2 to 5, while 5 - 9 stops at 0. A
    // threshold of 0 is already reached by an empty wallet. A maximum below the minimum gives the
    // minimum, 25.
    const Case cases[] = {
        {"empty wallet below the threshold", 5, 25, 100, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_HappyHour, 5, 25},
        {"threshold reached, same type", 5, 25, 100, 3, 100, eMojoGainType_HappyHour, eMojoGainType_HappyHour, 2, 5},
        {"adjustment beyond the minimum", 5, 25, 100, 9, 150, eMojoGainType_HappyHour, eMojoGainType_HappyHour, 0, 5},
        {"threshold reached, other type", 5, 25, 100, 3, 100, eMojoGainType_GVX_Top3, eMojoGainType_HappyHour, 5, 5},
        {"no threshold", 5, 25, 0, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_HappyHour, 5, 5},
        {"maximum below the minimum", 25, 5, 100, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_HappyHour, 25, 25},
        {"negative adjustment", 5, 25, 100, -40, 100, eMojoGainType_HappyHour, eMojoGainType_HappyHour, 5, 5},
        {"negative threshold", 5, 25, -1, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_HappyHour, 0, 0},
        {"song score type refused", 5, 25, 100, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_SongPlayerScore, 0, 0},
        {"karaoke type refused", 5, 25, 100, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_KaraokeScore, 0, 0},
        {"charity type refused", 5, 25, 100, 3, 0, eMojoGainType_NonSpecified, eMojoGainType_FTUECharity, 0, 0},
    };
    for (const Case& c : cases)
    {
        std::set<u32> granted;
        for (u32 seed = 1; seed <= 200; ++seed)
        {
            // A fresh wallet for each seed, since a bonus changes both the amount held and the
            // previous type, on which the next one would depend.
            QK_MojoManager& mojo = wallet(c.min, c.max, c.threshold, c.adjustment);
            // Rows with nothing held and no previous type skip this, so that their wallet has no
            // gain at all.
            if (c.held || c.previous != eMojoGainType_NonSpecified)
                mojo.addMojo(c.held, c.previous, PLAYER_NONE);
            const size_t gains = mojo.getMojoGainsSinceLastSongStart().size();
            // Seeds spread over the range: consecutive seeds share their low digits.
            Seeder::getSharedSeeder() = Seeder(seed * 0x9E3779B9u);
            // The generator is seeded after the wallet has been filled, so the draw depends on the
            // seed and the row alone.
            const u32 bonus = mojo.addMojoSpecialBonus(c.type);
            granted.insert(bonus);
            ASSERT_GE(bonus, c.lowest) << c.name;
            ASSERT_LE(bonus, c.highest) << c.name;
            EXPECT_EQ(mojo.getCurrentMojoAmount(), c.held + bonus) << c.name;
            // A refusal and a bonus of 0 both return 0. The list tells them apart: a granted 0
            // adds a gain, a refusal adds none.
            const bool refused = c.type == eMojoGainType_SongPlayerScore || c.type == eMojoGainType_KaraokeScore ||
                                 c.type == eMojoGainType_FTUECharity || c.threshold < 0;
            ASSERT_EQ(mojo.getMojoGainsSinceLastSongStart().size(), gains + (refused ? 0 : 1)) << c.name;
        }
        // Every value of the range is drawn.
        EXPECT_EQ(granted.size(), c.highest - c.lowest + 1) << c.name;
    }
}

TEST_F(Wallet, OnlyABonusAboveZeroPlaysTheCounterAnimation)
{
    QK_MojoManager& none = wallet(0, 0, 100, 0);
    // Holding 100 reaches the threshold, so the bonus is the minimum, here 0.
    none.addMojo(100, eMojoGainType_FollowingHighlight, PLAYER_NONE);
    EXPECT_EQ(none.addMojoSpecialBonus(eMojoGainType_FollowingHighlight), 0u);
    // Index 0 is the gain of 100 above, index 1 the bonus. The reference points into this
    // manager's list and must be read before the next wallet() call destroys it.
    const stMojoGain& zero = none.getMojoGainsSinceLastSongStart()[1];
    EXPECT_EQ(zero.m_amount, 0u);
    EXPECT_EQ(zero.m_type, eMojoGainType_FollowingHighlight);
    EXPECT_EQ(zero.m_playerId, PLAYER_NONE);
    EXPECT_TRUE(m_counter.getLabelHistory().empty());

    QK_MojoManager& some = wallet(5, 5, 100, 0);
    EXPECT_EQ(some.addMojoSpecialBonus(eMojoGainType_ComingBackToGameSinceALongTime), 5u);
    // The counter belongs to the fixture and is shared by both wallets; the first one left its
    // history empty, so this single label comes from the bonus of 5.
    ASSERT_EQ(m_counter.getLabelHistory().size(), 1u);
    EXPECT_EQ(m_counter.getLabelHistory()[0], String8("MOJO_BONUS"));
    // The counter shows the wallet once told to.
    EXPECT_FALSE(QK_GameModulesManager::getptr()->isMojoOver());
    QK_GameModulesManager::getptr()->setCurrentMojoAmount();
    EXPECT_TRUE(QK_GameModulesManager::getptr()->isMojoOver());
}

TEST_F(Wallet, BrowsingReplaysTheLastSongsGainsOfAType)
{
    QK_MojoManager& mojo = wallet(5, 25, 100, 3);
    // Earned before the song starts, these 7 count in the amount but must not turn up when
    // browsing.
    mojo.addMojo(7, eMojoGainType_SongPlayerScore, PLAYER_0);
    mojo.notifySongStart();
    EXPECT_EQ(mojo.getLastSongStartMojoAmount(), 7u);
    mojo.addMojo(3, eMojoGainType_SongPlayerScore, PLAYER_0);
    mojo.addMojo(2, eMojoGainType_KaraokeScore, PLAYER_NONE);
    mojo.addMojo(5, eMojoGainType_SongPlayerScore, PLAYER_1);
    std::vector<std::pair<bool, u32>> seen;
    // Two gains match, so the third call reports the end with an amount of 0 and the fourth starts
    // over at 3. The karaoke gain of 2 between them is skipped.
    for (int i = 0; i < 4; ++i)
    {
        const bool found = mojo.browseLastSongMojoGainsOfType(eMojoGainType_SongPlayerScore);
        seen.emplace_back(found, mojo.getBrowsedMojoGainAmount());
    }
    EXPECT_EQ(seen, (std::vector<std::pair<bool, u32>>{{true, 3}, {true, 5}, {false, 0}, {true, 3}}));
    EXPECT_FALSE(mojo.browseLastSongMojoGainsOfType(eMojoGainType_HappyHour));
    EXPECT_EQ(mojo.getBrowsedMojoGainAmount(), 0u);
    // Browsing another type starts at that type's first gain.
    mojo.browseLastSongMojoGainsOfType(eMojoGainType_KaraokeScore);
    EXPECT_EQ(mojo.getBrowsedMojoGainAmount(), 2u);
    mojo.notifySongStart();
    EXPECT_EQ(mojo.getBrowsedMojoGainAmount(), 0u);
    // 7 + 3 + 2 + 5 = 17: a new song start takes the whole wallet as its starting amount and
    // empties the list of gains.
    EXPECT_EQ(mojo.getLastSongStartMojoAmount(), 17u);
    EXPECT_TRUE(mojo.getMojoGainsSinceLastSongStart().empty());
}

TEST_F(Wallet, RecordHoldsTheAmountAndRefusesOtherVersionsAndShortRecords)
{
    QK_MojoManager& mojo = wallet(5, 25, 100, 3);
    // Four different bytes, so that the record shows their order.
    mojo.addMojo(0x01020304, eMojoGainType_HappyHour, PLAYER_NONE);
    ArchiveMemory out(false);
    ASSERT_EQ(mojo.onSaving(&out), 1);
    const std::vector<u8> record(out.getData(), out.getData() + out.getSize());
    // The version 1 comes first, then the amount with its high byte first, then four zero bytes:
    // 12 bytes in all, as getRequiredSpace() tells.
    EXPECT_EQ(record, (std::vector<u8>{0, 0, 0, 1, 1, 2, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(mojo.getRequiredSpace(), 12u);

    // This destroys the wallet behind `mojo`; `record` is a copy of the bytes and stays valid.
    QK_MojoManager& fresh = wallet(5, 25, 100, 3);
    struct Case
    {
        const char* name;
        std::vector<u8> bytes;
        int result;
        u32 amount;
    };
    // A refused record leaves the wallet as the whole one filled it.
    const Case cases[] = {
        {"whole", record, 1, 0x01020304},
        {"version 2", {0, 0, 0, 2, 0, 0, 0, 9, 0, 0, 0, 0}, 0, 0x01020304},
        {"short", {0, 0, 0, 1, 0, 0, 0, 9, 0, 0}, 0, 0x01020304},
        {"version only", {0, 0, 0, 1}, 0, 0x01020304},
    };
    LogSilencer quiet;
    for (const Case& c : cases)
    {
        ArchiveMemory in(c.bytes.data(), u32(c.bytes.size()));
        EXPECT_EQ(fresh.onLoading(&in), c.result) << c.name;
        EXPECT_EQ(fresh.getCurrentMojoAmount(), c.amount) << c.name;
    }
}
