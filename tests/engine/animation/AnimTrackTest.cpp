/*
 * Cooks short text descriptions of animation tracks to bytes, reads them back and checks the
 * fields, the exact byte layout and what clearing a track keeps. Most tests follow one path:
 * cookAnim turns text into bytes, readAnim fills an AnimTrack, and some then write or dump the
 * track again to compare it with the first bytes. A scoped animation manager is alive around each
 * direct read, because a track keeps only its skeleton's ID and the manager maps that to the path.
 * The fixture tests go through the file servers instead, placing files under their cooked names
 * before loading them by source path.
 */
#include "engine/animation/AnimTrack.h"

#include "AnimTestSupport.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/AnimMarkerEvent.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "tools/common/ToolFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace QAN;
using QANTest::cookAnim;
using QANTest::readAnim;

namespace
{

// Cooked files are big-endian, so the first byte is the most significant: 00 00 00 23 reads as 35.
// Indexing is unchecked, so the caller must leave four bytes from the given offset.
u32 beU32(const std::vector<u8>& bytes, size_t at)
{
    return (u32(bytes[at]) << 24) | (u32(bytes[at + 1]) << 16) | (u32(bytes[at + 2]) << 8) | bytes[at + 3];
}

// Offset of field 4 (the decoded key size): after the version, the end frame
// and an empty patch-template list.
constexpr size_t KeySizeAt = 12;

TEST(AnimTrack, ReadsTheCookedFields)
{
    QANTools::ScopedAnimManager manager;
    // The maxima set the scale of the 16-bit keys: stored = value / maximum * 32768. Angle 1.5 of
    // 3 and x 50 of 100 both give 16384, and y -100 of 100 gives -32768. The second scale, 2 of 2,
    // would be 32768, one more than a signed 16-bit value holds, so it becomes 32767.
    const std::vector<u8> bytes = cookAnim("endFrame 59\nmaxima 3 100 2\nbone\npas 7 1.5 50 -100 1 2 22\nzal 10 1 255\n"
                                           "tags 3\nflushTime 77\nroot 1 2\nsound whoosh 0.25 1\n"
                                           "bounding -1 -2 3 4\nskeleton arm.skl world/anim/arm.skl\n");
    // The one alpha/depth record as stored: frame, depth, alpha.
    const u8 zal[] = {0x00, 0x0A, 0x3F, 0x80, 0x00, 0x00, 0x00, 0xFF};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(zal), std::end(zal)), bytes.end());

    AnimTrack track;
    ASSERT_TRUE(readAnim(bytes, track));
    ASSERT_EQ(track.m_trackListZAL.size(), 1u);
    EXPECT_EQ(track.m_trackListZAL[0].m_frame, 10);
    EXPECT_EQ(track.m_trackListZAL[0].m_Zorder, 1.f);
    EXPECT_EQ(track.m_trackListZAL[0].m_Alpha, 255);
    ASSERT_EQ(track.getPASKeyCount(), 1u);
    const AnimTrackBonePAS& key = track.m_trackListPAS.m_data[0];
    EXPECT_EQ(key.m_frame, 7);
    EXPECT_EQ(key.m_AngleLocal, 16384);
    // Undoes the quantisation: 16384 * 3 / 32768 = 1.5, exact because every factor is
    // representable.
    EXPECT_EQ(key.m_AngleLocal * track.m_bonesMaxAngle / 32768.f, 1.5f);
    EXPECT_EQ(key.m_PosLocalX, 16384);
    EXPECT_EQ(key.m_PosLocalY, -32768);
    EXPECT_EQ(key.m_ScaleY, 32767) << "quantised values are clamped";
    EXPECT_EQ(key.m_easingType, 22u);
    // The end frame itself is played, so end frame 59 means 60 frames, or one second at 60 frames
    // a second.
    EXPECT_FLOAT_EQ(track.getDuration(), 1.f);
    EXPECT_EQ(track.m_tags, 3u);
    EXPECT_EQ(track.m_skeletonFlushTime, 77u);
    EXPECT_EQ(track.m_bounding.getMax().m_y, 4.f);
    EXPECT_EQ(track.m_soundList[0].m_startRatio, 0.25f);
    EXPECT_EQ(track.m_skeletonPath, StringID("arm.skl"));
    // The track holds only the ID; the full path from the source line is found through the
    // manager, which must still be alive here.
    EXPECT_EQ(AnimManager::getptr()->getPath(StringID("arm.skl")).toString8(), String8("world/anim/arm.skl"));
    EXPECT_FALSE(track.isCompressed());
}

