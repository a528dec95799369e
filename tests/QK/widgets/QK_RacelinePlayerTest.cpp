// One entry of the dance floor's ranking line on a bare actor, its tapes
// and the system clock scripted by the test: the states its owner sets, the
// rows it slides between in step with the tapes, its star gauge.

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace QK_RacelinePlayerTestImpl
{

using namespace QAN;

struct ScriptedTape
{
    f64 m_duration = 0.0;
    f64 m_elapsed = 0.0;
};

// An entry whose tapes, clock and screen the test sets.
class ScriptedEntry : public QK_UIWidgetGroupMenu_RacelinePlayer
{
public:
    f64 getTapeDuration(const String8& label) const override
    {
        const auto found = m_tapes.find(label.cStr());
        return found == m_tapes.end() ? 0.0 : found->second.m_duration;
    }
    f64 getElapsedTapeTime(const String8& label) const override
    {
        const auto found = m_tapes.find(label.cStr());
        return found == m_tapes.end() ? 0.0 : found->second.m_elapsed;
    }
    f64 getSystemTime() const override { return m_now; }
    Vec2d getScreenSize() const override { return Vec2d(640.0f, 360.0f); }

    std::map<std::string, ScriptedTape> m_tapes;
    f64 m_now = 100.0;
};

using Entry = QK_UIWidgetGroupMenu_RacelinePlayer;

// A flag the menu assets tell about but that is not ready.
class LateFlag : public QK_MenuAsset
{
public:
    LateFlag() : QK_MenuAsset(MenuAssetType_Flag, nullptr, StringID(), MenuAssetMode_NA) {}
    bool init(const MenuAssetDesc&) override { return true; }
};

class RacelinePlayerTest : public QANTest::ActorFixture
{
protected:
    void TearDown() override
    {
        m_actors.clear();
        ActorFixture::TearDown();
    }
    ScriptedEntry* entry()
    {
        auto* e = new (MemoryId::mId_Gameplay) ScriptedEntry();
        m_actors.push_back(QANTest::newActor("entry"));
        m_actors.back()->AddComponent(e, 0);
        e->m_allElementsReady = true;
        return e;
    }
    QK_UIWidgetGroup* addStars(ScriptedEntry& e)
    {
        auto* gauge = new (MemoryId::mId_Gameplay) QK_UIWidgetGroup();
        m_actors.push_back(QANTest::newActor("stars"));
        Actor* element = m_actors.back().get();
        element->AddComponent(gauge, 0);
        e.m_registeredElements.push_back({element, element->getRef(), String8("PlayerStars")});
        return gauge;
    }
    static std::vector<std::string> labels(const QK_UIWidgetGroup& w)
    {
        std::vector<std::string> out;
        for (const String8& label : w.getLabelHistory())
            out.emplace_back(label.cStr());
        return out;
    }
    // The cooked rows' defaults on a 640 x 360 screen: half the reference.
    static f32 rowY(int rank) { return (200.0f + 55.0f * f32(rank)) * 0.5f; }

    std::vector<QANTest::ActorPtr> m_actors;
};

TEST_F(RacelinePlayerTest, TheStarGaugeClimbsAndReplaysInitOnlyForAZeroScore)
{
    ScriptedEntry* e = entry();
    QK_UIWidgetGroup* gauge = addStars(*e);
    const struct
    {
        int score;
        const char* label; // null: nothing played
    } steps[] = {
            {1999, nullptr},     // under 0.14999 of 13333: still no star
            {2000, "HUD_Star_1"},
            {13333, "HUD_Star_5"},
            {9000, nullptr},     // fewer stars: the gauge stays
            {0, "INIT"},
            {0, "INIT"},
    };
    for (const auto& step : steps)
    {
        gauge->clearLabelHistory();
        e->setPlayerScore(step.score);
        EXPECT_EQ(labels(*gauge), step.label ? std::vector<std::string>{step.label} : std::vector<std::string>{})
                << step.score;
        EXPECT_EQ(e->m_currentPlayerScore, step.score);
    }
}

TEST_F(RacelinePlayerTest, GoingDownEndsExactlyOnTheNextRowWhateverTheTapesTime)
{
    ScriptedEntry* e = entry();
    e->setPlayerRank(2);
    e->setPositionOnRaceline();
    EXPECT_EQ(e->getAbsolutePosition().m_x, 50.0f);
    EXPECT_EQ(e->getAbsolutePosition().m_y, rowY(2));
    e->m_tapes["MOVE_POSITION_Y"] = {10.0, 0.0};
    e->setPlayerState(Entry::State_GoDown);
    EXPECT_EQ(e->m_tapeLabel, String8("MOVE_POSITION_Y"));
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_GoDown) << "the tape has not been seen playing";
    e->m_tapes["MOVE_POSITION_Y"].m_elapsed = 5.0;
    e->Update(0.0f);
    EXPECT_FLOAT_EQ(e->getAbsolutePosition().m_y, rowY(2) + 0.5f * 27.5f);
    // A start below the row would carry the slide past the next one: it is
    // held on that row.
    e->m_startPosition = Vec2d(50.0f, rowY(2) + 20.0f);
    e->m_tapes["MOVE_POSITION_Y"].m_elapsed = 9.5;
    e->Update(0.0f);
    EXPECT_EQ(e->getAbsolutePosition().m_y, rowY(3));
    e->m_tapes["MOVE_POSITION_Y"].m_elapsed = 10.4;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Idle);
    EXPECT_EQ(e->m_currentPlayerRank, 3);
    EXPECT_EQ(e->getAbsolutePosition().m_y, rowY(3));
}

