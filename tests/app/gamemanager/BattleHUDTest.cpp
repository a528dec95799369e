// The battle's HUD on the real HUD and module managers: each coach's life
// gauge (its trail, the rounds it shows, the impact on its side, the tagged
// actors it finds) and the round HUD's names and countdown.

#include "app/gamemanager/WidgetLabels.h"

#include "QK/gameplay/Events/QK_EventBattleCoachWin.h"
#include "QK/gameplay/Events/QK_EventCoachHit.h"
#include "QK/gameplay/Events/QK_EventSetRoundEndBeat.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetAsyncLoad.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/components/UI/QK_RegistrationComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Battle.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_LifeGauge.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

using QANTest::takeLabels;

// Each test gets its own module and HUD managers, an id server when none is up yet, and a list
// that owns its actors. Events sent through the managers reach the gauges and the round HUD, and
// the tests read back the labels played and the fields changed. No frame loop runs: time passes
// only when a test calls Update.
class BattleHUDTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Elements and replies reach actors by reference.
        if (!IdServer::getptr())
        {
            // Only slot 0 of the table gets entries, so this thread has to be registered as index
            // 0 before actors take ids. The previous index is kept for TearDown to put back.
            m_savedThreadIndex = ThreadInfo::getThreadEngineIndex();
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 4096;
            m_ids = std::make_unique<IdServer>(table);
        }
        QK_GameModulesManager::create();
        QK_HUDManager::create();
    }
    void TearDown() override
    {
        // Components go from every actor before any actor is freed, and both happen while the
        // managers and the id server still exist, since components listen to the former and actors
        // are registered in the latter.
        for (auto& actor : m_actors)
            actor->ClearComponents(1, 0);
        m_actors.clear();
        QK_HUDManager::destroy();
        QK_GameModulesManager::destroy();
        // A null m_ids means the server was already up in SetUp. The thread index was left alone
        // then, so there is nothing to restore.
        if (m_ids)
        {
            m_ids.reset();
            ThreadInfo::registerThreadEngineIndex(m_savedThreadIndex);
        }
    }

    // The fixture owns the actor and the caller gets a plain pointer. That pointer survives later
    // calls, because a growing vector moves the unique_ptrs and not the actors.
    Actor* newActor()
    {
        m_actors.push_back(std::make_unique<Actor>());
        m_actors.back()->registerInIdServer();
        return m_actors.back().get();
    }
    template <typename T>
    T* add(Actor* actor)
    {
        // The component knows its actor before it joins it, and neither load nor activation is run
        // here: the test calls those itself, in the order it needs.
        auto* component = new (MemoryId::mId_GameplayTemplate) T();
        component->setActor(actor);
        actor->AddComponent(component, 0);
        return component;
    }
    // A gauge of `coach`, loaded (its tapes found) and shown.
    QK_UIWidgetGroupHUD_LifeGauge* gauge(QK_CoachId coach, bool withTapes = true)
    {
        // The tape component has to be on the actor before onFinalizeLoad, which is where the
        // gauge looks for it. The coach is likewise set before the gauge loads and starts to
        // listen.
        Actor* actor = newActor();
        if (withTapes)
            add<TapeCase_Component>(actor);
        auto* gauge = add<QK_UIWidgetGroupHUD_LifeGauge>(actor);
        gauge->m_coachId = coach;
        gauge->onFinalizeLoad();
        gauge->onBecomeActive();
        return gauge;
    }
    // An actor the gauge finds by `tag`, at `pos`.
    Actor* tagged(const char* tag, const Vec3d& pos)
    {
        Actor* actor = newActor();
        actor->setBoundLocalPos(pos);
        auto* registration = add<QK_RegistrationComponent>(actor);
        // The tag must be in place before onFinalizeLoad, as the registration made there is what
        // lets a gauge find the actor.
        registration->m_tag = StringID(tag);
        registration->onFinalizeLoad();
        return actor;
    }
    // Round start and stop, ready pictures and the transition page travel through the modules
    // manager; hits, coach wins and the round end beat go through the HUD manager. An event sent
    // to the wrong one would not reach its listener. The rvalue parameter lets tests pass a
    // temporary, which lives until the broadcast returns.
    void toModules(Event&& event) { QK_GameModulesManager::getptr()->broadcastEvent(&event); }
    void toHUD(Event&& event) { QK_HUDManager::getptr()->broadcastEvent(&event); }

    std::vector<std::unique_ptr<Actor>> m_actors;

private:
    std::unique_ptr<IdServer> m_ids;
    s32 m_savedThreadIndex = 0;
};

// ---------------------------------------------------------------- life gauge

