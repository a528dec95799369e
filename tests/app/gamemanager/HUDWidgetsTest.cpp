// The song HUD's smaller widgets on the real managers: the race gauge's
// beacons, stars and layout; the sung phrase's rating and the volume meter;
// the pause icon and the beat pulse; the gold move's announcement and burst
// timed in seconds of music; and the picture-in-picture colour table.

#include "app/gamemanager/WidgetLabels.h"

#include "QK/gameplay/Events/QK_EventStarUpdate.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineEvents.h"
#include "QK/gameplay/Managers/Timeline/QK_TimelineManager.h"
#include "QK/gameplay/Managers/Timeline/TimelineBlock.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_PIPComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_PauseIcon.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Raceline.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Vumeter.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/MicAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/sound/musictrack/MusicTrackData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr f32 ABSENT = QK_UIWidgetGroupHUD_Raceline::ABSENT_X;

std::vector<f32> beats(const vector<f32>& list)
{
    return std::vector<f32>(list.begin(), list.end());
}

using QANTest::takeLabels;

// The game manager with players 0 to 3 connected (none in game yet), the HUD
// manager, the timeline manager, and the engine's event manager and
// configuration of the test's own.
class HUDWidgetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedConfig = Singletons::get()->m_Config;
        m_savedEvents = Singletons::get()->m_EventManager;
        m_savedMic = Singletons::get()->m_MicAdapter;
        // Actors reach each other by reference: bound children, linked
        // elements.
        if (!IdServer::getptr())
        {
            m_savedThreadIndex = ThreadInfo::getThreadEngineIndex();
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 4096;
            m_ids = std::make_unique<IdServer>(table);
        }
        Singletons::get()->m_Config = &m_config;
        Singletons::get()->m_EventManager = &m_engineEvents;
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->m_currentGameModule = EGameModule_GP_Classic;
        m_game = std::make_unique<QK_GameManager>();
        QK_HUDManager::create();
        QK_TimelineManager::create();
        for (u32 id = 0; id < 4; ++id)
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
    }
    void TearDown() override
    {
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        QK_TimelineManager::destroy();
        QK_HUDManager::destroy();
        m_game.reset();
        QK_GameModulesManager::destroy();
        if (m_ids)
        {
            m_ids.reset();
            ThreadInfo::registerThreadEngineIndex(m_savedThreadIndex);
        }
        Singletons::get()->m_Config = m_savedConfig;
        Singletons::get()->m_EventManager = m_savedEvents;
        Singletons::get()->m_MicAdapter = m_savedMic;
    }

    Actor* newActor()
    {
        m_actors.push_back(std::make_unique<Actor>());
        m_actors.back()->registerInIdServer();
        return m_actors.back().get();
    }
    template <typename T>
    T* add(Actor* actor)
    {
        auto* component = new (MemoryId::mId_GameplayTemplate) T();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return component;
    }
    QK_Player& player(u32 id) { return *m_game->getPlayerById(QK_PlayerId(id)); }
    void inGame(std::initializer_list<u32> ids)
    {
        for (u32 id = 0; id < 4; ++id)
            player(id).m_state = QK_Player::PLAYER_CONNECTED;
        for (u32 id : ids)
            player(id).m_state = QK_Player::PLAYER_INGAME;
    }

    XMLConfig m_config;
    EventManager m_engineEvents;
    std::unique_ptr<QK_GameManager> m_game;
    std::vector<std::unique_ptr<Actor>> m_actors;

private:
    XMLConfig* m_savedConfig = nullptr;
    EventManager* m_savedEvents = nullptr;
    MicAdapter* m_savedMic = nullptr;
    std::unique_ptr<IdServer> m_ids;
    s32 m_savedThreadIndex = 0;
};

// ---------------------------------------------------------------- raceline

class RacelineTest : public HUDWidgetsTest
{
protected:
    void SetUp() override
    {
        HUDWidgetsTest::SetUp();
        Actor* gauge = newActor();
        m_raceline = add<QK_UIWidgetGroupHUD_Raceline>(gauge);
        static const char* const flags[] = {"Player01", "Player02", "Player03", "Player04"};
        for (u32 i = 0; i < 4; ++i)
        {
            Actor* beacon = newActor();
            QK_UIWidgetElementSpawnInfo info;
            info.m_UIElementActor = beacon;
            info.m_ref = beacon->getRef();
            info.m_flag = flags[i];
            m_raceline->linkElement(info);
            m_beacons[i] = beacon;
        }
        m_raceline->onBecomeActive();
    }
    f32 x(u32 slot) const { return m_beacons[slot]->getBoundLocalPos().m_x; }

    QK_UIWidgetGroupHUD_Raceline* m_raceline = nullptr;
    Actor* m_beacons[4] = {};
};