TEST_F(RacelinePlayerTest, ALoadingEntryWaitsForItsFlagThenConnectsOnItsRow)
{
    ScriptedEntry* e = entry();
    e->setPlayerRank(0);
    // No menu-asset manager: the flag asked for never arrives.
    e->setPlayerCountry(7);
    e->setPlayerState(Entry::State_Loading);
    e->m_now += 5.0;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Loading);
    // Without a country there is nothing to wait for, but the delay runs;
    // a late notice about some flag changes nothing.
    e->setPlayerCountry(s32(QK_Dancercard::COUNTRY_ID_NONE));
    e->setPlayerState(Entry::State_Loading);
    LateFlag late;
    e->assetNotify(&late);
    e->m_now += 0.5;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Loading);
    e->m_localPlayer = 1;
    e->m_tapes["SELECTED"] = {30.0, 0.0};
    e->m_now += 0.3;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Connecting);
    EXPECT_EQ(e->m_tapeLabel, String8("SELECTED"));
    // Placed on its row the first frame its tape plays; idle 0.7 s later
    // even though the tape goes on.
    e->m_tapes["SELECTED"].m_elapsed = 1.0;
    e->Update(0.0f);
    EXPECT_EQ(e->getAbsolutePosition().m_y, rowY(0));
    e->m_now += 0.6;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Connecting);
    e->m_now += 0.2;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Idle);
}

TEST_F(RacelinePlayerTest, SwitchesUseTheirThreeTapesOrTheSingleFallback)
{
    const struct
    {
        int state;
        bool threeSteps;
        std::vector<std::string> tapes;
        int rank;
    } cases[] = {
            {Entry::State_SwitchUp, true, {"SWITCH_POSITION_START", "SWITCH_POSITION", "SWITCH_POSITION_END"}, 3},
            {Entry::State_SwitchDown, true, {"SwitchPositionDown_Start", "SwitchPositionDown", "SwitchPositionDown_End"}, 5},
            {Entry::State_SwitchUp, false, {"SWITCH_POSITION"}, 3},
            {Entry::State_SwitchDown, false, {"MOVE_POSITION_Y"}, 5},
    };
    for (const auto& c : cases)
    {
        ScriptedEntry* e = entry();
        e->setPlayerRank(4);
        e->setPositionOnRaceline();
        for (const std::string& tape : c.tapes)
            e->m_tapes[tape] = {8.0, 0.0};
        e->setPlayerState(c.state);
        e->clearLabelHistory();
        // Each tape runs, then ends; the entry goes on to the next.
        for (const std::string& tape : c.tapes)
        {
            e->m_tapes[tape].m_elapsed = 4.0;
            e->Update(0.0f);
            e->m_tapes[tape].m_elapsed = 8.0;
            e->Update(0.0f);
        }
        EXPECT_EQ(e->m_useSwitchingPositionSteps, c.threeSteps ? 1 : 0);
        std::vector<std::string> played(c.tapes.begin() + 1, c.tapes.end());
        EXPECT_EQ(labels(*e), played) << c.tapes.front();
        EXPECT_EQ(e->m_currentPlayerState, Entry::State_Idle) << c.tapes.front();
        EXPECT_EQ(e->m_currentPlayerRank, c.rank) << c.tapes.front();
        EXPECT_EQ(e->getAbsolutePosition().m_y, rowY(c.rank)) << c.tapes.front();
    }
}

TEST_F(RacelinePlayerTest, LeavingHidesTheEntryAndOtherStatesWaitOrAreIgnored)
{
    ScriptedEntry* e = entry();
    QK_UIWidgetGroup* gauge = addStars(*e);
    e->setPlayerRank(1);
    e->setPlayerScore(13333);
    e->setPlayerState(Entry::State_Idle);
    for (int ignored : {0, 12, -1})
    {
        e->setPlayerState(ignored);
        EXPECT_EQ(e->m_currentPlayerState, Entry::State_Idle) << ignored;
    }
    e->m_tapes["UNCONNEXION"] = {6.0, 0.0};
    e->setPlayerState(Entry::State_Disconnecting);
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Disconnecting) << "not yet seen playing";
    e->m_tapes["UNCONNEXION"].m_elapsed = 3.0;
    e->Update(0.0f);
    gauge->clearLabelHistory();
    e->m_tapes["UNCONNEXION"].m_elapsed = 6.0;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_Hidden);
    EXPECT_EQ(e->m_currentPlayerRank, -1);
    EXPECT_EQ(e->m_currentPlayerScore, 0);
    EXPECT_EQ(e->m_assetLoaded, 1);
    EXPECT_EQ(e->getAbsolutePosition().m_x, QK_UIWidgetGroup::QK_UI_farAway.getX());
    EXPECT_EQ(labels(*e).back(), "INIT");
    EXPECT_EQ(labels(*gauge), std::vector<std::string>{"INIT"});

    // Waiting to go up: 0.7 s, then the row's tape.
    e->setPlayerRank(2);
    e->setPlayerState(Entry::State_WaitGoUp);
    e->m_now += 0.69;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_WaitGoUp);
    e->m_now += 0.02;
    e->Update(0.0f);
    EXPECT_EQ(e->m_currentPlayerState, Entry::State_GoUp);
    EXPECT_EQ(e->m_tapeLabel, String8("MOVE_POSITION_Y"));
}

} // namespace QK_RacelinePlayerTestImpl
