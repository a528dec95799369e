// What the song selection's rebuild of suggestions costs: buildContent over
// 400 on-disc songs that each offer all six modes, every song played in
// every mode, each call starting from no suggestion so that it runs its
// three passes (the play-count table, then three less-played draws of the
// inactive-cluster chain). Given as a ratio to the 16.67 ms frame it must
// fit in.

#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/songs/BenchSongs.h"
#include "common/BenchTiming.h"
#include "core/Log.h"

namespace
{

void ContentAdvisor_BuildContent400(benchmark::State& state)
{
    using namespace QAN;
    constexpr u32 SONGS = 400;
    constexpr double FRAME_SECONDS = 1.0 / 60.0;
    const LogLevel level = getLogLevel();
    setLogLevel(LogLevel_Warning);
    QK_SongDatabase::create();
    QK_GameStatsManager::create();
    QK_ContentAdvisor::create();
    {
        QK_SongDatabase& db = *QK_SongDatabase::getptr();
        QK_GameStatsManager& stats = *QK_GameStatsManager::getptr();
        QK_ContentAdvisor& advisor = *QK_ContentAdvisor::get();
        advisor.init();
        qkbench::BenchSongs songs;
        songs.registerAll(db, SONGS);
        u32 index = 0;
        for (QK_SongDatabaseEntry* entry : db.getSongs())
            for (int m = 0; m < SongGameMode_Max; ++m, ++index)
                for (u32 plays = 0; plays <= index % 5; ++plays)
                    stats.incrementMapCount(entry->getDescriptor()->getUniqueSongID(), SongGameMode(m));
        u32 pushed = 0;
        const double seconds = qkbench::timed(state, [&] {
            advisor.m_contentPushed.clear();
            advisor.buildContent();
            pushed = advisor.m_contentPushed.size();
        });
        state.counters["suggestions"] = double(pushed);
        state.counters["songs_counted"] = double(advisor.m_playedMapCount.size());
        state.counters["ratio_to_frame"] = seconds / FRAME_SECONDS;
        advisor.clear();
        db.release();
    }
    QK_ContentAdvisor::destroy();
    QK_GameStatsManager::destroy();
    QK_SongDatabase::destroy();
    setLogLevel(level);
}

} // namespace

BENCHMARK(ContentAdvisor_BuildContent400);
