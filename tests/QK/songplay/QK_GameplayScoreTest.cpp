/*
 * Builds the gameplay score for several placements of a song on its track and checks where the
 * bricks land. Each case sets the track's start and end beats, has buildScore make a block in the
 * fixture's conductor, and reads that block back through placed() as names and beats. The same
 * block is then looked up directly for the end event and the timeline types. It is removed before
 * the next case, because its last brick points to a broadcaster that lives for one pass of the
 * loop.
 */
#include "engine/musicband/MusicbandTestSupport.h"

#include "QK/gameplay/Conductor/Common/QK_EventLauncherBrick.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_Gameplay_Prepare_Base.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineBrick.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/Brick.h"
#include "engine/sound/musictrack/MusicTrackData.h"

using namespace QAN;

namespace
{

struct Placed
{
    std::string name;
    s32 absoluteStart, localStart, duration;
};

class GameplayScore : public QANTest::ConductorFixture
{
protected:
    std::vector<Placed> placed(u32 blockId) const
    {
        // Stays empty when the block is not found, so a failed build shows up as a wrong brick
        // count.
        std::vector<Placed> out;
        const Block* block = m_conductor.getScore(MusicScoreType_Gameplay)->findBlockById(blockId);
        if (!block)
            return out;
        for (const Brick* brick : block->getBricks())
        {
            const BrickDescriptor& d = brick->getDescriptor();
            out.push_back({brick->getImplementation()->getBrickName().cStr(), d.m_absoluteStartBeat, d.m_localStartBeat,
                           d.m_duration});
        }
        return out;
    }
    MusicTrackData m_track;
};

} // namespace

TEST_F(GameplayScore, TenBricksInOrderFromTheSongStartBeatWithTheEndEventBeforeTheEnd)
{
    struct Case
    {
        // The last two columns follow from the first three: length is trackEnd - trackStart -
        // songStart and localStart is trackStart + songStart. For 0, 64 and 4 that gives 60 and 4;
        // for 2, 66 and 0 it gives 64 and 2.
        s32 trackStart, trackEnd, songStart, picto, lyric;
        s32 length, localStart;
    };
    const Case cases[] = {
        {0, 64, 0, 0, 0, 64, 0},     // offsets 0: everything on the audio's timing
        {0, 64, 4, 0, 0, 60, 4},     // s = 4: shorter by 4, media 4 beats in
        {2, 66, 0, 2, 8, 64, 2},     // picto offset 2 starts at -2, lyrics at -8
        {0, 16, 16, 0, 0, 0, 16},    // duration equal to s: bricks of 0, end event at -1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "song start " << c.songStart << " picto " << c.picto);
        m_track.m_structure.m_startBeat = c.trackStart;
        m_track.m_structure.m_endBeat = c.trackEnd;
        EventBroadcaster listeners(String8("modules"));
        const u32 block = QK_GSS_Gameplay_Prepare_Base::buildScore(ObjectRef(7), m_track, c.songStart, c.picto,
                                                                   c.lyric, &listeners);
        const std::vector<Placed> bricks = placed(block);
        const std::vector<std::string> names = {"MusicTrack", "Vexo", "Legacy", "Tape", "QK_Timeline", "QK_Timeline",
                                                "QK_Timeline", "QK_Timeline", "QK_Timeline", "QK_EventLauncher"};
        // Fatal, because the loops below index bricks up to 9.
        ASSERT_EQ(bricks.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(bricks[i].name, names[i]) << i;
        for (size_t i = 0; i < 9; ++i)
        {
            // Bricks 0 to 4 start at 0, 5 and 6 (pictos, gold moves) earlier by the picto offset,
            // 7 and 8 (lyrics, karaoke) earlier by the lyric offset. With offsets 2 and 8 the
            // starts are 0, -2 and -8.
            const s32 start = i < 5 ? 0 : i < 7 ? -c.picto : -c.lyric;
            EXPECT_EQ(bricks[i].absoluteStart, start) << i;
            EXPECT_EQ(bricks[i].localStart, c.localStart) << i;
            EXPECT_EQ(bricks[i].duration, c.length) << i;
        }
        // One beat before the end: 59 for a length of 60, and -1 when the length is 0.
        EXPECT_EQ(bricks[9].absoluteStart, c.length - 1);
        EXPECT_EQ(bricks[9].localStart, 0);
        EXPECT_EQ(bricks[9].duration, 1);
        // The end launcher tells the module manager's listeners "TransitionEndMap".
        const Block* b = m_conductor.getScore(MusicScoreType_Gameplay)->findBlockById(block);
        EXPECT_TRUE(b->getDescriptor().m_autoRemove);
        // The cast is unchecked and relies on the order of names compared above, where the
        // launcher is the tenth brick.
        auto* launcher = static_cast<QK_EventLauncherBrick*>(b->getBricks()[9]->getImplementation());
        EXPECT_EQ(launcher->m_broadcaster, &listeners);
        auto* end = DynamicCast<QK_UIEventBase>(launcher->getEvent(OnStart));
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->m_Tag, StringID("TransitionEndMap"));
        // The launcher speaks once, when it starts; its stop carries no event.
        EXPECT_EQ(launcher->getEvent(OnStop), nullptr);
        // The timeline items, in order: moves, pictos, gold moves, lyrics, karaoke.
        const TimelineItemType types[] = {TimelineItemType_Move, TimelineItemType_Picto, TimelineItemType_EventGoldmove,
                                          TimelineItemType_Lyric, TimelineItemType_EventKaraoke};
        // The timeline bricks share one name, so their type is what tells them apart; they follow
        // the four others, hence 4 + i.
        for (u32 i = 0; i < 5; ++i)
            EXPECT_EQ(static_cast<QK_TimelineBrick*>(b->getBricks()[4 + i]->getImplementation())->getType(), types[i]) << i;
        // Removal and update both come before listeners goes out of scope, while the address held
        // by the launcher is still valid.
        m_conductor.removeBlock(MusicScoreType_Gameplay, block);
        m_conductor.update();
    }
}
