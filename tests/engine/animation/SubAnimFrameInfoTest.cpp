// The playback cursor of a sub-animation: advancing, wrapping and stopping at
// the range ends (forward and reversed), the frame intervals it crosses,
// procedural and synchronised placement, and its random start.

#include "core/math/Seeder.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/animation/SubAnimSet.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/MetronomeManager.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

struct Range
{
    f32 start, stop;
    u32 loop, reversed, procedural;
    f32 playRate = 1.f;
};

// A set of one entry whose range is already resolved (no track needed).
struct OneEntrySet
{
    explicit OneEntrySet(const Range& r)
    {
        tpl.m_subAnimList.resize(1);
        SubAnim_Template& e = tpl.m_subAnimList[0];
        e.m_friendlyName = StringID("dance");
        e.m_start = r.start;
        e.m_stop = r.stop;
        e.m_loop = r.loop;
        e.m_reversed = r.reversed;
        e.m_procedural = r.procedural;
        e.m_playRate = r.playRate;
        tpl.postSerialize(nullptr);
        set.setTemplate(&tpl);
    }
    SubAnimSet_Template tpl;
    SubAnimSet set;
};

} // namespace

TEST(SubAnimFrameInfo, AdvancesWrapsAndStops)
{
    const struct
    {
        const char* what;
        Range range;
        f32 from;
        f32 proceduralCursor;
        f32 delta;
        f32 to;
        int e1[2], e2[2];
        bool finished;
    } rows[] = {
        {"looped wraps", {0.f, 1.f, 1, 0, 0}, 0.95f, 0.f, 0.1f, 0.05f, {57, 60}, {0, 3}, false},
        {"not looped stops", {0.f, 1.f, 0, 0, 0}, 0.95f, 0.f, 0.1f, 1.f, {57, 60}, {-1, -1}, true},
        {"reversed looped wraps", {0.f, 1.f, 1, 1, 0}, 0.02f, 0.f, 0.05f, 0.97f, {0, 1}, {58, 60}, false},
        {"reversed stops at the start", {0.f, 1.f, 0, 1, 0}, 0.02f, 0.f, 0.05f, 0.f, {0, 1}, {-1, -1}, true},
        {"inside the range", {0.f, 1.f, 1, 0, 0}, 0.2f, 0.f, 0.3f, 0.5f, {12, 30}, {-1, -1}, false},
        // rate 2 kept from the template and applied again: four times as fast
        {"both rates", {0.f, 10.f, 0, 0, 0, 2.f}, 0.f, 0.f, 1.f, 4.f, {0, 240}, {-1, -1}, false},
        {"procedural", {2.f, 4.f, 0, 0, 1}, 2.f, 0.5f, 7.f, 3.f, {120, 180}, {-1, -1}, false},
        // an empty range holds its start and is finished
        {"empty range", {0.5f, 0.5f, 1, 0, 0}, 0.5f, 0.f, 0.1f, 0.5f, {-1, -1}, {-1, -1}, true},
    };
    for (const auto& row : rows)
    {
        OneEntrySet s(row.range);
        SubAnimFrameInfo cursor(&s.set);
        cursor.setSubAnimIndex(0, 0.f);
        cursor.m_currentTime = row.from;
        cursor.m_proceduralCursor = row.proceduralCursor;
        cursor.updateAnimTime(row.delta, nullptr);
        EXPECT_NEAR(cursor.getCurTime(), row.to, 1e-4f) << row.what;
        EXPECT_EQ(cursor.m_lastE1[0], row.e1[0]) << row.what;
        EXPECT_EQ(cursor.m_lastE1[1], row.e1[1]) << row.what;
        EXPECT_EQ(cursor.m_lastE2[0], row.e2[0]) << row.what;
        EXPECT_EQ(cursor.m_lastE2[1], row.e2[1]) << row.what;
        EXPECT_EQ(cursor.isSubAnimFinished(), row.finished) << row.what;
    }
}

