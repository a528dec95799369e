// The mash-up's layout of a whole song: setupGameplay on a flow of 40 blocks
// of 16 beats, every third with another song's coach, beside adding the very
// blocks and bricks it makes (one block each, of the same brick classes and
// beats) to the conductor directly. The counter ratio_to_direct is the
// layout's time over the direct adds'; each round starts from an empty
// gameplay score.

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Conductor/Common/QK_TapePlayBrick.h"
#include "QK/gameplay/Conductor/Common/QK_VideoFadeBrick.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GSS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"
#include "common/BenchTiming.h"
#include "engine/musicband/Block.h"
#include "engine/musicband/Brick.h"
#include "engine/musicband/Conductor.h"
#include "engine/musicband/MusicScore.h"
#include "engine/sound/SoundManager.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The main song spans 40 x 16 = 640 beats.
constexpr u32 Blocks = 40;
constexpr s32 BlockBeats = 16;

// One brick of a recorded layout. The name and descriptor are copies, because the score they were
// read from is cleared before addDirectly replays them.
struct Laid
{
    std::string brick;
    BrickDescriptor beats;
};

class MashupLayout
{
public:
    MashupLayout()
    {
        QK_GameModulesManager::create();
        m_flow.m_isMashUp = 1;
        for (u32 i = 0; i < Blocks; ++i)
        {
            QK_BlockReplacements& r = m_flow.m_blockVector.emplace_back();
            r.m_baseBlock.m_songName = "Main";
            // Blocks meet end to end, the last beat of one being the first of the next: block 2
            // runs from beat 32 to beat 48.
            r.m_baseBlock.m_frstBeat = s32(i) * BlockBeats;
            r.m_baseBlock.m_lastBeat = s32(i + 1) * BlockBeats;
            // Blocks 1, 4, 7 up to 37 get an alternative, 13 of the 40.
            if (i % 3 == 1)
            {
                QK_BlockDescriptor& alt = r.m_altBlocks.emplace_back();
                alt.m_songName = "Other";
                alt.m_frstBeat = 0;
                alt.m_lastBeat = BlockBeats;
            }
        }
        m_component.setTemplate(&m_flow);
        m_screen.createSceneBatches();
        m_state.m_gameScreen = &m_screen;
    }
    ~MashupLayout() { QK_GameModulesManager::destroy(); }

    // Called outside both measured lambdas, so clearing counts in neither the layout's time nor
    // the direct adds'.
    void clearScore()
    {
        m_conductor.reset(MusicScoreType_Gameplay);
        m_conductor.update();
    }
    // The same state object serves every round, so it is reset and its sequence index put back to
    // 0 before setupGameplay. Both steps are part of the measured time.
    void layOut()
    {
        m_state.reset();
        m_state.m_nextSequence = 0;
        m_state.setupGameplay(&m_component, BlockBeats, BlockBeats);
    }
    // Flattens the score into bricks in block order. Block borders are not kept: a block of two
    // bricks would be replayed as two blocks.
    std::vector<Laid> record() const
    {
        std::vector<Laid> out;
        for (const Block* block : m_conductor.getScore(MusicScoreType_Gameplay)->getBlocks())
            for (const Brick* brick : block->getBricks())
                out.push_back({brick->getImplementation()->getBrickName().cStr(), brick->getDescriptor()});
        return out;
    }
    // The recorded name picks the class to add. Any name without a branch of its own is replayed
    // as QK_TapePlayBrick, so a new brick class in the layout needs a branch here.
    void addDirectly(const std::vector<Laid>& laid)
    {
        for (const Laid& l : laid)
        {
            BlockDescriptor block;
            block.m_autoRemove = true;
            const u32 id = m_conductor.addBlock(MusicScoreType_Gameplay, block);
            if (l.brick == "QK_Harlequin")
                m_conductor.addBrick<QK_HarlequinBrick>(MusicScoreType_Gameplay, id, l.beats);
            else if (l.brick == "QK_EventLauncher")
                m_conductor.addBrick<QK_EventLauncherBrick>(MusicScoreType_Gameplay, id, l.beats);
            else if (l.brick == "VideoFade")
                m_conductor.addBrick<QK_VideoFadeBrick>(MusicScoreType_Gameplay, id, l.beats);
            else
                m_conductor.addBrick<QK_TapePlayBrick>(MusicScoreType_Gameplay, id, l.beats);
        }
    }

    // Members are destroyed from the bottom up: the state goes before the screen it points to, and
    // the component before the flow template it was given.
    SoundManager m_sound;
    Conductor m_conductor;
    QK_GameManager m_game;
    QK_BlockFlowTemplate m_flow;
    QK_BlockFlowComponent m_component;
    QK_GS_Gameplay_Mashup m_screen;
    QK_GSS_Gameplay_Mashup m_state;
};

// A first, untimed layout supplies the list of bricks that every direct round replays.
void BM_MashupLayout(benchmark::State& state)
{
    MashupLayout bench;
    bench.layOut();
    const std::vector<Laid> laid = bench.record();
    bench.clearScore();
    double direct = 0.0;
    double layout = 0.0;
    u64 rounds = 0;
    for (auto _ : state)
    {
        // Only the layout runs under the library's timer. The direct adds are timed by secondsOf
        // while that timer is paused, so the reported time is the layout's alone.
        layout += qkbench::secondsOf([&] { bench.layOut(); });
        state.PauseTiming();
        bench.clearScore();
        direct += qkbench::secondsOf([&] { bench.addDirectly(laid); });
        bench.clearScore();
        ++rounds;
        state.ResumeTiming();
    }
    state.counters["bricks"] = double(laid.size());
    // Mean per round: 0.002 s over 100 rounds gives 20 microseconds. The ratio needs no such
    // division, as both sums cover the same rounds.
    state.counters["direct_us"] = rounds ? direct * 1e6 / double(rounds) : 0.0;
    state.counters["ratio_to_direct"] = direct > 0.0 ? layout / direct : 0.0;
}
BENCHMARK(BM_MashupLayout)->Unit(benchmark::kMicrosecond);

} // namespace
