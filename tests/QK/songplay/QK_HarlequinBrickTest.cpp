// The harlequin brick on a conductor whose gameplay score the test plays,
// its announcements heard through the module manager, and its events.
#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/musicband/MusicbandTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// What a listener heard: the event's class and the brick it names.
class HeardAnnouncements : public IEventListener
{
public:
    // Every event is recorded, even one of a class not tested for here: it goes in as "?" with a
    // null brick, so an unexpected announcement makes the comparison of m_heard fail instead of
    // passing unnoticed.
    void onEvent(Event* event) override
    {
        const QK_HarlequinBrick* brick = nullptr;
        std::string kind = "?";
        if (auto* e = DynamicCast<QK_GameModuleEvent_Harlequin_SceneBatchRequest>(event))
            kind = "request", brick = e->m_harlequinBrick;
        else if (auto* e = DynamicCast<QK_GameModuleEvent_Harlequin_BrickReady>(event))
            kind = "ready", brick = e->m_harlequinBrick;
        else if (auto* e = DynamicCast<QK_GameModuleEvent_Harlequin_AddVideoBrick>(event))
            kind = "video", brick = e->m_harlequinBrick;
        else if (auto* e = DynamicCast<QK_GameModuleEvent_Harlequin_BrickEnd>(event))
            kind = "end", brick = e->m_harlequinBrick;
        // Both lists grow together, so m_bricks[i] is the brick named by the event whose kind is
        // m_heard[i].
        m_heard.push_back(kind);
        m_bricks.push_back(brick);
    }
    String8 getListenerName() const override { return String8("HeardAnnouncements"); }
    std::vector<std::string> m_heard;
    std::vector<const QK_HarlequinBrick*> m_bricks;
};

// A module manager whose broadcaster carries the announcements to one
// listener of every module event; the song "Alpha"'s block with its four
// scene paths.
class HarlequinBrick : public QANTest::ConductorFixture
{
protected:
    HarlequinBrick()
    {
        // The manager must exist before the listener can be registered on it. Registering for the
        // base event's class is what brings in all four announcements, since each of them answers
        // to that class as well as to its own.
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_GameModuleEvent::GetClassCRCStatic(), &m_listener);
        m_block.m_songName = "Alpha";
        m_block.m_trkPath = Path("alpha/alpha_trk.isc");
        m_block.m_tmlPath = Path("alpha/alpha_tml.isc");
        m_block.m_coachVideoPath = Path("alpha/alpha_coach.isc");
        m_block.m_miniCoachVideoPath = Path("alpha/alpha_mini.isc");
    }
    ~HarlequinBrick() override
    {
        // The manager was given the address of a member, so the listener is taken off while both
        // still exist. The member itself is destroyed only after this body has run.
        QK_GameModulesManager::getptr()->unregisterListener(&m_listener);
        QK_GameModulesManager::destroy();
    }
    // Reads back what a batch was asked to spawn, in the order of its spawn list. The paths come
    // out as strings, so a failed comparison prints readable names.
    static std::vector<std::string> spawned(const QK_ScenesBatch& batch)
    {
        std::vector<std::string> out;
        for (const SpawnActorInfo& info : batch.m_spawnActorInfo)
            out.push_back(info.m_scenePath.toString8().cStr());
        return out;
    }
    // The gameplay score plays, at the given absolute beat.
    void play(f32 beat)
    {
        // The steps build on one another: the score gets a clock, its track is marked as playing,
        // the beat is set, and only then is the conductor resumed and updated once. The ASSERT at
        // the end leaves this helper alone; the calling test would run on after a failure.
        addClock(MusicScoreType_Gameplay, 0, 0);
        m_tracks->m_playing[MusicScoreType_Gameplay] = true;
        setBeat(MusicScoreType_Gameplay, beat);
        m_conductor.resume(MusicScoreType_Gameplay);
        m_conductor.update();
        ASSERT_TRUE(m_conductor.isPlaying(MusicScoreType_Gameplay));
    }

    HeardAnnouncements m_listener;
    QK_BlockDescriptor m_block;
};