TEST_F(RacelineTest, BeaconsAreSpacedByRankAmongThePlayersInGameAndLeaversLeaveTheGauge)
{
    ASSERT_EQ(m_raceline->m_playersAdvance[2].m_actor, m_beacons[2]);
    EXPECT_EQ(std::string(m_raceline->m_playersAdvance[2].m_tapeName.cStr()), "set_player_03.tape");
    const struct
    {
        std::initializer_list<u32> players;
        f32 x[4];
        const char* layout;
    } cases[] = {
            {{1}, {ABSENT, 10.0f, ABSENT, ABSENT}, "HUD_SET_2P"},
            {{0, 3}, {0.0f, ABSENT, ABSENT, 20.0f}, "HUD_SET_2P"},
            {{0, 2, 3}, {-3.33f, ABSENT, 10.0f, 23.33f}, "HUD_SET_3P"},
            {{0, 1, 2, 3}, {-5.0f, 5.0f, 15.0f, 25.0f}, "HUD_SET_4P"},
            // One leaves: the three left close up, the leaver goes.
            {{0, 1, 3}, {-3.33f, 10.0f, ABSENT, 23.33f}, "HUD_SET_3P"},
    };
    bool first = true;
    for (const auto& c : cases)
    {
        inGame(c.players);
        takeLabels(*m_raceline);
        m_raceline->Update(1.0f / 60.0f);
        std::vector<std::string> played = takeLabels(*m_raceline);
        // The group's own "INIT" once its elements are ready.
        if (!played.empty() && played.front() == "INIT")
            played.erase(played.begin());
        if (first)
        {
            // The first frame sets every beacon and the background up.
            const std::vector<std::string> setUp = {"SET_PLAYER_01", "SET_PLAYER_02", "SET_PLAYER_03",
                                                    "SET_PLAYER_04", "SET_BG"};
            ASSERT_GE(played.size(), setUp.size());
            EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 5), setUp);
            played.erase(played.begin(), played.begin() + 5);
            first = false;
        }
        EXPECT_EQ(played, std::vector<std::string>{c.layout}) << c.layout;
        for (u32 slot = 0; slot < 4; ++slot)
        {
            EXPECT_NEAR(x(slot), c.x[slot], 1e-4f) << c.layout << " slot " << slot;
            // The height on the gauge stays where the beacon was linked.
            if (c.x[slot] != ABSENT)
            {
                EXPECT_FLOAT_EQ(m_beacons[slot]->getBoundLocalPos().m_y,
                                m_raceline->m_playersAdvance[slot].m_currentPos.m_y);
            }
        }
        // The same count next frame plays no layout again.
        m_raceline->Update(1.0f / 60.0f);
        EXPECT_TRUE(takeLabels(*m_raceline).empty()) << c.layout;
    }
}

TEST_F(RacelineTest, BeaconsCloseOnTheScoreWithoutOvershootAndTheBackgroundShowsTheBest)
{
    inGame({0, 1});
    const struct
    {
        f32 score0, score1, dt;
        f32 shown0, shown1, background;
    } frames[] = {
            {0.005f, 0.002f, 0.0f, 0.0f, 0.0f, 0.01f},  // dt 0 moves nothing; a best below 0.01 shows 0.01
            {0.5f, 0.005f, 0.5f, 0.25f, 0.0025f, 0.5f}, // half the gap in half a second
            {0.5f, 1.2f, 2.0f, 0.5f, 1.0f, 1.0f},       // a long frame lands on the score; 1.2 shows as 1.0
            {0.5f, 1.2f, 0.5f, 0.5f, 1.0f, 1.0f},
    };
    for (const auto& f : frames)
    {
        player(0).m_songScore = f.score0;
        player(1).m_songScore = f.score1;
        m_raceline->Update(f.dt);
        EXPECT_FLOAT_EQ(m_raceline->m_playersAdvance[0].m_currentScore, f.shown0) << f.dt;
        EXPECT_FLOAT_EQ(m_raceline->m_playersAdvance[1].m_currentScore, f.shown1) << f.dt;
        EXPECT_FLOAT_EQ(m_raceline->m_backgroundShown, f.background) << f.dt;
    }
    // Deactivation forgets the scores shown, and the set-up plays again.
    m_raceline->onBecomeInactive();
    EXPECT_EQ(m_raceline->m_playersAdvance[1].m_currentScore, 0.0f);
    m_raceline->onBecomeActive();
    takeLabels(*m_raceline);
    m_raceline->Update(0.0f);
    EXPECT_EQ(takeLabels(*m_raceline).front(), "SET_PLAYER_01");
}

