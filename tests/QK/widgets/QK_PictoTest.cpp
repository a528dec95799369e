// Pictograms on the beat: the pictogram lane (the HUD group that starts each
// clip's pictogram and places itself by coach layout) and the pictogram
// element that slides from the lane's start bound to its stop bound on the
// gameplay music's time, then grows, fades and parks. Bare actors, the game
// manager, the timeline manager, and a music-track manager whose gameplay
// track plays at 120 beats per minute from a time the test sets.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/Timeline/PictoClip.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/components/picto/QK_PictoComponent.h"
#include "QK/gameplay/components/picto/QK_PictoTimeline.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/picking/Pickable.h"
#include "engine/scene/WorldUpdate.h"

#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The gameplay track at 120 beats per minute: beat b is at b / 2 seconds.
class TimedTracks : public QANTest::FakeMusicTrackManager
{
public:
    f32 getCurrentAbsoluteTime(u32 track) const override { return track == MusicScoreType_Gameplay ? m_time : 0.0f; }
    f32 convertAboluteBeatToTime(u32, f32 beat) const override { return beat * 0.5f; }
    f32 m_time = 0.0f;
};

class PictoTest : public testing::Test
{
protected:
    PictoTest()
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
        m_tracks = new (MemoryId::mId_AudioEngine) TimedTracks();
        m_sound.adoptMusicTrackManager(m_tracks);
        QK_TimelineManager::create();

        m_groupActor.registerInIdServer();
        m_groupActor.setWorldUpdateElement(&m_groupElement);
        m_groupActor.setLocalInitialPos(Vec3d(100.0f, 50.0f, 0.0f));
        m_groupActor.setPos(Vec3d(100.0f, 50.0f, 0.0f));
        m_groupActor.setScale(Vec2d(2.0f, 3.0f));
        m_lane = new (MemoryId::mId_Gameplay) QK_PictoTimeline();
        m_lane->setActor(&m_groupActor);
        m_groupActor.AddComponent(m_lane, 0);
        m_lane->m_relativeStartingPosition[0] = Vec3d(400.0f, -100.0f, 0.0f);
        m_lane->m_pictoScale = Vec2d(10.0f, 20.0f);
        m_lane->onActorLoaded(HotReloadType(0));
        m_groupElement.m_viewMask = 1;
    }
    ~PictoTest() override
    {
        m_groupActor.ClearComponents(1, 0);
        for (auto& picto : m_pictos)
            picto->actor.ClearComponents(1, 0);
        QK_TimelineManager::destroy();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }

    // A pictogram actor of a clip starting at `start` beats, with or
    // without its behaviour and picture.
    struct Picto
    {
        Actor actor;
        WorldUpdateElement element;
        PictoClip clip;
        QK_PictoComponent* component = nullptr;
        TextureGraphicComponent* picture = nullptr;
    };
    Picto& picto(f32 start, bool withComponent = true, bool withPicture = true)
    {
        auto& p = *m_pictos.emplace_back(std::make_unique<Picto>());
        p.actor.registerInIdServer();
        p.actor.setWorldUpdateElement(&p.element);
        p.actor.setScale(Vec2d(1.0f, 1.0f));
        if (withComponent)
        {
            p.component = new (MemoryId::mId_Gameplay) QK_PictoComponent();
            p.component->setActor(&p.actor);
            p.actor.AddComponent(p.component, 0);
            p.component->onActorLoaded(HotReloadType(0));
        }
        if (withPicture)
        {
            p.picture = new (MemoryId::mId_Gameplay) TextureGraphicComponent();
            p.picture->setActor(&p.actor);
            p.actor.AddComponent(p.picture, 0);
        }
        p.clip.setStartPosition(start);
        p.clip.attachActor(&p.actor);
        return p;
    }
    // The timeline's picto event of a brick started at absolute beat
    // `absolute`, local beat `local`.
    void send(Picto& p, s32 absolute, s32 local)
    {
        QK_EventPictoClip event;
        event.m_pictoClip = &p.clip;
        event.m_absoluteBeat = absolute;
        event.m_localBeat = local;
        QK_TimelineManager::get()->castEvent(&event, nullptr);
    }
    void at(f32 time)
    {
        m_tracks->m_time = time;
        m_lane->Update(1.0f / 60.0f);
        for (auto& p : m_pictos)
            if (p->component)
                p->component->Update(1.0f / 60.0f);
    }
    Vec3d start() const { return m_lane->getStartBound(); }
    Vec3d stop() const { return m_lane->getStopBound(); }

    s32 m_previousIndex = -1;
    std::unique_ptr<IdServer> m_ids;
    SoundManager m_sound;
    TimedTracks* m_tracks = nullptr;
    QK_GameManager m_game;
    Actor m_groupActor;
    WorldUpdateElement m_groupElement;
    QK_PictoTimeline* m_lane = nullptr;
    std::vector<std::unique_ptr<Picto>> m_pictos;
};