// The writer is the reader run the other way: what it reads it writes back
// byte for byte, and a version word other than 35 reads the same.
TEST(AnimTrack, ReadWriteIsByteExactWhateverTheVersion)
{
    QANTools::ScopedAnimManager manager;
    for (bool lzo : {false, true})
    {
        const std::vector<u8> bytes = cookAnim(QANTest::twoBoneSource(), lzo);
        std::vector<u8> old = bytes;
        // The version is the first big-endian word, so its low byte is at index 3, and 34 there
        // changes nothing else in the file.
        old[3] = 34;
        AnimTrack track, oldTrack;
        ASSERT_TRUE(readAnim(bytes, track));
        ASSERT_TRUE(readAnim(old, oldTrack));
        std::vector<u8> again, oldAgain;
        std::string error;
        ASSERT_TRUE(QANTools::writeTrack(track, again, error));
        ASSERT_TRUE(QANTools::writeTrack(oldTrack, oldAgain, error));
        EXPECT_EQ(again, bytes);
        EXPECT_EQ(oldAgain, bytes) << "the version word is written as 35";
    }
}

TEST(AnimTrack, CompressedKeysTakeExactlyTheirBlock)
{
    QANTools::ScopedAnimManager manager;
    const std::vector<u8> bytes = cookAnim(QANTest::twoBoneSource(), true);
    // The two sizes stand next to each other: the decoded size at 12 and the compressed size at
    // 16, so the block starts at 20. Five keys of 16 bytes decode to 80.
    const u32 decoded = beU32(bytes, KeySizeAt);
    const u32 block = beU32(bytes, KeySizeAt + 4);
    EXPECT_EQ(decoded, 5u * 16u);
    ASSERT_GT(block, 0u);
    // No count before the block; the alpha/depth count follows it at once.
    EXPECT_EQ(beU32(bytes, KeySizeAt + 8 + block), 2u);

    AnimTrack track;
    ASSERT_TRUE(readAnim(bytes, track));
    EXPECT_TRUE(track.isCompressed());
    EXPECT_EQ(track.m_trackListPASCompressedSize, block);
    EXPECT_EQ(track.getPASKeyCount(), 0u) << "keys are decoded only when used";
    EXPECT_EQ(track.m_trackListZAL.size(), 2u);
}

TEST(AnimTrack, ClearDropsMarkersAndBlockButKeepsKeys)
{
    QANTools::ScopedAnimManager manager;
    AnimTrack plain, packed;
    ASSERT_TRUE(readAnim(cookAnim(QANTest::twoBoneSource()), plain));
    ASSERT_TRUE(readAnim(cookAnim(QANTest::twoBoneSource(), true), packed));
    plain.clear();
    packed.clear();
    EXPECT_EQ(plain.m_eventList.size(), 0u);
    // Uncompressed keys survive clear, while the compressed block of the other track is released.
    // A maintainer who adds a member must decide which of the two groups it belongs to.
    EXPECT_EQ(plain.getPASKeyCount(), 5u);
    EXPECT_EQ(plain.m_trackListZAL.size(), 2u);
    EXPECT_EQ(packed.m_compressedTrackListPAS, nullptr);
    EXPECT_EQ(packed.m_eventList.size(), 0u);
}

// The cooker's sample, cooked, dumped and cooked again, gives the same bytes.
TEST(AnimTrack, CookDumpCookIsIdentical)
{
    std::string source;
    ASSERT_TRUE(QANTools::readWholeFile(QK_SOURCE_DIR "/tools/animcook/samples/wave.anm.txt", source));
    for (bool lzo : {false, true})
    {
        const std::vector<u8> first = cookAnim(source, lzo);
        std::string dump;
        {
            // The track and its manager end with this scope; only the text leaves it, so the
            // second cook can depend on nothing but the dump.
            QANTools::ScopedAnimManager manager;
            AnimTrack track;
            ASSERT_TRUE(readAnim(first, track));
            dump = QANTools::describeTrack(track);
        }
        EXPECT_EQ(cookAnim(dump), first) << dump;
    }
}