TEST_F(RacelineTest, EachNewBestStarLevelLightsOnce)
{
    inGame({0, 1});
    // The panels whose best the gauge falls back to when a count does not
    // rise: one has reached 2 stars.
    Actor* panelActor = newActor();
    auto* panel = add<QK_UIWidgetGroupHUD_Player>(panelActor);
    panel->m_debugNbStars = 2;
    QK_HUDManager::getptr()->registerUIWidgetGroup(panelActor);
    takeLabels(*m_raceline);
    for (u32 stars : {1u, 2u, 2u, 3u})
    {
        QK_EventStarUpdate update;
        update.m_stars = stars;
        QK_HUDManager::getptr()->broadcastEvent(&update);
    }
    EXPECT_EQ(takeLabels(*m_raceline), (std::vector<std::string>{"HUD_Star_1", "HUD_Star_2", "HUD_Star_3"}));
    EXPECT_EQ(m_raceline->m_nbStarsCurrent, 3u);
    // A player whose stars fall: the gauge follows the best panel down,
    // silently.
    QK_EventStarUpdate lower;
    lower.m_stars = 1;
    QK_HUDManager::getptr()->broadcastEvent(&lower);
    EXPECT_EQ(m_raceline->m_nbStarsCurrent, 2u);
    EXPECT_TRUE(takeLabels(*m_raceline).empty());
    // Inactive, it hears nothing.
    m_raceline->onBecomeInactive();
    takeLabels(*m_raceline);
    QK_HUDManager::getptr()->broadcastEvent(&lower);
    EXPECT_TRUE(takeLabels(*m_raceline).empty());
    QK_HUDManager::getptr()->unregisterUIWidgetGroup(panelActor);
}

// ---------------------------------------------------------------- karaoke

// A microphone adapter whose number of active microphones the test sets.
class PluggableMic : public MicAdapter
{
public:
    u32 getActiveMicCount() const override { return m_active; }
    u32 m_active = 0;
};

TEST_F(HUDWidgetsTest, SungPhraseRatingsReplaceEachOtherAndABadOnePlaysNothing)
{
    auto* rating = add<QK_UIWidgetGroupHUD_LyricsScoreFeedback>(newActor());
    rating->onBecomeActive();
    EXPECT_EQ(takeLabels(*rating), std::vector<std::string>{"SHOW"});
    const struct
    {
        KaraokeScoring::EKaraokeScore level;
        std::vector<std::string> played;
    } cases[] = {
            {KaraokeScoring::EKaraokeScore_Good, {"HUD_Feedback_Good"}},
            {KaraokeScoring::EKaraokeScore_Good, {"HUD_Feedback_Good"}},
            {KaraokeScoring::EKaraokeScore_Bad, {}},
            {KaraokeScoring::EKaraokeScore_Ok, {"HUD_Feedback_OK"}},
            {KaraokeScoring::EKaraokeScore_Perfect, {"HUD_Feedback_Perfefct"}},
            {KaraokeScoring::EKaraokeScore(7), {}},
    };
    for (const auto& c : cases)
    {
        QK_UIEventKaraokeScore score;
        score.m_scoreLevel = c.level;
        m_engineEvents.broadcastEvent(&score);
        EXPECT_EQ(takeLabels(*rating), c.played) << s32(c.level);
    }
    rating->onBecomeInactive();
    EXPECT_EQ(takeLabels(*rating), std::vector<std::string>{"HIDE"});
    QK_UIEventKaraokeScore late;
    late.m_scoreLevel = KaraokeScoring::EKaraokeScore_Perfect;
    m_engineEvents.broadcastEvent(&late);
    EXPECT_TRUE(takeLabels(*rating).empty());
}

TEST_F(HUDWidgetsTest, TheVolumeMeterShowsOnlyWhileAMicrophoneIsActive)
{
    PluggableMic mic;
    auto* meter = add<QK_UIWidgetGroupHUD_Vumeter>(newActor());
    // The group's first frame plays its "INIT" once its (no) elements are
    // ready.
    meter->Update(0.1f);
    takeLabels(*meter);
    // Without an adapter it hides at activation and never changes.
    Singletons::get()->m_MicAdapter = nullptr;
    meter->onBecomeActive();
    EXPECT_EQ(takeLabels(*meter), std::vector<std::string>{"HIDE"});
    meter->Update(0.1f);
    EXPECT_TRUE(takeLabels(*meter).empty());
    meter->onBecomeInactive();
    takeLabels(*meter);

    Singletons::get()->m_MicAdapter = &mic;
    mic.m_active = 1;
    meter->onBecomeActive();
    EXPECT_EQ(takeLabels(*meter), (std::vector<std::string>{"SHOW", "HUD_Set_Value"}));
    const struct
    {
        u32 active;
        std::vector<std::string> played;
    } frames[] = {
            {1, {}}, {0, {"HIDE"}}, {0, {}}, {2, {"SHOW", "HUD_Set_Value"}}, {1, {}},
    };
    for (const auto& f : frames)
    {
        mic.m_active = f.active;
        meter->Update(1.0f / 60.0f);
        EXPECT_EQ(takeLabels(*meter), f.played) << f.active;
        EXPECT_EQ(meter->m_micIsActive, f.active > 0 ? 1 : 0);
    }
    // A volume with no tape case to show it is ignored.
    ASSERT_EQ(meter->getTapeCase(), nullptr);
    QK_UIEventKaraokeSpeechVolume volume;
    volume.m_speechVolume = 0.7f;
    m_engineEvents.broadcastEvent(&volume);
    EXPECT_TRUE(takeLabels(*meter).empty());
    meter->onBecomeInactive();
    EXPECT_EQ(takeLabels(*meter), std::vector<std::string>{"HIDE"});
}