TEST_F(BattleHUDTest, AHitShowsTheLifeAtOnceAndTheTrailFollowsWithinASecond)
{
    QK_UIWidgetGroupHUD_LifeGauge* g = gauge(COACH_1);
    EXPECT_FLOAT_EQ(g->m_coachLife, 0.999f);
    EXPECT_EQ(takeLabels(*g), (std::vector<std::string>{"INIT", "SHOW"}));
    // The group's own "INIT" once its elements are in, then the gauge's set-up.
    g->Update(0.0f);
    EXPECT_EQ(takeLabels(*g), (std::vector<std::string>{"INIT", "SET_GAUGE_01", "SET_GAUGE_02"}));
    // The broadcast reaches every listening gauge, so each has to compare the event's coach with
    // its own.
    toHUD(QK_EventCoachHit(COACH_0, 0.2f));
    EXPECT_FLOAT_EQ(g->m_coachLife, 0.999f) << "another coach's hit";
    toHUD(QK_EventCoachHit(COACH_1, 0.6f));
    EXPECT_EQ(takeLabels(*g), std::vector<std::string>{"HIT"});
    const struct
    {
        f32 after;
        f32 life;
        // Ratios are the part of the gauge that is lost, 1 minus life: a hit leaving 0.6 gives 0.4
        // at once. The trail starts from the old life, 1 - 0.999 = 0.001. Halfway through the
        // second it has covered 0.0625 of the way, 0.5 to the fourth power, so it stands at 1 -
        // 0.9740625 = 0.0259375. At one second it meets the life and stays there.
        f32 trail;
    } steps[] = {
            {0.0f, 0.4f, 0.001f},
            {0.5f, 0.4f, 1.0f - (0.999f + (0.6f - 0.999f) * 0.0625f)},
            {1.0f, 0.4f, 0.4f},
            {2.0f, 0.4f, 0.4f},
    };
    f32 elapsed = 0.0f;
    for (const auto& s : steps)
    {
        // The table holds times since the hit while Update takes a step, so the rows advance by 0,
        // 0.5, 0.5 and 1 second.
        g->Update(s.after - elapsed);
        elapsed = s.after;
        EXPECT_NEAR(g->getLifeRatio(), s.life, 1e-5f) << s.after;
        EXPECT_NEAR(g->getTrailRatio(), s.trail, 1e-5f) << s.after;
    }
    EXPECT_TRUE(takeLabels(*g).empty()) << "the set-up labels play once";

    // Lives past either end show clamped.
    for (const auto& [life, ratio] : {std::pair{1.5f, 0.0f}, std::pair{-0.5f, 1.0f}})
    {
        toHUD(QK_EventCoachHit(COACH_1, life));
        // A full second lets the trail finish, so both ratios can be held to the same clamped
        // value.
        g->Update(1.0f);
        EXPECT_FLOAT_EQ(g->getLifeRatio(), ratio) << life;
        EXPECT_FLOAT_EQ(g->getTrailRatio(), ratio) << life;
    }
}

TEST_F(BattleHUDTest, WithoutTapesAHitChangesNothing)
{
    QK_UIWidgetGroupHUD_LifeGauge* g = gauge(COACH_0, false);
    takeLabels(*g);
    toHUD(QK_EventCoachHit(COACH_0, 0.3f));
    EXPECT_FLOAT_EQ(g->m_coachLife, 0.999f);
    // The timer still at 1 shows that the ignored hit did not start the trail again.
    EXPECT_FLOAT_EQ(g->m_lerpTimer, 1.0f);
    EXPECT_TRUE(takeLabels(*g).empty());
}

