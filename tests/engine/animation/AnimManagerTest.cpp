/*
 * Checks how a manager keeps the keys of compressed tracks decoded from frame to frame, how its
 * table of paths answers lookups and concurrent writes, and how its request list empties. A cache
 * test marks the tracks it uses and then synchronises, and that order makes one frame. Results are
 * read from the track's key count and the manager's counters, so a needless second decode or keys
 * kept too long show up as numbers.
 */
#include "engine/animation/AnimManager.h"

#include "AnimTestSupport.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimTrack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace QAN;

namespace
{

class AnimManagerTest : public ::testing::Test
{
protected:
    // A compressed track as the reader leaves it.
    void load(AnimTrack& track, bool lzo = true)
    {
        // A failed ASSERT returns from this helper only, so the calling test would carry on with a
        // track that was not read.
        ASSERT_TRUE(QANTest::readAnim(QANTest::cookAnim(QANTest::twoBoneSource(), lzo), track));
    }
    // One frame: the update samples the tracks, then the loop synchronises.
    void frame(std::initializer_list<AnimTrack*> used)
    {
        for (AnimTrack* track : used)
            m_manager.UseTrack(track);
        // Marks must come before this call, which ends the frame: a compressed track left unmarked
        // has its keys freed here. An empty list therefore plays an idle frame.
        m_manager.synchronize();
    }