// The HUD activates its groups before their elements are linked; the
// elements' "INIT" comes later and hides them: a meter shown at activation
// must show again after it, a hidden one stay hidden.
TEST_F(HUDWidgetsTest, AMeterActivatedBeforeItsElementsKeepsItsStateAfterTheirInit)
{
    PluggableMic mic;
    Singletons::get()->m_MicAdapter = &mic;
    for (u32 active : {1u, 0u})
    {
        auto* meter = add<QK_UIWidgetGroupHUD_Vumeter>(newActor());
        mic.m_active = active;
        meter->onBecomeActive();
        takeLabels(*meter);
        meter->Update(1.0f / 60.0f);
        const std::vector<std::string> expected =
                active ? std::vector<std::string>{"INIT", "SHOW", "HUD_Set_Value"} : std::vector<std::string>{"INIT", "HIDE"};
        EXPECT_EQ(takeLabels(*meter), expected) << active;
        EXPECT_EQ(meter->m_micIsActive, s32(active));
        meter->onBecomeInactive();
    }
}

// ---------------------------------------------------------------- pause icon and beat pulse

TEST_F(HUDWidgetsTest, PauseIconAndBeatPulseLabels)
{
    auto* pause = add<QK_UIWidgetGroupHUD_PauseIcon>(newActor());
    pause->onBecomeActive();
    pause->showPauseIcon(1);
    pause->showPauseIcon(7);
    pause->showPauseIcon(0);
    pause->onBecomeActive();
    EXPECT_EQ(takeLabels(*pause), (std::vector<std::string>{"OUT", "IN", "IN", "OUT", "OUT"}));

    auto* pulse = add<QK_BeatPulseComponent>(newActor());
    pulse->onBecomeActive();
    pulse->onBecomeInactive();
    EXPECT_EQ(takeLabels(*pulse), (std::vector<std::string>{"SHOW", "HUD_Beat", "HIDE"}));
}

// ---------------------------------------------------------------- gold moves

// Music at two beats a second from beat 0 up to beat 100; no music beyond.
class BeatTimeTracks : public QANTest::FakeMusicTrackManager
{
public:
    f32 convertAboluteBeatToTime(u32 track, f32 beat) const override
    {
        return track == 1 && beat >= 0.0f && beat <= 100.0f ? beat * 0.5f : -1.0f;
    }
};

class GoldMoveTest : public HUDWidgetsTest
{
protected:
    void SetUp() override
    {
        HUDWidgetsTest::SetUp();
        m_tracks = new (MemoryId::mId_AudioEngine) BeatTimeTracks();
        m_sound.adoptMusicTrackManager(m_tracks);
        // The gameplay score's clock, absolute beat = local beat.
        const u32 block = m_conductor.addBlock(MusicScoreType_Gameplay, BlockDescriptor());
        BrickDescriptor d;
        d.m_duration = 1000000;
        d.m_prefetchDuration = 1000000;
        auto* clock = m_conductor.addBrick<QANTest::LoggingBrick>(MusicScoreType_Gameplay, block, d);
        m_conductor.update();
        m_tracks->m_metronome[1].m_userData = clock->m_userData;
        m_tracks->m_metronome[1].m_trackData = &m_music;
        m_gold = add<QK_GoldMoveComponent>(newActor());
        m_gold->onBecomeActive();
    }
    void TearDown() override
    {
        m_gold->onBecomeInactive();
        HUDWidgetsTest::TearDown();
    }
    void at(f32 beat)
    {
        m_tracks->m_metronome[1].m_beat = beat;
        m_conductor.update();
    }
    // A gold block starting at local beat `start`, sent at absolute beat 40,
    // local beat 8, with the game's pictogram offset added.
    void goldBlock(f32 start, bool full = true)
    {
        auto block = std::make_unique<TimelineBlock>();
        block->setStartPosition(start);
        QK_EventGoldClip_Begin event;
        event.m_absoluteBeat = 40;
        event.m_localBeat = 8;
        event.m_timelineBlock = block.get();
        event.m_isFullGoldMove = full ? 1 : 0;
        QK_TimelineManager::get()->broadcastEvent(&event);
        m_blocks.push_back(std::move(block));
    }
    std::vector<std::string> frame()
    {
        m_gold->Update(1.0f / 60.0f);
        std::vector<std::string> out;
        for (u32 i = m_seen; i < m_gold->getLabelHistory().size(); ++i)
            out.emplace_back(m_gold->getLabelHistory()[i]);
        m_seen = u32(m_gold->getLabelHistory().size());
        return out;
    }
    f32 offset() const { return f32(m_game->getPictoTrackOffset()); }

    SoundManager m_sound;
    BeatTimeTracks* m_tracks = nullptr;
    Conductor m_conductor;
    MusicTrackData m_music;
    QK_GoldMoveComponent* m_gold = nullptr;
    std::vector<std::unique_ptr<TimelineBlock>> m_blocks;
    u32 m_seen = 0;
};

