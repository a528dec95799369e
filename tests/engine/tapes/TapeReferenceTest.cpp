// Tapes nested in tapes: the nested player's tape from the template
// database, the time mapping of each looping type, namespaces, the nested
// part of a seek, and the refusal of tapes nested in themselves.

#include "TapeOwnersTestSupport.h"
#include "TapePlayTestSupport.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/tapes/Clip.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/clipplayers/TapeReferenceClipPlayer.h"
#include "engine/tapes/clips/TapeReferenceClip.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

using namespace QAN;
using namespace TapeOwnersTest;

namespace
{

std::string referenceClip(const char* path, s32 duration, LoopingType loop, s32 start = 0)
{
    std::string text = "clip TapeReferenceClip\nstart " + std::to_string(start) + "\nduration " + std::to_string(duration) +
                       "\nloop " + std::to_string(int(loop)) + "\n";
    if (path)
        text += std::string("tapePath ") + path + "\n";
    return text;
}

class TapeReferenceTest : public TapeOwnersFixture
{
protected:
    void SetUp() override
    {
        TapeOwnersFixture::SetUp();
        // The nested tape: clips over [0, 20] and [30, 48].
        writeTape("world/n48.tape", "clip AlphaClip\nid 1\nstart 0\nduration 20\n"
                                    "clip AlphaClip\nid 2\nstart 30\nduration 18\n");
    }
    void TearDown() override
    {
        for (auto& [path, tape, player] : m_loaded)
        {
            tape->releasePlayer(player);
            m_database.releaseTemplate(Path(path.c_str()));
        }
        m_loaded.clear();
        TapeOwnersFixture::TearDown();
    }
    // A loaded and finished player of the tape at that path.
    TapePlayer* load(const std::string& path)
    {
        const Tape* tape = m_database.requestTemplate<Tape>(Path(path.c_str()));
        EXPECT_NE(tape, nullptr) << path;
        if (!tape)
            return nullptr;
        TapePlayer* player = tape->createPlayer(m_resolver);
        player->onActorLoaded();
        player->onFinalizeLoad();
        m_loaded.emplace_back(path, tape, player);
        return player;
    }
    // The reference player of a one-clip tape with that reference.
    TapeReferenceClipPlayer* reference(s32 duration, LoopingType loop, const char* path = "world/n48.tape")
    {
        const std::string outer = "world/outer" + std::to_string(m_loaded.size()) + ".tape";
        writeTape(outer, referenceClip(path, duration, loop));
        TapePlayer* player = load(outer);
        return player ? DynamicCast<TapeReferenceClipPlayer>(player->getClipPlayer(0)) : nullptr;
    }
    static s32 startOf(const ClipPlayerWithOffset& entry)
    {
        return static_cast<const Clip*>(entry.m_clipPlayer->getClip())->m_startTime;
    }

    TapePlayTest::NoResolver m_resolver;
    std::vector<std::tuple<std::string, const Tape*, TapePlayer*>> m_loaded;
};

} // namespace

TEST_F(TapeReferenceTest, NestedTimeOfEachLoopingType)
{
    struct Case
    {
        LoopingType loop;
        s32 clipDuration;
        f64 local;
        f64 nested;
        int reversed;
    };
    using L = LoopingType;
    const Case cases[] = {
        {L::LoopingType_Off, 96, 58.0, 58.0, 0},
        {L::LoopingType_Loop, 96, 10.0, 10.0, 0},
        // At a whole number of loops the nested tape stands at its end.
        {L::LoopingType_Loop, 96, 48.0, 48.0, 0},
        {L::LoopingType_Loop, 96, 58.0, 10.0, 0},
        {L::LoopingType_Loop, 96, 96.0, 48.0, 0},
        {L::LoopingType_PingPong, 96, 10.0, 10.0, 0},
        {L::LoopingType_PingPong, 96, 48.0, 48.0, 1},
        {L::LoopingType_PingPong, 96, 58.0, 38.0, 1},
        {L::LoopingType_PingPong, 96, 96.0, 48.0, 0},
        // A clip shorter than the tape is the loop.
        {L::LoopingType_Loop, 30, 29.5, 29.5, 0},
        {L::LoopingType_Loop, 30, 30.0, 30.0, 0},
        {L::LoopingType_Reverse, 48, 0.0, 48.0, 1},
        {L::LoopingType_Reverse, 48, 48.0, 0.0, 1},
        {L::LoopingType_Reverse, 96, 90.0, 6.0, 1},
        // Unbounded clip: the loop is the tape.
        {L::LoopingType_Infinite, 10, 1000.5, 40.5, 0},
        // An empty loop holds no time.
        {L::LoopingType_Loop, 0, 0.0, 0.0, 0},
        {L::LoopingType_PingPong, 0, 5.0, 0.0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.loop) << " over " << c.clipDuration << " at " << c.local);
        TapeReferenceClipPlayer* player = reference(c.clipDuration, c.loop);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(player->m_tapePlayer, nullptr);
        int reversed = -1;
        EXPECT_DOUBLE_EQ(player->getTimeInTape(c.local, reversed), c.nested);
        EXPECT_EQ(reversed, c.reversed);
        // Playing hands both to the nested player.
        player->onEnter();
        player->update(c.local);
        EXPECT_DOUBLE_EQ(player->m_tapePlayer->getElapsedTime(), c.nested);
        EXPECT_EQ(int(player->m_tapePlayer->m_reversed), c.reversed);
        player->onExit();
        EXPECT_FALSE(player->m_tapePlayer->isPlaying());
    }
}

