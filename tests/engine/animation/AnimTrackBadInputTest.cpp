/*
 * Feeds the track reader damaged input and checks that it refuses it without leaving anything
 * behind. Each test cooks a valid or deliberately inconsistent source to bytes, cuts or overwrites
 * them where needed, and reads them into a fresh track. A refused load must return false and leave
 * the track empty; an unknown easing is the exception, which loads with a substitute.
 */
#include "engine/animation/AnimTrack.h"

#include "AnimTestSupport.h"
#include "core/Log.h"
#include "engine/animation/AnimManager.h"
#include "engine/animation/Easing.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;
using QANTest::cookAnim;
using QANTest::readAnim;

namespace
{

// Writes the most significant byte first, as the cooked format does, over bytes already there. The
// length stays the same, so four bytes must exist from the given offset.
void putU32(std::vector<u8>& bytes, size_t at, u32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = u8(value >> (24 - 8 * i));
}

bool isEmpty(const AnimTrack& track)
{
    return track.m_bonesList.size() == 0 && track.m_eventList.size() == 0 && track.getPASKeyCount() == 0
           && !track.isCompressed() && track.m_trackListZAL.size() == 0 && track.m_patchBankPathList.size() == 0;
}

// Every cut of a whole track, plain or compressed, fails and leaves it empty.
TEST(AnimTrackBadInput, EveryTruncationFails)
{
    QANTools::ScopedAnimManager manager;
    LogSilencer quiet;
    for (bool lzo : {false, true})
    {
        const std::vector<u8> bytes = cookAnim(QANTest::twoBoneSource(), lzo);
        // The cut stops one short of the full size, so each part lacks at least the last byte.
        for (size_t cut = 1; cut < bytes.size(); ++cut)
        {
            AnimTrack track;
            const std::vector<u8> part(bytes.begin(), bytes.begin() + cut);
            EXPECT_FALSE(readAnim(part, track)) << "cut at " << cut << (lzo ? " (lzo)" : "");
            EXPECT_TRUE(isEmpty(track)) << "cut at " << cut;
        }
    }
}

TEST(AnimTrackBadInput, DamagedFieldsFail)
{
    QANTools::ScopedAnimManager manager;
    LogSilencer quiet;
    const std::string base = "maxima 1 1 1\n";
    // Offsets: version 0, end frame 4, template count 8, key size 12, block
    // size 16, key count 20, first key 24.
    struct Row
    {
        const char* name;
        std::string source;
        bool lzo;
        size_t patchAt; // 0: no patch
        u32 value;
    };
    // The first three rows overwrite a count or size in the header. The others need no patch
    // because the source itself is inconsistent: "bone 0 2 0 0" claims two position keys from
    // index 0 where one exists.
    const Row rows[] = {
            {"template count past the bytes", base, false, 8, 0x10000000u},
            {"key count past the bytes", base + "pas 0 0 0 0 0 0\n", false, 20, 0x01000000u},
            {"block size past the bytes", base + "pas 0 0 0 0 0 0\n", true, 16, 0x7FFFFFF0u},
            {"a bone's keys past the keys", base + "pas 0 0 0 0 0 0\nbone 0 2 0 0\n", false, 0, 0},
            {"a bone's depth keys past them", base + "zal 0 0 0\nbone 0 0 1 1\n", false, 0, 0},
            {"a compressed bone past the decoded size", base + "pas 0 0 0 0 0 0\nbone 1 1 0 0\n", true, 0, 0},
    };
    for (const Row& row : rows)
    {
        std::vector<u8> bytes = cookAnim(row.source, row.lzo);
        // Offset 0 means no patch, so this table cannot damage the version field, which sits
        // there.
        if (row.patchAt)
            putU32(bytes, row.patchAt, row.value);
        AnimTrack track;
        EXPECT_FALSE(readAnim(bytes, track)) << row.name;
        EXPECT_TRUE(isEmpty(track)) << row.name;
    }
}

// A marker's type code decides its body's length: an unknown one cannot be
// stepped over, so the load fails.
TEST(AnimTrackBadInput, UnknownMarkerCodesFail)
{
    QANTools::ScopedAnimManager manager;
    const std::vector<u8> bytes = cookAnim("events 3\nmarker gameplay clap 0 0 1\n");
    // Frame 3.0, one marker, type code 3 (gameplay).
    const u8 record[] = {0x40, 0x40, 0x00, 0x00, 0, 0, 0, 1, 0, 0, 0, 3};
    // Searching for the whole record finds it wherever the fields before it end. The code then
    // lies 8 bytes in, after the frame and the marker count.
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(record), std::end(record));
    ASSERT_NE(at, bytes.end());
    const size_t codeAt = size_t(at - bytes.begin()) + 8;
    for (u32 code : {0u, 6u, 0xFFFFFFFFu})
    {
        std::vector<u8> bad = bytes;
        putU32(bad, codeAt, code);
        AnimTrack track;
        // Created anew for each code, so the count checked below belongs to this load alone.
        LogSilencer quiet;
        EXPECT_FALSE(readAnim(bad, track)) << code;
        EXPECT_TRUE(isEmpty(track));
        EXPECT_GE(quiet.count(), 1u) << "the load says why";
    }
}

TEST(AnimTrackBadInput, UnknownEasingLoadsAsLinear)
{
    QANTools::ScopedAnimManager manager;
    for (bool lzo : {false, true})
    {
        AnimTrack track;
        // The two keys differ in their last number: 28 is a known curve and is kept, while 29 is
        // not and becomes linear. Only the curve is replaced; both keys still load.
        ASSERT_TRUE(readAnim(cookAnim("pasraw 0 1 2 3 4 5 29\npasraw 1 1 2 3 4 5 28\nbone\n", lzo), track));
        // The keys are read after this call in both rounds, and the compressed track must then
        // show the same values as the plain one.
        AnimManager::getptr()->UseTrack(&track);
        ASSERT_EQ(track.getPASKeyCount(), 2u);
        EXPECT_EQ(track.m_trackListPAS.m_data[0].m_easingType, u32(Easing::Linear));
        EXPECT_EQ(track.m_trackListPAS.m_data[1].m_easingType, u32(Easing::CircInOut));
    }
}

} // namespace
