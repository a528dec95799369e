// What the results pages' progression costs: updateProgressionStats over 400
// on-disc songs that each offer all six modes, every song played with a best
// score in every mode, as a ratio to one linear pass over flat arrays holding
// the same statuses, flags, plays and best scores.

#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "QK/songs/BenchSongs.h"
#include "common/BenchTiming.h"

#include <vector>

namespace
{

// The song loop fills the stats manager and the flat arrays with the same values, then the flat
// pass is timed as the reference before updateProgressionStats is measured.
void GameStats_UpdateProgression400(benchmark::State& state)
{
    using namespace QAN;
    constexpr u32 SONGS = 400;
    QK_SongDatabase::create();
    QK_GameStatsManager::create();
    {
        QK_SongDatabase& db = *QK_SongDatabase::getptr();
        QK_GameStatsManager& stats = *QK_GameStatsManager::getptr();
        qkbench::BenchSongs songs;
        songs.registerAll(db, SONGS);
        // The same values laid flat, song by song and mode by mode.
        std::vector<u8> status, counted, descOpen, played;
        // All five arrays share one index, song x SongGameMode_Max + mode, which the flat pass
        // relies on.
        std::vector<f32> best;
        u32 index = 0;
        for (QK_SongDatabaseEntry* entry : db.getSongs())
        {
            const QK_SongDescTemplate* desc = entry->getDescriptor();
            for (int m = 0; m < SongGameMode_Max; ++m, ++index)
            {
                // Scores cycle from 0.00 to 0.99: index 250 gives 0.50.
                const f32 score = f32(index % 100) / 100.0f;
                stats.setMapStats(desc->getUniqueSongID(), SongGameMode(m), 1, score, 0.0f, 0, score);
                const QK_SongDescTemplate::GameModeDesc* mode = desc->getGameModeDesc(SongGameMode(m));
                status.push_back(u8(entry->getGameModeStatus(SongGameMode(m))));
                // A mode without a descriptor gets 0 in both flags, and the flat pass then skips
                // it.
                counted.push_back(mode && mode->m_countInProgression ? 1 : 0);
                descOpen.push_back(mode && mode->m_status == SGM_Status_Available ? 1 : 0);
                played.push_back(1);
                best.push_back(score);
            }
        }
        auto flatPass = [&] {
            u32 total = 0, songsPlayed = 0, toUnlock = 0, unlocked = 0, stars = 0;
            for (u32 i = 0; i < status.size(); ++i)
            {
                if (status[i] == SGM_Status_Unavailable || !(counted[i] || descOpen[i]))
                    continue;
                ++total;
                const bool available = status[i] == SGM_Status_Available;
                songsPlayed += available && played[i];
                // A multiple of SongGameMode_Max is a song's first mode. When its descriptor is
                // open it stays out of the unlock tally; with six modes, entry 12 is the first
                // mode of song 2.
                if (counted[i] && !(i % SongGameMode_Max == 0 && descOpen[i]))
                {
                    ++toUnlock;
                    unlocked += available;
                }
                // Stars count for every entry that got past the skip above, available or not.
                stars += getNumStars(best[i]);
            }
            // Using the sum of all five totals keeps the compiler from dropping the loop.
            benchmark::DoNotOptimize(total + songsPlayed + toUnlock + unlocked + stars);
        };
        // One pass over 2,400 entries is short, so 200 are timed together and the mean taken.
        constexpr int ROUNDS = 200;
        const double reference = qkbench::secondsOf([&] {
            for (int r = 0; r < ROUNDS; ++r)
                flatPass();
        }) / ROUNDS;
        const double seconds = qkbench::timed(state, [&] { benchmark::DoNotOptimize(stats.updateProgressionStats()); });
        state.counters["maps"] = double(stats.getProgressionStats().m_nbTotalMap);
        state.counters["stars"] = double(stats.getProgressionStats().m_nbStarsOwned);
        state.counters["flat_pass_ns"] = reference * 1e9;
        // With a reference of zero the counter is left out, avoiding a division by zero.
        if (reference > 0.0)
            state.counters["ratio_to_flat_pass"] = seconds / reference;
        // Runs while the songs still exist: they go at the closing brace, and the managers are
        // destroyed after that.
        db.release();
    }
    QK_GameStatsManager::destroy();
    QK_SongDatabase::destroy();
}

} // namespace

BENCHMARK(GameStats_UpdateProgression400);