TEST_F(TapeReferenceTest, LoadsTheTapeOnceForItsSpanWithItsOwnNamespace)
{
    writeTape("world/two.tape", referenceClip("world/n48.tape", 48, LoopingType::LoopingType_Off) +
                                    referenceClip("world/n48.tape", 48, LoopingType::LoopingType_Loop, 48) +
                                    referenceClip(nullptr, 48, LoopingType::LoopingType_Loop, 96));
    TapePlayer* player = load("world/two.tape");
    ASSERT_NE(player, nullptr);
    TapeReferenceClipPlayer* first = DynamicCast<TapeReferenceClipPlayer>(player->getClipPlayer(0));
    TapeReferenceClipPlayer* second = DynamicCast<TapeReferenceClipPlayer>(player->getClipPlayer(1));
    TapeReferenceClipPlayer* empty = DynamicCast<TapeReferenceClipPlayer>(player->getClipPlayer(2));
    ASSERT_TRUE(first && second && empty);
    ASSERT_TRUE(first->m_tapePlayer && second->m_tapePlayer);
    EXPECT_EQ(first->m_tape, second->m_tape);
    EXPECT_EQ(first->m_tapePlayer->getParent(), first);
    EXPECT_EQ(first->m_tapeDuration, 48);
    // Two uses of the shared tape, one per reference.
    EXPECT_EQ(first->m_tape->getRefCount(), 2u);

    const std::string a = first->m_tapePlayer->getActorNamespace().cStr();
    const std::string b = second->m_tapePlayer->getActorNamespace().cStr();
    EXPECT_EQ(a.rfind("n48_", 0), 0u) << a;
    EXPECT_EQ(b.rfind("n48_", 0), 0u) << b;
    EXPECT_NE(a, b);

    // No path: nothing to play, always ready.
    EXPECT_EQ(empty->m_tapePlayer, nullptr);
    EXPECT_TRUE(empty->isReady());
    empty->onEnter();
    empty->update(10.0);
    empty->reinit();

    // Nested players never join the engine clock while they play.
    first->onEnter();
    EXPECT_TRUE(first->m_tapePlayer->isPlaying());
    TapeMetronome::get().getCoordinator(TapeClock_Engine).processAddRemovePlayers();
    EXPECT_LT(TapeMetronome::get().getCoordinator(TapeClock_Engine).m_updatingPlayers.find(first->m_tapePlayer), 0);
    // Reinitialising leaves the nested player playing.
    first->reinit();
    EXPECT_TRUE(first->m_tapePlayer->isPlaying());

    const Tape* shared = first->m_tape;
    first->onActorClearComponents();
    EXPECT_EQ(first->m_tapePlayer, nullptr);
    EXPECT_EQ(shared->getRefCount(), 1u);
}