TEST_F(BattleHUDTest, RoundsWonLightTheGaugeAndAWinnerOfThreeEndsTheShowing)
{
    QK_UIWidgetGroupHUD_LifeGauge* mine = gauge(COACH_0);
    QK_UIWidgetGroupHUD_LifeGauge* other = gauge(COACH_1);
    QK_UIWidgetGroupHUD_Battle* hud = add<QK_UIWidgetGroupHUD_Battle>(newActor());
    hud->onBecomeActive();
    for (QK_UIWidgetGroup* g : std::initializer_list<QK_UIWidgetGroup*>{mine, other, hud})
        takeLabels(*g);
    // Round start, the round's winner, round stop: coach 0 wins three.
    const struct
    {
        QK_CoachId winner;
        std::vector<std::string> mine;
        std::vector<std::string> other;
        // A win lights up at the next round start, not when it is announced. Coach 0 wins round
        // one, so its gauge first plays ROUND_01 in the second row; coach 1 wins the second, so
        // its gauge plays it in the third. Coach 0's third win has no label: the following start
        // shows nothing and only the stop's HIDE is left.
        std::vector<std::string> hud;
    } rounds[] = {
            {COACH_0, {"SHOW", "HIDE"}, {"SHOW", "HIDE"}, {"SHOW", "HIDE"}},
            {COACH_1, {"SHOW", "ROUND_01", "HIDE"}, {"SHOW", "HIDE"}, {"SHOW", "HIDE"}},
            {COACH_0, {"SHOW", "ROUND_01", "HIDE"}, {"SHOW", "ROUND_01", "HIDE"}, {"SHOW", "HIDE"}},
            {COACH_0, {"SHOW", "ROUND_02", "HIDE"}, {"SHOW", "ROUND_01", "HIDE"}, {"SHOW", "HIDE"}},
            // The outro: no one shows any more.
            {COACH_NONE, {"HIDE"}, {"HIDE"}, {"HIDE"}},
    };
    for (const auto& r : rounds)
    {
        // Life is lowered first so that the return to 0.999 can only come from the round start.
        mine->m_coachLife = 0.5f;
        toModules(QK_GameModuleEvent_Battle_RoundStart());
        if (r.winner != COACH_NONE)
        {
            EXPECT_FLOAT_EQ(mine->m_coachLife, 0.999f) << "a shown round starts at full life";
            toHUD(QK_EventBattleCoachWin(r.winner));
        }
        toModules(QK_GameModuleEvent_Battle_RoundStop());
        EXPECT_EQ(takeLabels(*mine), r.mine);
        EXPECT_EQ(takeLabels(*other), r.other);
        EXPECT_EQ(takeLabels(*hud), r.hud);
    }
    EXPECT_EQ(mine->m_numRoundWon, 3u);
    // Each gauge also counts the other coach's wins. Coach 1's gauge, with a single round won,
    // stays hidden in the last row too, so a third win by either coach has to end the showing for
    // both.
    EXPECT_EQ(mine->m_numRoundWonOtherCoach, 1u);
    EXPECT_EQ(other->m_numRoundWon, 1u);
    EXPECT_EQ(hud->m_numCoachWin[0], 3u);
    EXPECT_EQ(hud->m_numCoachWin[1], 1u);

    // Hidden gauges hear no more of the battle.
    mine->onBecomeInactive();
    // Going inactive plays one last HIDE. The count then stays at 3 although another win for this
    // coach is broadcast.
    EXPECT_EQ(takeLabels(*mine), std::vector<std::string>{"HIDE"});
    toModules(QK_GameModuleEvent_Battle_RoundStart());
    toHUD(QK_EventBattleCoachWin(COACH_0));
    EXPECT_TRUE(takeLabels(*mine).empty());
    EXPECT_EQ(mine->m_numRoundWon, 3u);
}

TEST_F(BattleHUDTest, TheGaugeFindsItsImpactAndMarkersByTagAndHitsOnItsCoachsSide)
{
    QK_UIWidgetGroupHUD_LifeGauge* left = gauge(COACH_0);
    QK_UIWidgetGroupHUD_LifeGauge* right = gauge(COACH_1);
    // Nothing answers yet: each frame asks again.
    left->Update(0.0f);
    EXPECT_EQ(left->m_impactCoach, nullptr);
    // Starts as true so that the false expected below proves impactEffect wrote it. Without
    // markers the side comes from the coach alone: left for coach 0, right for coach 1.
    bool moveTo = true;
    Vec3d at;
    EXPECT_EQ(left->impactEffect(moveTo, at), StringID("FX_Impact_L"));
    EXPECT_FALSE(moveTo);
    EXPECT_EQ(right->impactEffect(moveTo, at), StringID("FX_Impact_R"));

    // The stage puts coach 1's marker on the left.
    Actor* impact = tagged("impact_coach_r", Vec3d(0.0f, 0.0f, 5.0f));
    auto* fx = add<FXControllerComponent>(impact);
    Actor* first = tagged("BattleDummy_Coach1", Vec3d(3.0f, 1.0f, 0.0f));
    // Tags count from 1 and coach ids from 0, so the Coach2 marker fills slot 1 and belongs to
    // COACH_1. With it at x -3 and the other at x 3, the two gauges swap their effects.
    Actor* second = tagged("BattleDummy_Coach2", Vec3d(-3.0f, 2.0f, 0.0f));
    left->Update(0.0f);
    right->Update(0.0f);
    EXPECT_EQ(left->m_impactCoach, nullptr) << "the left impact is another tag";
    EXPECT_EQ(right->m_impactCoach, fx);
    EXPECT_EQ(right->m_impactCoachDummy[0], first);
    EXPECT_EQ(right->m_impactCoachDummy[1], second);
    EXPECT_EQ(right->impactEffect(moveTo, at), StringID("FX_Impact_L"));
    EXPECT_TRUE(moveTo);
    EXPECT_EQ(left->impactEffect(moveTo, at), StringID("FX_Impact_R"));
    toHUD(QK_EventCoachHit(COACH_1, 0.7f));
    // The impact takes x and y from the marker and keeps its own z: (0, 0, 5) becomes (-3, 2, 5).
    EXPECT_EQ(impact->getBoundLocalPos(), Vec3d(-3.0f, 2.0f, 5.0f)) << "on coach 1's marker, its own depth kept";

    // A marker that goes is asked for again.
    second->GetComponent<QK_RegistrationComponent>()->onStartDestroy();
    // The slot empties at once, with no Update between, so the gauge holds no pointer to a marker
    // that is going. The effect falls back to the coach's own side and asks for no move.
    EXPECT_EQ(right->m_impactCoachDummy[1], nullptr);
    EXPECT_EQ(right->impactEffect(moveTo, at), StringID("FX_Impact_R"));
    EXPECT_FALSE(moveTo);
}