TEST_F(GoldMoveTest, TheBlockStartIsScheduledOnTheNearestHalfBeat)
{
    const struct
    {
        f32 blockStart;
        f32 scheduled;
    } cases[] = {{10.3f, 42.5f}, {10.8f, 43.0f}, {10.2f, 42.0f}, {10.25f, 42.0f}, {10.75f, 42.5f}, {10.0f, 42.0f}};
    for (const auto& c : cases)
    {
        m_gold->onBecomeActive();
        // 40 + (start - 8) + the pictogram offset.
        goldBlock(c.blockStart - offset());
        ASSERT_EQ(m_gold->m_goldExplodeList.size(), 1u) << c.blockStart;
        EXPECT_FLOAT_EQ(m_gold->m_goldExplodeList[0], c.scheduled) << c.blockStart;
        EXPECT_EQ(beats(m_gold->m_goldAspiList), beats(m_gold->m_goldExplodeList));
    }
    // A block already started is ignored.
    m_gold->onBecomeActive();
    at(43.0f);
    goldBlock(10.3f - offset());
    EXPECT_TRUE(m_gold->m_goldExplodeList.empty());
    EXPECT_TRUE(m_gold->m_goldAspiList.empty());
}

TEST_F(GoldMoveTest, AnnouncedTwoSecondsAheadAndBurstJustBeforeOneOfEachAFrame)
{
    // Full moves at beats 20 (10 s) and 21 (10.5 s), a cascade at 22 (11 s).
    const f32 base = -32.0f - offset();
    goldBlock(base + 20.0f);
    goldBlock(base + 21.0f);
    goldBlock(base + 22.0f, false);
    ASSERT_EQ(beats(m_gold->m_goldAspiList), (std::vector<f32>{20.0f, 21.0f}));
    ASSERT_EQ(beats(m_gold->m_goldExplodeList), (std::vector<f32>{20.0f, 21.0f, 22.0f}));
    const struct
    {
        f32 beat;
        std::vector<std::string> played;
    } frames[] = {
            {15.9f, {}},                                  // 7.95 s: not yet 2 s before 10 s
            {16.1f, {"GOLDASPIRATION"}},                  // 8.05 s
            {16.2f, {}},                                  // 8.1 s: 21 is announced from 8.5 s
            {17.5f, {"GOLDASPIRATION"}},                  // 8.75 s
            {19.9f, {}},                                  // 9.95 s: bursts from 9.96 s
            {19.95f, {"GOLDEXPLODE"}},                    // 9.975 s
            {23.0f, {"GOLDEXPLODE"}},                     // one a frame, though both are due
            {23.0f, {"GOLDEXPLODE"}},                     // the cascade bursts, unannounced
            {30.0f, {}},
    };
    for (const auto& f : frames)
    {
        at(f.beat);
        EXPECT_EQ(frame(), f.played) << f.beat;
    }
}

TEST_F(GoldMoveTest, AMoveWithoutMusicIsDroppedAndDeactivationDropsEverything)
{
    const f32 base = -32.0f - offset();
    // Beat 150 has no music: it must not hold back the move at beat 30
    // queued behind it.
    goldBlock(base + 150.0f);
    goldBlock(base + 30.0f);
    at(20.0f);
    frame();
    frame();
    EXPECT_EQ(beats(m_gold->m_goldExplodeList), std::vector<f32>{30.0f});
    EXPECT_EQ(beats(m_gold->m_goldAspiList), std::vector<f32>{30.0f});

    // Without the music's beat map nothing is consumed.
    m_tracks->m_metronome[1].m_trackData = nullptr;
    EXPECT_TRUE(frame().empty());
    EXPECT_EQ(m_gold->m_goldExplodeList.size(), 1u);
    m_tracks->m_metronome[1].m_trackData = &m_music;

    m_gold->onBecomeInactive();
    EXPECT_TRUE(m_gold->m_goldExplodeList.empty());
    EXPECT_TRUE(m_gold->m_goldAspiList.empty());
    goldBlock(base + 40.0f);
    EXPECT_TRUE(m_gold->m_goldExplodeList.empty());
    at(40.0f);
    EXPECT_TRUE(frame().empty());
}

// ---------------------------------------------------------------- picture-in-picture

