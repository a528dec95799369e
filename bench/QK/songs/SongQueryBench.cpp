// What a song-selection query costs: the song database's general query over
// 400 registered songs that each offer all six modes (so every song stands
// in six lists and the query must list it once), as a ratio to the same
// walk over the same lists keeping first occurrences with a hash set.

#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/songs/BenchSongs.h"
#include "common/BenchTiming.h"

#include <unordered_set>
#include <vector>

namespace
{

void SongDatabase_FillAllModes400(benchmark::State& state)
{
    using namespace QAN;
    constexpr u32 SONGS = 400;
    QK_SongDatabase::create();
    {
        QK_SongDatabase& db = *QK_SongDatabase::getptr();
        qkbench::BenchSongs songs;
        songs.registerAll(db, SONGS);
        // The same lists the query walks, in its order.
        std::vector<QK_SongDatabaseEntry*> lists[SongGameMode_Max];
        for (int mode = 0; mode < SongGameMode_Max; ++mode)
            for (QK_SongDatabaseEntry* entry : db.getSongs())
                lists[mode].push_back(entry);
        auto hashScan = [&] {
            std::unordered_set<const QK_SongDatabaseEntry*> seen;
            std::vector<QK_SongDatabaseEntry*> out;
            for (const std::vector<QK_SongDatabaseEntry*>& list : lists)
                for (QK_SongDatabaseEntry* entry : list)
                    if (entry->getDescriptor() && seen.insert(entry).second)
                        out.push_back(entry);
            benchmark::DoNotOptimize(out.data());
        };
        constexpr int ROUNDS = 50;
        const double reference = qkbench::secondsOf([&] {
            for (int r = 0; r < ROUNDS; ++r)
                hashScan();
        }) / ROUNDS;
        QK_SongDatabaseEntryRefPtrList out;
        const double seconds = qkbench::timed(state, [&] {
            QK_SongDatabase::DatabaseQueryDesc desc;
            db.fillSongEntryListEx(out, desc);
            benchmark::DoNotOptimize(out.data());
        });
        state.counters["songs"] = double(out.size());
        state.counters["hash_set_ns"] = reference * 1e9;
        if (reference > 0.0)
            state.counters["ratio_to_hash_set"] = seconds / reference;
        db.release();
    }
    QK_SongDatabase::destroy();
}

} // namespace

BENCHMARK(SongDatabase_FillAllModes400);