TEST_F(BattleHUDTest, PicturesAreHeardFromLoadAndTheGaugePictureWhateverItsCoach)
{
    // Built by hand because gauge() would also activate it, and this test needs the time between
    // load and showing.
    Actor* actor = newActor();
    add<TapeCase_Component>(actor);
    auto* g = add<QK_UIWidgetGroupHUD_LifeGauge>(actor);
    g->m_coachId = COACH_1;
    g->onFinalizeLoad();
    // Pictures not loaded: the gauge only keeps them until it shows.
    const QK_MenuAssetAsyncLoad pictures[3] = {{MenuAssetType_BattleBackground, nullptr, StringID("hudCoach")},
                                               {MenuAssetType_BattleBackground, nullptr, StringID("hudCoach")},
                                               {MenuAssetType_BattleBackground, nullptr, StringID("lifeGauge")}};
    // The gauge keeps the pointers it is sent, and the checks compare addresses, so it does not
    // matter that the first two entries hold equal values.
    const QK_MenuAsset* face0 = &pictures[0];
    const QK_MenuAsset* face1 = &pictures[1];
    const QK_MenuAsset* bar = &pictures[2];
    // Before the gauge shows.
    toModules(QK_GameModuleEvent_Battle_HudAssetReady(COACH_0, face0, BattleHudAssetType_Coach));
    toModules(QK_GameModuleEvent_Battle_HudAssetReady(COACH_1, face1, BattleHudAssetType_Coach));
    // Sent for coach 0 and still kept by coach 1's gauge: only coach pictures are filtered by
    // coach.
    toModules(QK_GameModuleEvent_Battle_HudAssetReady(COACH_0, bar, BattleHudAssetType_Gauge));
    EXPECT_EQ(g->m_coachAsset, face1);
    EXPECT_EQ(g->m_gaugeAsset, bar);
    g->onBecomeActive();
    EXPECT_EQ(g->m_coachAsset, face1) << "activation keeps the pictures";
    g->onBecomeInactive();
    EXPECT_EQ(g->m_coachAsset, nullptr);
    EXPECT_EQ(g->m_gaugeAsset, nullptr);
    g->onStartDestroy();
    toModules(QK_GameModuleEvent_Battle_HudAssetReady(COACH_1, face1, BattleHudAssetType_Coach));
    EXPECT_EQ(g->m_coachAsset, nullptr) << "heard until destruction only";
}

TEST_F(BattleHUDTest, TheGaugeInstanceReadsItsCoachAndRefusesATruncatedOne)
{
    QK_UIWidgetGroupHUD_LifeGauge written;
    written.m_coachId = COACH_1;
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    written.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    ASSERT_FALSE(writer.hasError());
    // A copy of the written bytes lets each case below read a prefix of its own length.
    const std::vector<u8> bytes(archive.getData(), archive.getData() + archive.getSize());
    const struct
    {
        const char* what;
        size_t size;
        bool read;
    } cases[] = {{"whole", bytes.size(), true}, {"last byte cut", bytes.size() - 1, false}, {"empty", 0, false}};
    for (const auto& c : cases)
    {
        ArchiveMemory in(bytes.data(), u32(c.size));
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        QK_UIWidgetGroupHUD_LifeGauge read;
        read.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
        // A short read may be reported by the serializer or by the archive, so a good read needs
        // both free of errors.
        EXPECT_EQ(!reader.hasError() && !in.hasError(), c.read) << c.what;
        if (c.read)
        {
            EXPECT_EQ(read.m_coachId, COACH_1);
        }
    }
    // A coach the battle never names is harmless: no hit is its.
    QK_UIWidgetGroupHUD_LifeGauge* stray = gauge(QK_CoachId(7));
    toHUD(QK_EventCoachHit(COACH_0, 0.1f));
    toHUD(QK_EventCoachHit(COACH_1, 0.1f));
    EXPECT_FLOAT_EQ(stray->m_coachLife, 0.999f);
}