TEST_F(HUDWidgetsTest, PictureInPictureColourTableFollowsTheSchemeBits)
{
    const Color clear(0.0f, 0.0f, 0.0f, 0.0f);
    const struct
    {
        s32 scheme;
        bool lit[4];
    } cases[] = {
            {PIP_COLOR_SCHEME_PLAYER_2, {false, false, true, false}},
            {PIP_COLOR_SCHEME_PLAYER_0 | PIP_COLOR_SCHEME_PLAYER_3, {true, false, false, true}},
            {PIP_COLOR_SCHEME_PLAYER_4, {false, false, false, false}},
            {PIP_COLOR_SCHEME_PLAYER_5, {false, false, false, false}},
            {0x40, {false, false, false, false}},
            {PIP_COLOR_SCHEME_ALL_PLAYERS, {true, true, true, true}},
    };
    auto* pip = add<QK_PIPComponent>(newActor());
    for (const auto& c : cases)
    {
        pip->changeColorScheme(PipColorScheme(c.scheme));
        pip->paintColorTable();
        for (u32 i = 0; i < 4; ++i)
        {
            const Color expected = c.lit[i] ? *QK_KinectPlayerMappingManager::getPlayerColor(QK_PlayerId(i)) : clear;
            EXPECT_EQ(pip->m_colorTable[i], expected) << "scheme " << c.scheme << " entry " << i;
        }
    }
    // No camera makes no picture: the panel keeps no id and no state.
    QK_KinectPiPManager::create();
    pip->changeColorScheme(PIP_COLOR_SCHEME_MENU);
    pip->onBecomeActive();
    pip->Update(1.0f / 60.0f);
    EXPECT_EQ(pip->m_pipId, 0u);
    EXPECT_EQ(pip->m_previousState, PS_NUM_STATES);
    EXPECT_TRUE(pip->m_waitForAnimPlaying.isEmpty());
    pip->onBecomeInactive();
    QK_KinectPiPManager::destroy();
}

TEST_F(HUDWidgetsTest, APlayerPanelTintsThePictureInPictureUnderItWithItsPlayer)
{
    Actor* panelActor = newActor();
    auto* panel = add<QK_UIWidgetGroupHUD_Player>(panelActor);
    // The picture sits two binds below the panel.
    Actor* frame = newActor();
    Actor* picture = newActor();
    frame->createParentBind(0, panelActor, Bind::Root, 0xFFFFFFFFu, 0, Bind::PropInherit_UseChild, 1, 0);
    picture->createParentBind(0, frame, Bind::Root, 0xFFFFFFFFu, 0, Bind::PropInherit_UseChild, 1, 0);
    auto* pip = add<QK_PIPComponent>(picture);
    panel->m_playerId = PLAYER_2;
    inGame({2});
    panel->onBecomeActive();
    panel->connectPlayer(1, PLAYER_2);
    EXPECT_EQ(pip->m_colorScheme, PIP_COLOR_SCHEME_PLAYER_2);
    EXPECT_EQ(panel->m_pipComponent, pip);
    // The next connection reuses it, with the panel's player.
    panel->connectPlayer(0, PLAYER_2);
    panel->m_playerId = QK_PlayerId(9);
    panel->connectPlayer(1, PLAYER_2);
    EXPECT_EQ(pip->m_colorScheme, PIP_COLOR_SCHEME_ALL_PLAYERS);
    panel->onBecomeInactive();
    picture->unbindFromParent();
    frame->unbindFromParent();
}

TEST_F(HUDWidgetsTest, APictureInPictureInstanceReadsItsSchemeAndRefusesATruncatedOne)
{
    QK_PIPComponent written;
    written.changeColorScheme(PIP_COLOR_SCHEME_PLAYER_3);
    ArchiveMemory archive(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        written.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        ASSERT_FALSE(writer.hasError());
    }
    const auto read = [&](u32 size, QK_PIPComponent& into) {
        ArchiveMemory in(archive.getData(), size);
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        into.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        return !reader.hasError();
    };
    QK_PIPComponent whole;
    ASSERT_TRUE(read(archive.getSize(), whole));
    EXPECT_EQ(whole.m_colorScheme, PIP_COLOR_SCHEME_PLAYER_3);
    QK_PIPComponent cut;
    EXPECT_FALSE(read(archive.getSize() - 2, cut));
}

} // namespace

// ---------------------------------------------------------------- fitness counter and timer

// Four remotes, each held at the acceleration the test gives (in g).
class ShakenRemotes : public InputAdapter
{
public:
    ShakenRemotes() : m_previous(InputAdapter::getptr())
    {
        become_singleton();
        initialize();
        for (u32 pad = 0; pad < 4; ++pad)
            setPadConnected(pad, true);
    }
    ~ShakenRemotes() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    u32 getMaxPadCount() override { return 4; }
    void getPadAcc(u32 pad, Vec3d& acc) override { acc = pad < 4 ? m_acc[pad] : Vec3d(0.0f, 0.0f, 0.0f); }
    Vec3d m_acc[4] = {Vec3d(0.0f, -1.0f, 0.0f), Vec3d(0.0f, -1.0f, 0.0f), Vec3d(0.0f, -1.0f, 0.0f),
                      Vec3d(0.0f, -1.0f, 0.0f)};

private:
    InputAdapter* m_previous;
};