TEST_F(HarlequinBrick, AGivenBatchLoadsTheBlocksScenesOnlyWhenItIsNotLoadingYet)
{
    // Beat 12 is what m_startLoad must become in the cases below that give a batch, which shows
    // that the brick takes its load start from the playing score.
    play(12.0f);
    struct Case
    {
        const char* name;
        QK_HarlequinBrickType type;
        bool withBatch;
        ESceneBatchStatus status;
        std::vector<std::string> scenes;
        s32 startLoad;
    };
    const std::vector<std::string> full = {"alpha/alpha_trk.isc", "alpha/alpha_tml.isc", "alpha/alpha_coach.isc"};
    // A batch that is loading or loaded gets no scenes, yet its case still expects 12 as the load
    // start: the beat is noted for any batch given, whatever its status. Only the null batch
    // leaves the 7 set beforehand. The preview asks for the mini coach scene alone, while main and
    // candidate blocks ask for the other three.
    const Case cases[] = {
        {"null batch", Block_Main, false, EGSLoadingStatus_None, {}, 7},
        {"main block", Block_Main, true, EGSLoadingStatus_None, full, 12},
        {"candidate block", Block_Candidate, true, EGSLoadingStatus_None, full, 12},
        {"preview", Block_Preview, true, EGSLoadingStatus_None, {"alpha/alpha_mini.isc"}, 12},
        {"already loading", Block_Main, true, EGSLoadingStatus_Loading, {}, 12},
        {"already loaded", Block_Preview, true, EGSLoadingStatus_Loaded, {}, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new batch for each case, so the spawn list starts empty and holds nothing from the
        // case before.
        QK_ScenesBatch_Gameplay batch(View::MASKID_ALL, 1);
        batch.m_status = c.status;
        QK_HarlequinBrick brick;
        brick.m_blockDescriptor = &m_block;
        brick.m_brickType = c.type;
        // Any value other than 12 would do here: it tells "left alone" from "set to the current
        // beat".
        brick.m_startLoad = 7;
        // The brick already holds the batch, so the null case proves that giving null really
        // clears the pointer rather than finding it empty.
        brick.m_scenesBatch = &batch;
        brick.setScenesBatch(c.withBatch ? &batch : nullptr);
        EXPECT_EQ(brick.m_scenesBatch, c.withBatch ? &batch : nullptr);
        EXPECT_EQ(spawned(batch), c.scenes);
        EXPECT_EQ(brick.m_startLoad, c.startLoad);
    }
    EXPECT_TRUE(m_listener.m_heard.empty()) << "giving a batch announces nothing";
}

TEST_F(HarlequinBrick, AnnouncesItsRequestReadinessCoachAndEndEachOnceAndInOrder)
{
    QK_ScenesBatch_Gameplay batch(View::MASKID_ALL, 1);
    BrickDescriptor descriptor;
    descriptor.m_absoluteStartBeat = 40;

    // Prepared with a batch: no request. Without one: one request.
    QK_HarlequinBrick given;
    // The batch is in place before prepareBrick runs, which is the condition that keeps the
    // request back. This brick announces nothing in the whole test, so what the listener holds
    // later comes from the second brick.
    given.m_scenesBatch = &batch;
    given.prepareBrick(descriptor, MusicScoreType_Gameplay, nullptr);
    EXPECT_TRUE(m_listener.m_heard.empty());
    EXPECT_EQ(given.m_absoluteStartBeat, 40);
    QK_HarlequinBrick brick;
    brick.m_blockDescriptor = &m_block;
    brick.prepareBrick(descriptor, MusicScoreType_Gameplay, nullptr);
    EXPECT_EQ(m_listener.m_heard, (std::vector<std::string>{"request"}));

    // The batch is loaded, but the score is not playing: nothing.
    batch.m_status = EGSLoadingStatus_Loaded;
    brick.m_scenesBatch = &batch;
    // A loaded batch is not enough by itself: the brick also needs the gameplay score to be
    // playing before it turns ready.
    brick.updateBrick(0.0f);
    EXPECT_EQ(brick.m_ready, 0);

    // Playing: ready on the first frame, the coach on the first frame more
    // than two beats later, never both in one frame; the end when stopped.
    play(40.0f);
    // Pairs the beat of a frame with the index in m_heard of what was announced in it.
    std::vector<std::pair<f32, size_t>> heardAt;
    // Eight frames, from 0.5 to 4.0. Halves are exact in a float, so the strict comparison can be
    // tested at its limit: ready comes at 0.5, at 2.5 the distance is 2.0 and not yet more than
    // two, and at 3.0 it is 2.5, so the coach is announced.
    for (f32 beat = 0.5f; beat <= 4.0f; beat += 0.5f)
    {
        const size_t before = m_listener.m_heard.size();
        brick.updateBrick(beat);
        // Compared frame by frame, because the final list alone would not show whether two
        // announcements had fallen into the same frame.
        EXPECT_LE(m_listener.m_heard.size(), before + 1) << "beat " << beat;
        if (m_listener.m_heard.size() > before)
            heardAt.emplace_back(beat, m_listener.m_heard.size() - 1);
    }
    brick.stopBrick();
    EXPECT_EQ(m_listener.m_heard, (std::vector<std::string>{"request", "ready", "video", "end"}));
    // An ASSERT, as the next checks index both elements.
    ASSERT_EQ(heardAt.size(), 2u);
    EXPECT_EQ(heardAt[0].first, 0.5f);
    // The beat kept is the argument of updateBrick, not the conductor's beat, which was set to 40.
    EXPECT_EQ(brick.m_beatReady, 0.5f);
    EXPECT_EQ(heardAt[1].first, 3.0f) << "2.5 is exactly two beats on: not yet";
    EXPECT_EQ(brick.m_ready, 1);
    EXPECT_EQ(brick.m_videoSent, 1);
    for (const QK_HarlequinBrick* named : m_listener.m_bricks)
        EXPECT_EQ(named, &brick);
}

TEST_F(HarlequinBrick, InfosNameTheSongAndResetKeepsOnlyTheLastLoad)
{
    QK_HarlequinBrick brick;
    EXPECT_EQ(brick.m_brickType, Block_Unused);
    EXPECT_EQ(brick.getBrickName(), String8("QK_Harlequin"));
    // Answers true on a brick that was given neither block nor batch, so it cannot be used to
    // learn whether the scenes are loaded; m_ready tells that.
    EXPECT_TRUE(brick.isBrickReady());
    struct Case
    {
        const QK_BlockDescriptor* block;
        QK_HarlequinBrickType type;
        const char* infos;
    };
    // Without a block the name falls back to "NoName", even for a preview. With one it is the
    // song's name, and of the types tried only the preview adds a suffix.
    for (const Case& c : {Case{nullptr, Block_Preview, "NoName"}, Case{&m_block, Block_Preview, "Alpha [preview]"},
                          Case{&m_block, Block_Main, "Alpha"}, Case{&m_block, Block_Next, "Alpha"}})
    {
        brick.m_blockDescriptor = c.block;
        brick.m_brickType = c.type;
        EXPECT_EQ(brick.getBrickInfos(), String8(c.infos));
    }

    QK_ScenesBatch_Gameplay batch(View::MASKID_ALL, 1);
    // Each field gets a value other than its reset value, so that a field reset() forgets would
    // show up below.
    brick.m_brickSlot = 3;
    brick.m_absoluteStartBeat = 40;
    brick.m_ready = 1;
    brick.m_videoSent = 1;
    brick.m_beatReady = 2.5f;
    brick.m_scenesBatch = &batch;
    brick.m_startLoad = 36;
    brick.reset();
    EXPECT_EQ(std::vector<s32>({s32(brick.m_brickSlot), brick.m_absoluteStartBeat, brick.m_ready, brick.m_videoSent}),
              std::vector<s32>({0, 0, 0, 0}));
    EXPECT_EQ(brick.m_beatReady, 0.0f);
    EXPECT_EQ(brick.m_scenesBatch, nullptr);
    EXPECT_EQ(brick.m_blockDescriptor, nullptr);
    EXPECT_EQ(brick.m_brickType, Block_Unused);
    // The one field set above that survives: reset() leaves the load start as it was.
    EXPECT_EQ(brick.m_startLoad, 36);
}

// Each event is a module event that only a listener of its own class or of
// the module events hears, and is written as the base event alone.
TEST_F(HarlequinBrick, EventsReachTheirOwnAndTheModuleEventsListenersAndSerialiseAsTheBase)
{
    // Registered for a single event class, next to the fixture's listener for the base class. Of
    // the four announcements sent, this one must hear just its own.
    HeardAnnouncements readyOnly;
    QK_GameModulesManager::getptr()->registerEvent(QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
                                                   &readyOnly);
    QK_HarlequinBrick brick;
    // The send methods are called directly, on a brick with no batch and no playing score: the
    // conditions for announcing are not checked in them but by the callers.
    brick.sendSceneBatchRequest();
    brick.sendEventReady();
    brick.sendEventVideoBrick();
    brick.sendEventFinish();
    // The listener lives on the stack of this test, so it has to be taken off the manager before
    // it goes out of scope.
    QK_GameModulesManager::getptr()->unregisterListener(&readyOnly);
    EXPECT_EQ(m_listener.m_heard, (std::vector<std::string>{"request", "ready", "video", "end"}));
    EXPECT_EQ(readyOnly.m_heard, (std::vector<std::string>{"ready"}));

    QK_GameModuleEvent base;
    ArchiveMemory baseBytes;
    {
        CSerializerObjectBinary writer;
        writer.Init(&baseBytes, 0);
        base.Serialize(&writer, 0);
    }
    QK_GameModuleEvent_Harlequin_SceneBatchRequest request;
    QK_GameModuleEvent_Harlequin_BrickReady ready;
    QK_GameModuleEvent_Harlequin_AddVideoBrick video;
    QK_GameModuleEvent_Harlequin_BrickEnd end;
    // In the same order as the events array below, since both are read with one index. A class's
    // CRC is expected to be the id of its name, so renaming a class changes it.
    const char* const names[] = {"QK_GameModuleEvent_Harlequin_SceneBatchRequest",
                                 "QK_GameModuleEvent_Harlequin_BrickReady",
                                 "QK_GameModuleEvent_Harlequin_AddVideoBrick", "QK_GameModuleEvent_Harlequin_BrickEnd"};
    // The brick pointers are set before writing on purpose: if an event wrote its brick, its bytes
    // would differ from those of the plain base event.
    request.m_harlequinBrick = &brick;
    ready.m_harlequinBrick = &brick;
    video.m_harlequinBrick = &brick;
    end.m_harlequinBrick = &brick;
    QK_GameModuleEvent* events[] = {&request, &ready, &video, &end};
    for (u32 i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(events[i]->GetObjectClassCRC(), StringID(names[i]).getId());
        EXPECT_TRUE(events[i]->IsClassCRC(QK_GameModuleEvent::GetClassCRCStatic()));
        // Each event is checked against the three others, so none of them can be taken for another
        // by a cast or by a listener's class filter.
        for (u32 j = 0; j < 4; ++j)
        {
            if (j != i)
            {
                EXPECT_FALSE(events[i]->IsClassCRC(events[j]->GetObjectClassCRC())) << names[j];
            }
        }
        ArchiveMemory bytes;
        {
            CSerializerObjectBinary writer;
            writer.Init(&bytes, 0);
            events[i]->Serialize(&writer, 0);
        }
        // The sizes have to agree before memcmp, which reads the base's length from both buffers.
        ASSERT_EQ(bytes.getSize(), baseBytes.getSize());
        EXPECT_EQ(std::memcmp(bytes.getData(), baseBytes.getData(), baseBytes.getSize()), 0);
    }
    // Made anew (as the factory does), an event names no brick.
    EXPECT_EQ(QK_GameModuleEvent_Harlequin_BrickEnd().m_harlequinBrick, nullptr);
}

} // namespace