// ---------------------------------------------------------------- round HUD

TEST(BattleHUDCountdown, WholeSecondsLeftRoundedUpAndCappedAt99)
{
    // What shows is the whole seconds plus one, so 12.3 gives 12 and then 13, and an exact 98.0
    // gives 99. Negative time counts as zero and shows 1. The last case is far past the range of a
    // 32-bit integer and still has to end at the cap.
    const struct
    {
        f32 left;
        u32 shown;
    } cases[] = {{12.3f, 13}, {0.5f, 1}, {150.0f, 99}, {97.9f, 98}, {98.0f, 99}, {-2.0f, 1}, {0.0f, 1},
                 {1.0e12f, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(QK_UIWidgetGroupHUD_Battle::shownSeconds(QK_UIWidgetGroupHUD_Battle::wholeSecondsLeft(c.left)),
                  c.shown)
                << c.left;
}

TEST_F(BattleHUDTest, TheRoundHUDNamesRoundsShowsTheCountdownAndFreezesAtTheTransition)
{
    Actor* actor = newActor();
    auto* hud = add<QK_UIWidgetGroupHUD_Battle>(actor);
    hud->onFinalizeLoad();
    toHUD(QK_EventSetRoundEndBeat(32));
    EXPECT_EQ(hud->m_currentRoundEndBeat, 32) << "heard before the HUD shows";
    hud->onBecomeActive();
    Actor* round = newActor();
    UITextBox* roundBox = add<UITextBox>(round);
    Actor* counter = newActor();
    UITextBox* counterBox = add<UITextBox>(counter);
    // The flag tells the HUD which text box each linked actor carries, and the reference is how it
    // reaches that actor. Both boxes are linked before the first Update, which writes the round's
    // text.
    for (auto [element, flag] : {std::pair{round, "round"}, std::pair{counter, "counter"}})
    {
        QK_UIWidgetElementSpawnInfo info;
        info.m_UIElementActor = element;
        info.m_ref = element->getRef();
        info.m_flag = flag;
        hud->linkElement(info);
    }
    hud->Update(0.0f);
    EXPECT_EQ(roundBox->getLoc(), LocalisationId(8790));
    // Rounds 1 to 4 have their names; a fifth round start keeps round 4's.
    for (u32 n = 1; n <= 5; ++n)
    {
        toModules(QK_GameModuleEvent_Battle_RoundStart());
        // Text ids follow the round number from 8790, shown before any round: round 1 gives 8791
        // and round 4 gives 8794, which the fifth start keeps.
        EXPECT_EQ(roundBox->getLoc(), LocalisationId(8790 + (n < 5 ? n : 4))) << n;
    }
    EXPECT_EQ(hud->m_currentRound, 4u);
    // Takes whole seconds already cut down, so 12 shows as 13, as in the countdown cases above.
    hud->updateCurrentTime(12);
    EXPECT_EQ(std::string(counterBox->getText().cStr()), "13");
    toModules(QK_GameModuleEvent_Battle_Call_TransitionPage());
    EXPECT_EQ(hud->m_updateTime, 0);
    toModules(QK_GameModuleEvent_Battle_RoundStart());
    // The round number is already at its cap, yet a further round start still sets the countdown
    // going again.
    EXPECT_EQ(hud->m_updateTime, 1);
    // Winners other than the two coaches are not counted.
    toHUD(QK_EventBattleCoachWin(COACH_NONE));
    // COACH_2 is a valid id but not one of the two slots read here, so its win must leave both
    // counts at 0.
    toHUD(QK_EventBattleCoachWin(COACH_2));
    EXPECT_EQ(hud->m_numCoachWin[0] + hud->m_numCoachWin[1], 0u);
    hud->onBecomeInactive();
    hud->onStartDestroy();
    toHUD(QK_EventSetRoundEndBeat(64));
    // The beat stays at 32: hearing it starts at load, before the HUD shows, and ends with
    // onStartDestroy.
    EXPECT_EQ(hud->m_currentRoundEndBeat, 32);
}

} // namespace