TEST_F(HUDWidgetsTest, TheFitnessGaugeFollowsTheRemotesEffortWithoutOvershooting)
{
    ShakenRemotes remotes;
    QK_SweatManager::create();
    inGame({0});
    Actor* actor = newActor();
    actor->setPos(Vec3d(120.0f, 40.0f, 0.0f));
    add<TapeCase_Component>(actor);
    auto* counter = add<QK_UIWidgetGroupHUD_SweatCounter>(actor);
    Actor* calories = newActor();
    UITextBox* caloriesBox = add<UITextBox>(calories);
    QK_UIWidgetElementSpawnInfo info;
    info.m_UIElementActor = calories;
    info.m_ref = calories->getRef();
    info.m_flag = "sweat_counter";
    counter->linkElement(info);
    counter->onBecomeActive();
    EXPECT_EQ(takeLabels(*counter), (std::vector<std::string>{"INIT", "SET_GAUGE", "HUD_PlayerLed1"}));
    EXPECT_FLOAT_EQ(counter->m_posX, 120.0f);
    // The group's first frame plays its own "INIT" once its elements are ready.
    counter->Update(0.0f);
    takeLabels(*counter);

    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const struct
    {
        Vec3d acc;
        f32 dt;
        f32 wanted;
        f32 shown;
        bool extra;
    } frames[] = {
            // 2.83 g: an effort of about 0.600, followed at 8 per second.
            {Vec3d(2.83f, 0.0f, 0.0f), 0.1f, 0.7f * 2.83f / 3.3f, 0.8f * 0.7f * 2.83f / 3.3f, false},
            // At rest, then exactly 1.2 g, then 2.8 g (0.594): the gauge falls at 5 per second.
            {Vec3d(0.0f, -1.0f, 0.0f), 0.1f, 0.0f, 0.4f * 0.7f * 2.83f / 3.3f, false},
            {Vec3d(0.0f, 1.2f, 0.0f), 0.1f, 0.0f, 0.2f * 0.7f * 2.83f / 3.3f, false},
            {Vec3d(0.0f, 0.0f, 2.8f), 0.1f, 0.0f, 0.1f * 0.7f * 2.83f / 3.3f, false},
            // 5 g tops the gauge: the target is 1 and the extra energy plays.
            {Vec3d(5.0f, 0.0f, 0.0f), 0.05f, 1.0f, 0.1f * 0.7f * 2.83f / 3.3f * 0.6f + 0.4f, true},
            // A reading with a NaN is no effort.
            {Vec3d(nan, 3.0f, 0.0f), 0.05f, 0.0f, 0.75f * (0.1f * 0.7f * 2.83f / 3.3f * 0.6f + 0.4f), false},
            // A 0.2 s frame at 8 per second reaches the target and stops there.
            {Vec3d(2.83f, 0.0f, 0.0f), 0.2f, 0.7f * 2.83f / 3.3f, 0.7f * 2.83f / 3.3f, false},
    };
    for (const auto& f : frames)
    {
        remotes.m_acc[0] = f.acc;
        counter->Update(f.dt);
        EXPECT_NEAR(counter->m_wantedEnergy, f.wanted, 1e-5f) << f.acc.m_x << "," << f.acc.m_y << "," << f.acc.m_z;
        EXPECT_NEAR(counter->m_currentEnergy, f.shown, 1e-5f) << f.acc.m_x << "," << f.acc.m_y << "," << f.acc.m_z;
        EXPECT_EQ(takeLabels(*counter), f.extra ? std::vector<std::string>{"HUD_ExtraEnergy"} : std::vector<std::string>{});
        EXPECT_FLOAT_EQ(actor->getPos().m_x, 120.0f);
    }
    EXPECT_EQ(std::string(caloriesBox->getText().cStr()), "0.00 kcal");

    // Out of the game the gauge stands still and the counter waits off screen;
    // it is back in its place once the HUD lets it go.
    inGame({1});
    remotes.m_acc[0] = Vec3d(5.0f, 0.0f, 0.0f);
    const f32 shown = counter->m_currentEnergy;
    counter->Update(0.1f);
    EXPECT_FLOAT_EQ(counter->m_currentEnergy, shown);
    EXPECT_FLOAT_EQ(actor->getPos().m_x, QK_UIWidgetGroupHUD_SweatCounter::HIDDEN_X);
    counter->onBecomeInactive();
    EXPECT_FLOAT_EQ(actor->getPos().m_x, 120.0f);
    QK_SweatManager::destroy();
}