void expectNear(const Vec3d& got, const Vec3d& want, const std::string& what)
{
    EXPECT_NEAR(got.m_x, want.m_x, 1e-3f) << what;
    EXPECT_NEAR(got.m_y, want.m_y, 1e-3f) << what;
}

Vec3d lerp(const Vec3d& a, const Vec3d& b, f32 t)
{
    return a + (b - a) * t;
}

TEST_F(PictoTest, BoundsFollowTheLaneAndItsFirstLayoutWithoutASong)
{
    at(0.0f);
    // No song: the lane stays at its initial position, layout 0 gives the start.
    expectNear(stop(), Vec3d(100.0f, 50.0f, 0.0f), "stop");
    const f32 k = Pickable::referenceToCurrentResolutionFactor();
    expectNear(start(), Vec3d(100.0f + 400.0f * k, 50.0f - 100.0f * k, 0.0f), "start");
    // A lane moved by its owner takes its pictograms' bounds along.
    m_groupActor.setPos(Vec3d(0.0f, 0.0f, 0.0f));
    expectNear(stop(), Vec3d(0.0f, 0.0f, 0.0f), "moved stop");
    expectNear(start(), Vec3d(400.0f * k, -100.0f * k, 0.0f), "moved start");
}

TEST_F(PictoTest, LayoutByCoachCountClampedAndFiveCoachesOnTheSixCoachLayout)
{
    const struct
    {
        int coaches;
        u32 layout;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 5}, {6, 5}, {0, 0}, {-3, 0}, {7, 5}, {1000, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(QK_PictoTimeline::layoutFor(c.coaches), c.layout) << c.coaches << " coaches";
    EXPECT_EQ(QK_PictoTimeline::currentLayout(), 0u) << "no song descriptor";
}

// One pictogram of a clip at beat 4 (arrival at beat 12, 6 s, after the
// picto offset), started at the time the row says, then updated at the
// listed times: where it is (a fraction of the course, or parked), its alpha
// and its scale factor.
TEST_F(PictoTest, ItSlidesOnTheMusicsTimeArrivesOnTheBeatAnimatesAndParks)
{
    constexpr f32 PARKED = -1.0f;
    struct Step
    {
        f32 time;
        f32 place; // fraction of the course, or PARKED
        f32 alpha;
        f32 scale; // times the scale at the start
    };
    const struct
    {
        const char* name;
        f32 startedAt;
        bool withTimeline;
        std::vector<Step> steps;
    } cases[] = {
            {"started 4 s before",
             2.0f,
             true,
             {{2.0f, 0.0f, 1.0f, 1.0f},
              {4.0f, 0.5f, 1.0f, 1.0f},
              {5.9f, 0.975f, 1.0f, 1.0f},
              // arrival: it stays where the last moving frame put it
              {6.0f, 0.975f, 1.0f, 1.0f},
              {6.15f, 0.975f, 0.5f, 1.125f},
              {6.3f, PARKED, 0.5f, 1.0f},
              {7.0f, PARKED, 0.5f, 1.0f}}},
            {"started 2 s before: the start bound first, then past half-way",
             4.0f,
             true,
             {{4.0f, 0.0f, 1.0f, 1.0f}, {4.0f + 1.0f / 60.0f, 0.5f + 1.0f / 240.0f, 1.0f, 1.0f}}},
            {"started early: beyond the start bound until its time",
             0.0f,
             true,
             {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, -0.25f, 1.0f, 1.0f}, {2.0f, 0.0f, 1.0f, 1.0f}}},
            {"without a timeline it never moves but still animates and parks",
             2.0f,
             false,
             {{3.0f, PARKED, 1.0f, 1.0f}, {6.15f, PARKED, 0.5f, 1.125f}, {6.3f, PARKED, 0.5f, 1.0f}}},
            {"started late it never shows",
             6.1f,
             true,
             {{6.1f, PARKED, 2.0f / 3.0f, 1.0f + 0.25f / 3.0f}, {6.45f, PARKED, 2.0f / 3.0f, 1.0f}}},
            {"started over 0.3 s late it parks at once", 7.0f, true, {{7.0f, PARKED, 1.0f, 1.0f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Picto& p = picto(4.0f);
        p.actor.setScale(Vec2d(3.0f, 5.0f));
        at(c.startedAt);
        p.component->StartPicto(c.withTimeline ? m_lane : nullptr, 4.0f);
        EXPECT_FLOAT_EQ(p.component->getArrivalTime(), 6.0f);
        for (const Step& s : c.steps)
        {
            at(s.time);
            const std::string when = "at " + std::to_string(s.time);
            if (s.place == PARKED)
                expectNear(p.actor.getPos(), QK_PictoComponent::s_defaultPos, when);
            else
                expectNear(p.actor.getPos(), lerp(start(), stop(), s.place), when);
            EXPECT_NEAR(p.picture->m_alpha, s.alpha, 1e-4f) << when;
            EXPECT_NEAR(p.actor.getScale().m_x, 3.0f * s.scale, 1e-4f) << when;
            EXPECT_NEAR(p.actor.getScale().m_y, 5.0f * s.scale, 1e-4f) << when;
        }
        EXPECT_EQ(p.component->isStarted(), c.steps.back().time < 6.3f) << "idle once its animation is over";
        p.actor.ClearComponents(1, 0);
        m_pictos.pop_back();
    }
}

TEST_F(PictoTest, WithoutAPictureTheScaleStillAnimatesAndNothingElseIsTouched)
{
    Picto& p = picto(4.0f, true, false);
    at(2.0f);
    p.component->StartPicto(m_lane, 4.0f);
    at(2.0f);
    expectNear(p.actor.getPos(), start(), "enters at the start bound, no height offset");
    at(6.15f);
    EXPECT_NEAR(p.actor.getScale().m_x, 1.125f, 1e-4f);
    at(6.3f);
    EXPECT_NEAR(p.actor.getScale().m_x, 1.0f, 1e-4f);
    expectNear(p.actor.getPos(), QK_PictoComponent::s_defaultPos, "parked");
}

TEST_F(PictoTest, TheLaneStartsEachClipsPictogramWithItsScaleMaskAndBeat)
{
    Picto& first = picto(20.0f);
    Picto& second = picto(24.0f);
    // A brick started at absolute beat 30 from its local beat 16: clip beats
    // 20 and 24 are absolute beats 34 and 38, arriving (after the offset of
    // 8) at 42 and 46, 21 s and 23 s.
    at(17.0f);
    send(first, 30, 16);
    send(second, 30, 16);
    ASSERT_EQ(m_lane->getPictoList().size(), 2u) << "two events in a frame start two";
    EXPECT_FLOAT_EQ(first.component->getArrivalTime(), 21.0f);
    EXPECT_FLOAT_EQ(second.component->getArrivalTime(), 23.0f);
    EXPECT_FLOAT_EQ(first.actor.getScale().m_x, 20.0f);
    EXPECT_FLOAT_EQ(first.actor.getScale().m_y, 60.0f);
    EXPECT_EQ(first.element.m_viewMask, 1u);
    // A later change of the lane's mask does not reach started pictograms.
    m_groupElement.m_viewMask = 2;
    EXPECT_EQ(second.element.m_viewMask, 1u);
    Picto& third = picto(28.0f);
    send(third, 30, 16);
    EXPECT_EQ(third.element.m_viewMask, 2u);
    // Leaving the screen forgets them, without touching them.
    m_lane->onBecomeInactive();
    EXPECT_TRUE(m_lane->getPictoList().empty());
    EXPECT_TRUE(first.component->isStarted());
}

TEST_F(PictoTest, AnEventWithoutActorOrBehaviourChangesNothing)
{
    Picto& bare = picto(4.0f, false, true);
    send(bare, 0, 0);
    PictoClip unspawned;
    QK_EventPictoClip event;
    event.m_pictoClip = &unspawned;
    QK_TimelineManager::get()->castEvent(&event, nullptr);
    QK_EventPictoClip empty;
    QK_TimelineManager::get()->castEvent(&empty, nullptr);
    EXPECT_TRUE(m_lane->getPictoList().empty());
    EXPECT_EQ(bare.actor.getScale(), Vec2d(1.0f, 1.0f)) << "scale untouched";
    // Once destroyed the lane hears nothing more.
    Picto& p = picto(4.0f);
    m_lane->onStartDestroy();
    send(p, 0, 0);
    EXPECT_TRUE(m_lane->getPictoList().empty());
}

TEST_F(PictoTest, ThePictoOptionHidesThemWhenTheyBecomeActive)
{
    Picto& p = picto(4.0f);
    EXPECT_EQ(p.element.m_viewMask, 1u) << "loaded into the main view";
    m_game.setOptions(0, 1, 1, 1);
    p.component->onBecomeActive();
    EXPECT_EQ(p.element.m_viewMask, 0u);
    m_game.setOptions(1, 1, 1, 1);
    p.component->onBecomeActive();
    EXPECT_EQ(p.element.m_viewMask, 1u);
}

// The lane's own cooked part after the HUD group's: five start offsets and
// five shifts (no five-coach layout), the offset and the scale; a short or
// non-finite one is refused and leaves nothing placed.
std::vector<u8> writeLane(QK_PictoTimeline& lane)
{
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    lane.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    EXPECT_FALSE(writer.hasError());
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

bool readLane(QK_PictoTimeline& lane, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    lane.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    return !reader.hasError();
}

TEST(PictoTimelineData, CookedFormRoundTripsAndRefusesShortOrNonFiniteData)
{
    QK_PictoTimeline lane;
    for (u32 i = 0; i < QK_PictoTimeline::LAYOUT_COUNT; ++i)
    {
        lane.m_relativeStartingPosition[i] = Vec3d(f32(i), 1.0f, 2.0f);
        lane.m_shiftingPosition[i] = Vec3d(3.0f, f32(i), 4.0f);
    }
    lane.m_pictoTrackOffset = 6;
    lane.m_pictoScale = Vec2d(7.0f, 8.0f);
    const std::vector<u8> bytes = writeLane(lane);
    QK_PictoTimeline empty;
    const std::vector<u8> emptyBytes = writeLane(empty);
    // A fixed size: 10 vectors of 12 bytes, an int and a Vec2d after the group's part.
    EXPECT_EQ(bytes.size(), emptyBytes.size());
    EXPECT_GE(bytes.size(), 10u * 12u + 4u + 8u);

    QK_PictoTimeline back;
    ASSERT_TRUE(readLane(back, bytes));
    for (u32 i = 0; i < QK_PictoTimeline::LAYOUT_COUNT; ++i)
    {
        // The five-coach layout is not in the data and keeps its default.
        const bool cooked = i != QK_PictoTimeline::UNCOOKED_LAYOUT;
        EXPECT_EQ(back.m_relativeStartingPosition[i], cooked ? lane.m_relativeStartingPosition[i] : Vec3d(0, 0, 0)) << i;
        EXPECT_EQ(back.m_shiftingPosition[i], cooked ? lane.m_shiftingPosition[i] : Vec3d(0, 0, 0)) << i;
    }
    EXPECT_EQ(back.m_pictoTrackOffset, 6);
    EXPECT_EQ(back.m_pictoScale, Vec2d(7.0f, 8.0f));

    LogSilencer quiet;
    for (size_t cut : {size_t(1), size_t(4), size_t(12), bytes.size() - 1})
    {
        QK_PictoTimeline shortLane;
        EXPECT_FALSE(readLane(shortLane, std::vector<u8>(bytes.begin(), bytes.end() - long(cut)))) << cut;
    }
    QK_PictoTimeline nan;
    nan.m_relativeStartingPosition[2].m_y = std::numeric_limits<f32>::quiet_NaN();
    QK_PictoTimeline refused;
    EXPECT_FALSE(readLane(refused, writeLane(nan)));
    EXPECT_EQ(refused.m_relativeStartingPosition[2], Vec3d(0, 0, 0));
    QK_PictoTimeline inf;
    inf.m_pictoScale.m_x = std::numeric_limits<f32>::infinity();
    EXPECT_FALSE(readLane(refused, writeLane(inf)));
    EXPECT_EQ(refused.m_pictoScale, Vec2d(0, 0));
}

} // namespace
