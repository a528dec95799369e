// What a save costs the frame that asks for it: every record written into
// the save buffer and the buffer checksummed, for about 60 KiB of records
// (the high-score table of many songs, the journey and a few plain ones), as
// a ratio to one memcpy of the same bytes.

#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "common/BenchTiming.h"
#include "core/archive/ArchiveMemory.h"

#include <vector>

namespace
{

// A plain record of fixed bytes, standing for the other savables.
class SaveBenchRecord : public QAN::ISavable
{
public:
    explicit SaveBenchRecord(u32 size) : m_bytes(size, 0x5A) {}
    int onSaving(QAN::ArchiveMemory* archive) override
    {
        archive->serializeBuffer(m_bytes.data(), u32(m_bytes.size()));
        return 1;
    }
    int onLoading(QAN::ArchiveMemory*) override { return 1; }
    u32 getRequiredSpace() const override { return u32(m_bytes.size()); }

private:
    std::vector<u8> m_bytes;
};

void SaveManager_BuildAndChecksum60KiB(benchmark::State& state)
{
    using namespace QAN;
    QK_SaveManager::create();
    {
        QK_PlayerJourney journey;
        QK_HighScoreManager scores;
        // 400 songs of two modes: 400 * (8 + 2 * 68) bytes, about 56 KiB.
        for (u32 song = 0; song < 400; ++song)
            for (u32 score = 1; score <= 5; ++score)
            {
                scores.addScore(song, SongGameMode_Classic, 0, "DANCER", score * 100 + song);
                scores.addScore(song, SongGameMode_Battle, 0, "RIVAL", score * 90 + song);
            }
        SaveBenchRecord stats(3000), mojo(200);
        QK_SaveManager& saves = *QK_SaveManager::getptr();
        saves.registerSavableObject(1, &stats);
        saves.registerSavableObject(2, &mojo);

        ArchiveMemory data(false);
        int allSaved = 0;
        saves.buildSaveData(data, allSaved);
        const std::vector<unsigned char> bytes(data.getData(), data.getData() + data.getSize());
        const double copy = qkbench::memcpyNanoseconds(bytes);
        const double seconds = qkbench::timed(state, [&] {
            ArchiveMemory out(false);
            int ok = 0;
            saves.buildSaveData(out, ok);
            benchmark::DoNotOptimize(QK_SaveManager::computeSaveDataCRC(&out));
        });
        state.counters["bytes"] = double(bytes.size());
        state.counters["memcpy_ns"] = copy;
        if (copy > 0.0)
            state.counters["ratio_to_memcpy"] = seconds * 1e9 / copy;
    }
    QK_SaveManager::destroy();
}
BENCHMARK(SaveManager_BuildAndChecksum60KiB);

} // namespace
