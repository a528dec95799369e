/*
 * Checks the markers placed on a track: creating them by type code, their serialised size and
 * bytes, and finding them by frame interval or by class and name. The first tests build events
 * through the factory and delete them themselves. The fixture tests query one cooked track, which
 * hands out pointers to the markers it keeps, so changes are made on a clone.
 */
#include "engine/animation/AnimMarkerEvent.h"

#include "AnimTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/animation/AnimTrack.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

TEST(AnimMarkerEvent, CreatedByCodeWithTheirDefaultsAndClassChains)
{
    struct Row
    {
        s32 code;
        u32 classCRC;
        u32 bodyBytes;
    };
    // The common part takes 16 bytes: name 4, position 8, bone 4. The classes with 20 write four
    // bytes more, which for the FX marker is its action.
    const Row rows[] = {
            {1, AnimFXEvent::GetClassCRCStatic(), 20},       {2, AnimAnimationEvent::GetClassCRCStatic(), 16},
            {3, AnimGameplayEvent::GetClassCRCStatic(), 16}, {4, AnimPolylineEvent::GetClassCRCStatic(), 20},
            {5, AnimPartitionEvent::GetClassCRCStatic(), 20},
    };
    for (const Row& row : rows)
    {
        AnimMarkerEvent* event = AnimMarkerEvent::createEvent(row.code);
        ASSERT_NE(event, nullptr) << row.code;
        EXPECT_EQ(event->getEvtType(), row.code);
        EXPECT_EQ(event->GetObjectClassCRC(), row.classCRC);
        EXPECT_TRUE(event->IsClassCRC(AnimMarkerEvent::GetClassCRCStatic()));
        EXPECT_TRUE(event->IsClassCRC(Event::GetClassCRCStatic()));
        // Comparing with all five classes also catches a marker that answers to a sibling's class.
        for (const Row& other : rows)
            EXPECT_EQ(event->IsClassCRC(other.classCRC), other.code == row.code) << row.code << " vs " << other.code;
        EXPECT_EQ(event->m_boneParent, 0xFFFFFFFFu);
        EXPECT_EQ(event->m_Name, StringID());
        ArchiveMemory out(false);
        event->serialize(out);
        EXPECT_EQ(out.getSize(), row.bodyBytes) << row.code;
        deleteCategory(event);
    }
    for (s32 code : {0, 6, -1})
        EXPECT_EQ(AnimMarkerEvent::createEvent(code), nullptr) << code;

    AnimMarkerEvent* fx = AnimMarkerEvent::createEvent(AnimEvt_FX);
    AnimMarkerEvent* partition = AnimMarkerEvent::createEvent(AnimEvt_Partition);
    EXPECT_EQ(static_cast<AnimFXEvent*>(fx)->m_action, u32(AnimFXEvent::FX_Start));
    EXPECT_EQ(static_cast<AnimPartitionEvent*>(partition)->m_percent, -1.f);
    deleteCategory(fx);
    deleteCategory(partition);
}

TEST(AnimMarkerEvent, FrameRecordWithOneFXMarkerIs32Bytes)
{
    AnimTrackFrameEvents frame;
    frame.m_frame = 12.f;
    AnimMarkerEvent* fx = AnimMarkerEvent::createEvent(AnimEvt_FX);
    fx->m_Name = StringID(0x11223344u);
    fx->m_PosLocal = Vec2d(1.f, -1.f);
    fx->m_boneParent = 2;
    frame.m_frameEvents.push_back(fx);
    ArchiveMemory out(false);
    ASSERT_TRUE(frame.serialize(out));
    // Big-endian: frame 12 as 0x41400000, one event, type code 1, the name, then 1 and -1 as
    // 0x3F800000 and 0xBF800000, bone 2 and the default action 1. That is 12 bytes ahead of the
    // 20-byte body.
    const u8 expected[] = {0x41, 0x40, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0x11, 0x22, 0x33, 0x44,
                           0x3F, 0x80, 0, 0, 0xBF, 0x80, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1};
    ASSERT_EQ(out.getSize(), 32u);
    EXPECT_EQ(std::memcmp(out.getData(), expected, 32), 0);
    deleteCategory(fx);
}

class AnimTrackEventsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no query sees an unread track.
    void SetUp() override { ASSERT_TRUE(QANTest::readAnim(QANTest::cookAnim(QANTest::twoBoneSource()), m_track)); }

    std::vector<u32> codes(f32 from, f32 to, int all) const
    {
        SafeArray<const AnimMarkerEvent*> found;
        const u32 count = m_track.GetEvents(from, to, found, all);
        EXPECT_EQ(count, found.size());
        std::vector<u32> result;
        for (u32 i = 0; i < found.size(); ++i)
            result.push_back(u32(found[i]->getEvtType()));
        return result;
    }

    // Declared ahead of the track, so it is built first and destroyed last, and a manager exists
    // for the track's whole life.
    QANTools::ScopedAnimManager m_manager;
    AnimTrack m_track;
};

// Markers at frame 10 (fx, animation) and 20 (gameplay, partition).
TEST_F(AnimTrackEventsTest, IntervalsAreHalfOpenAndAnimationMarkersOnRequest)
{
    struct Row
    {
        f32 from, to;
        int all;
        std::vector<u32> expected;
    };
    // From 10 to 20 the markers at 10 count and those at 20 do not; from 10.5 to 20.5 it is the
    // reverse. Without the flag just the animation marker, code 2, is left out, so 0 to 100 gives
    // 1, 3, 5.
    const Row rows[] = {
            {10.f, 20.f, 0, {1}},       {10.f, 20.f, 1, {1, 2}},  {10.5f, 20.f, 1, {}},
            {10.5f, 20.5f, 1, {3, 5}},  {0.f, 100.f, 0, {1, 3, 5}}, {21.f, 30.f, 1, {}},
            {0.f, 9.f, 1, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(codes(row.from, row.to, row.all), row.expected) << row.from << ".." << row.to << " all " << row.all;
}

TEST_F(AnimTrackEventsTest, EventFrameByClassAndName)
{
    // Class and name must both match, and -1 stands for no such marker.
    EXPECT_EQ(m_track.GetEventFrame(AnimFXEvent::GetClassCRCStatic(), StringID("dust")), 10.f);
    EXPECT_EQ(m_track.GetEventFrame(AnimPartitionEvent::GetClassCRCStatic(), StringID("half")), 20.f);
    EXPECT_EQ(m_track.GetEventFrame(AnimGameplayEvent::GetClassCRCStatic(), StringID("dust")), -1.f)
            << "the name is held by another class";
    EXPECT_EQ(m_track.GetEventFrame(AnimFXEvent::GetClassCRCStatic(), StringID("none")), -1.f);
}

// What a sender fills in goes into its copy; the track's marker is shared by
// every actor playing the track and stays as loaded.
TEST_F(AnimTrackEventsTest, SendersWorkOnCopies)
{
    SafeArray<const AnimMarkerEvent*> found;
    ASSERT_EQ(m_track.GetEvents(20.f, 21.f, found, 1), 2u);
    // The clone carries the loaded 0.5, not the -1 that a newly created partition marker starts
    // with, and belongs to the test, which deletes it.
    AnimMarkerEvent* copy = found[1]->clone();
    ASSERT_EQ(copy->getEvtType(), AnimEvt_Partition);
    EXPECT_EQ(static_cast<AnimPartitionEvent*>(copy)->m_percent, 0.5f);
    copy->m_Pos = Vec2d(5.f, 6.f);
    copy->m_animFriendly = StringID("wave");
    EXPECT_EQ(found[1]->m_Pos.m_x, 0.f);
    EXPECT_EQ(found[1]->m_animFriendly, StringID());
    deleteCategory(copy);
}

} // namespace