    AnimManager m_manager;
};

TEST_F(AnimManagerTest, PathsByIdAreReplacedAndMissingOnesEmpty)
{
    EXPECT_TRUE(m_manager.getPath(StringID("never")).isEmpty());
    m_manager.setPathStringID(Path("world/a.skl"), StringID("skl"));
    m_manager.setPathStringID(Path("world/b.skl"), StringID("skl"));
    EXPECT_EQ(m_manager.getPath(StringID("skl")).toString8(), String8("world/b.skl"));
}

// Track readers write the map on the loader thread while the main thread
// reads it.
TEST_F(AnimManagerTest, PathsWrittenFromAnotherThreadWhileRead)
{
    // Each of the 50 ids is written 40 times, with the same path every time, so the final table
    // does not depend on how the threads interleave.
    std::thread loader([this] {
        for (u32 i = 0; i < 2000; ++i)
            m_manager.setPathStringID(Path(("world/bank" + std::to_string(i % 50) + ".pbk").c_str()), StringID(i % 50));
    });
    u32 seen = 0;
    for (u32 i = 0; i < 2000; ++i)
        seen += m_manager.getPath(StringID(i % 50)).isEmpty() ? 0 : 1;
    loader.join();
    for (u32 i = 0; i < 50; ++i)
        EXPECT_EQ(m_manager.getPath(StringID(i)).toString8(), String8(("world/bank" + std::to_string(i) + ".pbk").c_str()));
    EXPECT_LE(seen, 2000u);
}

TEST_F(AnimManagerTest, KeysStayDecodedWhileUsedFrameAfterFrame)
{
    AnimTrack track;
    load(track);
    frame({&track});
    frame({&track});
    EXPECT_EQ(m_manager.getDecodeCount(), 1u);
    EXPECT_EQ(track.getPASKeyCount(), 5u);
    EXPECT_EQ(track.m_trackListPAS.m_data[1].m_AngleLocal, 16384) << "the big-endian block became host keys";
    EXPECT_EQ(track.m_trackListPAS.m_data[0].m_easingType, 3u);
    EXPECT_EQ(m_manager.getCachedTrackCount(), 1u);
}

TEST_F(AnimManagerTest, KeysAreFreedAfterAFrameWithoutUse)
{
    AnimTrack track;
    load(track);
    frame({&track});
    frame({});
    EXPECT_EQ(track.getPASKeyCount(), 0u);
    EXPECT_EQ(track.m_trackListPAS.m_data, nullptr);
    EXPECT_EQ(m_manager.getCachedTrackCount(), 0u);
    // The compressed block outlives the freed keys, so using the track again decodes it a second
    // time.
    frame({&track});
    EXPECT_EQ(m_manager.getDecodeCount(), 2u);
    EXPECT_EQ(m_manager.getFrameCounter(), 3u);
}

TEST_F(AnimManagerTest, PlainTracksStayOutOfTheCache)
{
    AnimTrack track;
    load(track, false);
    frame({&track});
    // An idle frame frees cached keys; these were read uncompressed and have to survive it.
    frame({});
    EXPECT_EQ(m_manager.getCachedTrackCount(), 0u);
    EXPECT_EQ(m_manager.getDecodeCount(), 0u);
    EXPECT_EQ(track.getPASKeyCount(), 5u);
}

TEST_F(AnimManagerTest, ADeletedTrackLeavesTheCache)
{
    AnimTrack kept;
    load(kept);
    {
        AnimTrack gone;
        load(gone);
        m_manager.UseTrack(&gone);
        m_manager.UseTrack(&kept);
        EXPECT_EQ(m_manager.getCachedTrackCount(), 2u);
    }
    EXPECT_EQ(m_manager.getCachedTrackCount(), 1u);
    // The track destroyed above was marked in this same frame, so its entry must be gone before
    // synchronising. The idle frame that follows shows that the remaining entry is still freed as
    // usual.
    m_manager.synchronize();
    frame({});
    EXPECT_EQ(kept.getPASKeyCount(), 0u);
}

TEST_F(AnimManagerTest, SynchronisationRequestsAreDrainedEachFrame)
{
    AnimData request;
    int target = 0;
    request.m_data = &target;
    m_manager.m_animSyncroList.push_back(request);
    m_manager.m_animSyncroList.push_back(request);
    m_manager.synchronize();
    EXPECT_EQ(m_manager.m_animSyncroList.size(), 0u);
    EXPECT_EQ(m_manager.getFrameCounter(), 1u);
}

// A block that does not decode to exactly its stated size in whole keys
// leaves the track keyless, said once.
TEST_F(AnimManagerTest, BadBlocksLeaveTheTrackKeyless)
{
    const std::vector<u8> sixteen(16, 0x01), seventeen(17, 0x02);
    struct Row
    {
        const char* name;
        std::vector<u8> block;
        u32 stated;
    };
    // The 17-byte block fails in two ways: against a stated 16 it is too long, and against a
    // stated 17 the size agrees but leaves one byte over a 16-byte key.
    const Row rows[] = {
            {"corrupt", {0x15, 0xFF, 0x00, 0x7F, 0x11, 0x00, 0x00}, 16},
            {"decodes short", QANTools::lzoCompress(sixteen), 32},
            {"decodes to 17 bytes", QANTools::lzoCompress(seventeen), 16},
            {"17 bytes of 16-byte keys", QANTools::lzoCompress(seventeen), 17},
            {"no stated size", QANTools::lzoCompress(sixteen), 0},
    };
    for (const Row& row : rows)
    {
        AnimTrack track;
        track.m_compressedTrackListPAS = static_cast<u8*>(Memory::mallocCategory(row.block.size(), MemoryId::mId_Animation));
        std::memcpy(track.m_compressedTrackListPAS, row.block.data(), row.block.size());
        track.m_trackListPASCompressedSize = u32(row.block.size());
        track.m_trackListPASSize = row.stated;
        // A new silencer for each row restarts the count, and two frames follow so that a repeated
        // message would raise it to 2.
        LogSilencer quiet;
        frame({&track});
        frame({&track});
        EXPECT_EQ(track.getPASKeyCount(), 0u) << row.name;
        EXPECT_EQ(m_manager.getCachedTrackCount(), 0u) << row.name;
        EXPECT_EQ(quiet.count(), 1u) << row.name;
    }
    EXPECT_EQ(m_manager.getDecodeCount(), 0u);
}

} // namespace