// The counter's instance names its player as one 32-bit value: a cut
// instance is refused; a player the game cannot have (9) lights nothing,
// counts nothing and waits off screen.
TEST_F(HUDWidgetsTest, AFitnessCounterInstanceIsReadWholeAndABadPlayerIsHarmless)
{
    ShakenRemotes remotes;
    QK_SweatManager::create();
    QK_UIWidgetGroupHUD_SweatCounter written;
    written.m_playerID = QK_PlayerId(9);
    ArchiveMemory archive(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&archive, 0);
        written.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        ASSERT_FALSE(writer.hasError());
    }
    const auto read = [&](u32 size, QK_UIWidgetGroupHUD_SweatCounter& into) {
        ArchiveMemory in(archive.getData(), size);
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        into.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        return !reader.hasError();
    };
    QK_UIWidgetGroupHUD_SweatCounter cut;
    EXPECT_FALSE(read(archive.getSize() - 2, cut));

    inGame({0});
    Actor* actor = newActor();
    actor->setPos(Vec3d(120.0f, 40.0f, 0.0f));
    add<TapeCase_Component>(actor);
    auto* counter = add<QK_UIWidgetGroupHUD_SweatCounter>(actor);
    ASSERT_TRUE(read(archive.getSize(), *counter));
    EXPECT_EQ(counter->m_playerID, QK_PlayerId(9));
    counter->onBecomeActive();
    EXPECT_EQ(takeLabels(*counter), (std::vector<std::string>{"INIT", "SET_GAUGE"})) << "no light for player 9";
    remotes.m_acc[0] = Vec3d(5.0f, 0.0f, 0.0f);
    counter->Update(0.1f);
    EXPECT_EQ(counter->m_currentEnergy, 0.0f);
    EXPECT_FLOAT_EQ(actor->getPos().m_x, QK_UIWidgetGroupHUD_SweatCounter::HIDDEN_X);
    counter->onBecomeInactive();
    QK_SweatManager::destroy();
}

// The energy recorder hears the move interface only while active: each
// player's last energy and the sum since activation; a player past 6, a
// feedback without a move and an event of another class change nothing.
TEST_F(HUDWidgetsTest, TheEnergyRecorderKeepsEachPlayersMovesWhileActive)
{
    QK_MoveInterface::create();
    QK_MoveInterface* moves = QK_MoveInterface::get();
    ASSERT_NE(moves, nullptr);
    auto recorder = std::make_unique<QK_DebugEnergyComponent>();
    const auto rate = [&](s32 player, f32 energy) {
        QK_MoveFeedback move;
        move.m_playerId = QK_PlayerId(player);
        move.m_energy = energy;
        QK_EventMoveFeedback event(&move);
        moves->broadcastEvent(&event);
    };
    rate(0, 1.0f);
    EXPECT_EQ(recorder->m_energyTotal[0], 0.0f) << "not listening before it is active";
    recorder->m_energyTotal[6] = 5.0f;
    recorder->onBecomeActive();
    EXPECT_EQ(recorder->m_energyTotal[6], 0.0f) << "zeroed on activation";
    rate(0, 0.25f);
    rate(0, 0.5f);
    rate(6, 2.0f);
    rate(7, 3.0f);
    rate(-1, 3.0f);
    QK_EventMoveFeedback empty(nullptr);
    moves->broadcastEvent(&empty);
    QK_EventStarUpdate other;
    moves->broadcastEvent(&other);
    EXPECT_EQ(recorder->m_energyInstant[0], 0.5f);
    EXPECT_EQ(recorder->m_energyTotal[0], 0.75f);
    EXPECT_EQ(recorder->m_energyInstant[6], 2.0f);
    EXPECT_EQ(recorder->m_energyTotal[6], 2.0f);
    for (u32 i = 1; i < 6; ++i)
        EXPECT_EQ(recorder->m_energyTotal[i], 0.0f) << i;
    recorder->onBecomeInactive();
    rate(0, 1.0f);
    EXPECT_EQ(recorder->m_energyTotal[0], 0.75f) << "deaf once inactive";
    // Destroyed while active, it leaves the move interface's list.
    recorder->onBecomeActive();
    const IEventListener* gone = recorder.get();
    EXPECT_TRUE(moves->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), gone));
    recorder.reset();
    EXPECT_FALSE(moves->isEventRegistered(QK_EventMoveFeedback::GetClassCRCStatic(), gone));
    rate(0, 1.0f);
    QK_MoveInterface::destroy();
}

TEST(FitnessHUDTexts, LightsCaloriesAndWorkoutTime)
{
    const struct
    {
        QK_PlayerId id;
        const char* led;
    } leds[] = {{PLAYER_0, "HUD_PlayerLed1"}, {PLAYER_5, "HUD_PlayerLed6"}, {QK_PlayerId(6), nullptr},
                {PLAYER_NONE, nullptr}};
    for (const auto& l : leds)
    {
        const char* label = QK_UIWidgetGroupHUD_SweatCounter::ledLabel(l.id);
        EXPECT_EQ(std::string(label ? label : "-"), std::string(l.led ? l.led : "-")) << s32(l.id);
    }
    const struct
    {
        f32 value;
        const char* calories;
        const char* time;
    } texts[] = {
            {0.0f, "0.00 kcal", "0 : 00 : 00"},
            {59.0f, "59.00 kcal", "0 : 00 : 59"},
            {3725.9f, "3725.90 kcal", "1 : 02 : 05"},
            {36000.0f, "36000.00 kcal", "10 : 00 : 00"},
            {2.345678f, "2.35 kcal", "0 : 00 : 02"},
    };
    for (const auto& t : texts)
    {
        EXPECT_EQ(std::string(QK_UIWidgetGroupHUD_SweatCounter::caloriesText(t.value).cStr()), t.calories);
        EXPECT_EQ(std::string(QK_UIWidgetGroupHUD_SweatTimer::timeText(t.value).cStr()), t.time);
    }
}