TEST_F(TapeReferenceTest, TapesNestedInThemselvesAreRefused)
{
    writeTape("world/self.tape", referenceClip("world/self.tape", 48, LoopingType::LoopingType_Loop));
    writeTape("world/a.tape", referenceClip("world/b.tape", 48, LoopingType::LoopingType_Off));
    writeTape("world/b.tape", referenceClip("world/c.tape", 48, LoopingType::LoopingType_Off));
    writeTape("world/c.tape", referenceClip("world/a.tape", 48, LoopingType::LoopingType_Off));
    LogSilencer quiet;

    TapePlayer* self = load("world/self.tape");
    ASSERT_NE(self, nullptr);
    TapeReferenceClipPlayer* direct = DynamicCast<TapeReferenceClipPlayer>(self->getClipPlayer(0));
    EXPECT_EQ(direct->m_tapePlayer, nullptr);
    EXPECT_TRUE(direct->isReady());

    TapePlayer* a = load("world/a.tape");
    ASSERT_NE(a, nullptr);
    TapeReferenceClipPlayer* toB = DynamicCast<TapeReferenceClipPlayer>(a->getClipPlayer(0));
    ASSERT_NE(toB->m_tapePlayer, nullptr);
    TapeReferenceClipPlayer* toC = DynamicCast<TapeReferenceClipPlayer>(toB->m_tapePlayer->getClipPlayer(0));
    ASSERT_NE(toC->m_tapePlayer, nullptr);
    TapeReferenceClipPlayer* backToA = DynamicCast<TapeReferenceClipPlayer>(toC->m_tapePlayer->getClipPlayer(0));
    EXPECT_EQ(backToA->m_tapePlayer, nullptr);
    EXPECT_GE(quiet.count(), 2u);

    // The same tape may still be nested twice side by side.
    writeTape("world/twice.tape", referenceClip("world/n48.tape", 48, LoopingType::LoopingType_Off) +
                                      referenceClip("world/n48.tape", 48, LoopingType::LoopingType_Off, 48));
    TapePlayer* twice = load("world/twice.tape");
    ASSERT_NE(twice, nullptr);
    EXPECT_NE(DynamicCast<TapeReferenceClipPlayer>(twice->getClipPlayer(1))->m_tapePlayer, nullptr);
}

TEST_F(TapeReferenceTest, SeekCollectsThePreviousLoopWholeAndTheCurrentOneUpToThePoint)
{
    struct Entry
    {
        s32 start;
        s32 offset;
        s32 clampedStart;
        s32 clampedEnd;
        s32 reversed;
        bool operator==(const Entry&) const = default;
    };
    struct Case
    {
        LoopingType loop;
        s32 to;
        std::vector<Entry> entries;
    };
    using L = LoopingType;
    const Case cases[] = {
        // Third loop at 120: loop 2 whole at 48, loop 3 up to 24 at 96.
        {L::LoopingType_Loop, 120, {{0, 48, 0, 20, 0}, {30, 48, 30, 48, 0}, {0, 96, 0, 20, 0}}},
        {L::LoopingType_PingPong, 120, {{0, 48, 0, 20, 1}, {30, 48, 30, 48, 1}, {0, 96, 0, 20, 0}}},
        // Second loop of a ping-pong runs backwards: 12 ticks into it is
        // the nested tape's last 12.
        {L::LoopingType_PingPong, 60, {{0, 0, 0, 20, 0}, {30, 0, 30, 48, 0}, {30, 48, 36, 48, 1}}},
        {L::LoopingType_Loop, 30, {{0, 0, 0, 20, 0}, {30, 0, 30, 30, 0}}},
        {L::LoopingType_Off, 40, {{0, 0, 0, 20, 0}, {30, 0, 30, 40, 0}}},
        // Reversed over a 500-tick clip: 60 ticks in covers nested times 440
        // and later, past the tape's end; 480 in covers 20 and later, ends
        // included. Entries map back through the clip's duration.
        {L::LoopingType_Reverse, 60, {}},
        {L::LoopingType_Reverse, 480, {{0, 0, 20, 20, 1}, {30, 0, 30, 48, 1}}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.loop) << " to " << c.to);
        // One file a case: the database keeps a released tape a while.
        const std::string path = "world/seek" + std::to_string(index++) + ".tape";
        writeTape(path, referenceClip("world/n48.tape", 500, c.loop));
        TapePlayer* player = load(path);
        ASSERT_NE(player, nullptr);
        vector<ClipPlayerWithOffset> out;
        player->getClipPlayersInRange(out, INT_MIN, c.to, 0, 0, 0);
        std::vector<Entry> got;
        for (const ClipPlayerWithOffset& e : out)
        {
            got.push_back({startOf(e), e.m_offsetTime, e.m_clampedStart, e.m_clampedEnd, e.m_reversed});
            // Reversed loops map back through the loop, a reversed clip
            // through the whole clip.
            EXPECT_EQ(e.m_parentDuration, c.loop == L::LoopingType_Reverse ? 500 : 48);
        }
        ASSERT_EQ(got.size(), c.entries.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].start, c.entries[i].start) << i;
            EXPECT_EQ(got[i].offset, c.entries[i].offset) << i;
            EXPECT_EQ(got[i].clampedStart, c.entries[i].clampedStart) << i;
            EXPECT_EQ(got[i].clampedEnd, c.entries[i].clampedEnd) << i;
            EXPECT_EQ(got[i].reversed, c.entries[i].reversed) << i;
        }
        // The whole top-level seek applies it without trouble.
        player->evaluateOutOfRangePreviousClips(f64(c.to));
    }
}