// Cooked files through the file manager, and the recook test against the
// skeleton file's write time.
class AnimTrackFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setDataRoot(String8((m_data.path() + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
    }
    // Gives the name under which the loader looks for the cooked form of a source path. Tests
    // write their bytes here and then load by the source path, so both sides must arrive at the
    // same name.
    std::string cooked(const char* source, Platform::Id platform = Platform::WII) const
    {
        return std::string(m_server.getCookedNamePlatform(Path(source), Platform(platform), 1).toString8().cStr());
    }

    // Members are built in this order and destroyed in reverse, so the directory outlives the
    // servers that work on it.
    QANTest::TempDirectory m_data;
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    QANTools::ScopedAnimManager m_manager;
};

// Records what the loader hands to serialize.
class RecordingData : public AnimationSerialize
{
public:
    bool serialize(ArchiveMemory& archive, int platformFlag) override
    {
        ++m_calls;
        m_platformFlag = platformFlag;
        // Taken before anything is read, so it is the size of the buffer the loader passed in.
        m_bytes = archive.getBytesLeft();
        return true;
    }
    void clear() override {}

    int m_calls = 0;
    int m_platformFlag = -1;
    u32 m_bytes = 0;
};

TEST_F(AnimTrackFileTest, LoadsTheCookedFileAndRefusesAnEmptyOne)
{
    for (Platform::Id id : {Platform::WII, Platform::PC})
    {
        // A version word with no track behind it is enough, because RecordingData parses nothing.
        m_data.write(cooked("world/anim/four.anm", id), {0, 0, 0, 35});
        RecordingData data;
        EXPECT_TRUE(data.loadFile(Path("world/anim/four.anm"), Platform(id), 0, 0));
        EXPECT_EQ(data.m_platformFlag, id == Platform::WII ? 1 : 0);
        EXPECT_EQ(data.m_bytes, 4u) << "the whole file in one buffer";
    }
    RecordingData emptyData;

    m_data.write(cooked("world/anim/wave.anm"), cookAnim(QANTest::twoBoneSource()));
    m_data.write(cooked("world/anim/empty.anm"), {});
    AnimTrack track, empty, missing;
    EXPECT_TRUE(track.loadFile(Path("world/anim/wave.anm"), Platform(Platform::WII), 0, 0));
    EXPECT_EQ(track.getPASKeyCount(), 5u);
    EXPECT_FALSE(empty.loadFile(Path("world/anim/empty.anm"), Platform(Platform::WII), 0, 0));
    EXPECT_FALSE(emptyData.loadFile(Path("world/anim/empty.anm"), Platform(Platform::WII), 0, 0));
    // An empty file is refused before serialize is reached, so a class derived from
    // AnimationSerialize is not handed an empty archive by this path.
    EXPECT_EQ(emptyData.m_calls, 0);
    EXPECT_FALSE(missing.openBinary(Path(cooked("world/anim/none.anm").c_str()), 0, 1));
}

TEST_F(AnimTrackFileTest, NeedsRecookOnlyWhenTheSkeletonChanged)
{
    m_data.write("world/anim/arm.skl", {1, 2, 3});
    AnimTrack track;
    ASSERT_TRUE(readAnim(cookAnim(QANTest::twoBoneSource()), track));
    const u64 written = m_files.getLastTimeWriteAccess(Path("world/anim/arm.skl"));
    track.m_skeletonFlushTime = written;
    EXPECT_FALSE(track.needRecook());
    // The recorded time is now later than the file's, and a recook is still wanted. The times are
    // compared for a difference, not for which is newer, so a skeleton replaced by an older copy
    // counts as changed.
    track.m_skeletonFlushTime = written + 1;
    EXPECT_TRUE(track.needRecook());
}

} // namespace