TEST(SubAnimFrameInfo, MovesToATime)
{
    OneEntrySet s({0.f, 1.f, 1, 0, 0});
    SubAnimFrameInfo cursor(&s.set);
    cursor.setSubAnimIndex(0, 0.f);
    // Exactly at the end of a looped range: back to the start, E2 (0, 0).
    cursor.setCurTime(0.5f, nullptr);
    cursor.setCurTime(1.f, nullptr);
    EXPECT_EQ(cursor.getCurTime(), 0.f);
    EXPECT_EQ(cursor.m_lastE1[0], 30);
    EXPECT_EQ(cursor.m_lastE1[1], 60);
    EXPECT_EQ(cursor.m_lastE2[0], 0);
    EXPECT_EQ(cursor.m_lastE2[1], 0);
    // Moved back inside the range: the rest of the range, then its start.
    cursor.setCurTime(40.f / 60.f, nullptr);
    cursor.setCurTime(10.f / 60.f, nullptr);
    EXPECT_EQ(cursor.m_lastE1[0], 40);
    EXPECT_EQ(cursor.m_lastE1[1], 60);
    EXPECT_EQ(cursor.m_lastE2[0], 0);
    EXPECT_EQ(cursor.m_lastE2[1], 10);
}

TEST(SubAnimFrameInfo, StartsResetsAndReportsItsFraction)
{
    OneEntrySet reversed({0.f, 1.f, 0, 1, 0});
    SubAnimFrameInfo cursor(&reversed.set);
    cursor.setSubAnimIndex(0, 0.f);
    EXPECT_EQ(cursor.getCurTime(), 1.f);
    EXPECT_EQ(cursor.calculateT(), 0.f);
    cursor.resetCurTime(0.25f); // the offset is added for a reversed cursor too
    EXPECT_FLOAT_EQ(cursor.getCurTime(), 1.25f);
    cursor.setCurTime(0.f, nullptr);
    EXPECT_EQ(cursor.calculateT(), 1.f);

    OneEntrySet forward({2.f, 4.f, 1, 0, 0});
    SubAnimFrameInfo random(&forward.set);
    for (int i = 0; i < 8; ++i)
    {
        random.setSubAnimIndex(0, -1.f);
        EXPECT_GE(random.getCurTime(), 2.f);
        EXPECT_LT(random.getCurTime(), 4.f);
    }

    // Without a sub-animation only the index changes.
    SubAnimFrameInfo unbound(&forward.set);
    unbound.m_currentTime = 0.7f;
    unbound.setSubAnimIndex(3, 0.5f);
    EXPECT_EQ(unbound.getSubAnimIndex(), 3);
    EXPECT_EQ(unbound.getSubAnim(), nullptr);
    EXPECT_EQ(unbound.getCurTime(), 0.7f);
}

TEST(SubAnimFrameInfo, SynchronisedCursorFollowsTheMetronome)
{
    OneEntrySet s({0.f, 2.f, 1, 0, 0});
    s.tpl.m_subAnimList[0].m_sync = 1;
    MetronomeManager metronomes;
    MetronomeManager* const before = Singletons::get()->m_MetronomeManager;
    Singletons::setMetronomeManager(&metronomes);
    SubAnimFrameInfo cursor(&s.set);
    cursor.setSubAnimIndex(0, 0.f);
    EXPECT_TRUE(cursor.m_procedural);
    // 120 beats a minute in 4/4: a bar lasts two seconds.
    metronomes.setTimeSignature(120, 4, 4, METRONOME_TYPE_DEFAULT);
    metronomes.resume(METRONOME_TYPE_DEFAULT);
    for (const f32 expected : {0.5f, 1.0f, 1.5f})
    {
        metronomes.update(0.5f, METRONOME_TYPE_DEFAULT);
        cursor.updateAnimTime(123.f, nullptr); // the frame time is not used
        EXPECT_NEAR(cursor.getCurTime(), expected, 1e-3f);
    }
    Singletons::setMetronomeManager(before);
}

TEST(Seeder, FloatTakesTheTop23BitsAsMantissa)
{
    // The state before a draw whose next value is 0x00000100: its top 23
    // bits are 0, so the draw is exactly 0 (bits below them do not count).
    u32 inverse = 1; // of the multiplier, mod 2^32 (Newton's iteration)
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 1664525u * inverse;
    Seeder seeder;
    seeder.m_value = (0x00000100u - 1013904223u) * inverse;
    EXPECT_EQ(seeder.GetFloat(), 0.f);
    seeder.m_value = (0xFFFFFFFFu - 1013904223u) * inverse;
    EXPECT_EQ(seeder.GetFloat(), 1.f - 1.f / 8388608.f);
}
