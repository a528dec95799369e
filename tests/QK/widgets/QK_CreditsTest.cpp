// The credits roll: how long it runs for its lines and boxes, the style keys
// of a line, where its boxes stand as a step goes by, what the cooker writes
// for it, and the credits screen's main loop leaving at the roll's end or
// when the first player skips it.

#include "QK/gameplay/components/UI/QK_CreditsComponent.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Leaderboard.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/events/EventBroadcaster.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include "DataCook.h"
#include "engine/actors/ActorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Counts the roll's end notices the module manager hears.
class Finished : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* ui = DynamicCast<QK_UIEventBase>(event); ui && ui->m_Tag == QK_UIEventBase::s_CreditsFinished)
            ++m_count;
    }
    String8 getListenerName() const override { return String8("finished"); }
    int m_count = 0;
};

// The component under test is a plain member tied to its actor with setActor, so the tests drive
// its Update and activation calls themselves. The end notice takes the real way, from the
// component through the module manager to m_finished.
class QK_CreditsTest : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_GameModulesManager::create();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventBase::GetClassCRCStatic(), &m_finished);
        m_actor = QANTest::newActor("credits");
        m_credits.setActor(m_actor.get());
    }
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterListener(&m_finished);
        QK_GameModulesManager::destroy();
        ActorFixture::TearDown();
    }
    void withLines(u32 count)
    {
        m_credits.m_creditsLines.clear();
        for (u32 i = 0; i < count; ++i)
            m_credits.m_creditsLines.push_back(String8("line"));
    }
    // Updates of 0.25 s until the roll ends; the steps it took.
    int stepsToTheEnd()
    {
        // The division at the end drops a remainder: 52 to 55 frames all give 13 steps.
        int frames = 0;
        // The caller must have zeroed m_count, or the loop ends before its first update and the
        // result is 0. The limit of 1000 frames gives 250 steps, which matches no row, so a roll
        // without an end fails instead of hanging.
        while (m_finished.m_count == 0 && frames < 1000)
        {
            m_credits.Update(0.25f);
            ++frames;
        }
        // A step is four frames of 0.25 s, the first one counted from the
        // frame the roll started.
        return frames / 4;
    }

    Finished m_finished;
    QANTest::ActorPtr m_actor;
    QK_CreditsComponent m_credits;
};

TEST_F(QK_CreditsTest, TheRollEndsOnceAfterItsLinesAndBoxesHaveGoneThrough)
{
    struct Row
    {
        u32 boxes;
        u32 lines;
        int steps;
    };
    // Expected steps are boxes plus lines. With 10 boxes and 3 lines the current line starts at
    // -10, needs 10 steps to reach 0 and 3 more to pass the last line: 13. Without lines, the
    // boxes alone still take their 10.
    const Row rows[] = {{10, 3, 13}, {10, 0, 10}, {1, 1, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.boxes << " boxes, " << row.lines << " lines");
        m_finished.m_count = 0;
        m_credits.m_nbLines = row.boxes;
        withLines(row.lines);
        m_credits.onBecomeActive();
        EXPECT_EQ(m_credits.m_currCreditsLine, -int(row.boxes));
        EXPECT_EQ(stepsToTheEnd(), row.steps);
        EXPECT_EQ(m_finished.m_count, 1);
        for (int i = 0; i < 20; ++i)
            m_credits.Update(0.25f);
        EXPECT_EQ(m_finished.m_count, 1) << "the end is told once";
        // Becoming inactive (or active again) starts the roll over.
        m_credits.onBecomeInactive();
        // onBecomeActive is not called again before the second run: onBecomeInactive alone has to
        // clear the finished state and put the line counter back, or the roll would end too early
        // or not at all.
        EXPECT_FALSE(m_credits.isFinished());
        m_finished.m_count = 0;
        EXPECT_EQ(stepsToTheEnd(), row.steps);
        EXPECT_EQ(m_finished.m_count, 1);
    }
}

TEST_F(QK_CreditsTest, AStyleKeyPicksTheSizeAndLeavesTheText)
{
    struct Row
    {
        const char* line;
        const char* shown;
        f32 size;
    };
    // One key is taken out per line and any other stays as text, as [title] does after [big]. The
    // key may stand at the end of the line, and an incomplete one such as [titl] is ordinary text.
    // A line without a key, even an empty one, gets the name size, 40; the four sizes are the
    // component's defaults.
    const Row rows[] = {
            {"A name", "A name", 40.0f},
            {"[title]Name", "Name", 50.0f},
            {"[big][title]X", "[title]X", 60.0f},
            {"[verybig]QK[big]", "QK[big]", 70.0f},
            {"Cast [title]", "Cast ", 50.0f},
            {"[titl]e", "[titl]e", 40.0f},
            {"", "", 40.0f},
    };
    for (const Row& row : rows)
    {
        String8 text;
        f32 size = 0.0f;
        m_credits.styleLine(String8(row.line), text, size);
        EXPECT_STREQ(text.cStr(), row.shown) << row.line;
        EXPECT_FLOAT_EQ(size, row.size) << row.line;
    }
}

TEST_F(QK_CreditsTest, BoxesMoveOneSpacingTowardTheFirstOverAStep)
{
    // Boxes without a text box: moved, never written.
    std::vector<QANTest::ActorPtr> boxes;
    // The y scale of 2 turns the spacing of 10 into 20 units between boxes, so box 2 belongs at 50
    // + 2 * 20 = 90. The x scale differs so that a mix-up of the axes would show.
    m_actor->setPos(Vec3d(100.0f, 50.0f, 2.0f));
    m_actor->setScale(Vec2d(1.0f, 2.0f));
    m_credits.m_nbLines = 3;
    m_credits.m_linesPosOffset = 10.0f;
    withLines(2);
    for (int i = 0; i < 3; ++i)
    {
        boxes.push_back(QANTest::newActor("box"));
        m_credits.m_creditsTextboxes.push_back(ActorRef(boxes.back()->getRef()));
    }
    m_credits.onBecomeActive();
    EXPECT_EQ(m_credits.getLineInitPos(2), Vec3d(100.0f, 90.0f, 2.0f));
    // An update places the boxes for the time reached before it.
    m_credits.Update(0.5f);
    // An update of no length adds no time and shows the half second added just before. The boxes
    // go from 50, 70 and 90 to 40, 60 and 80.
    m_credits.Update(0.0f);
    // Half a step: each box half a spacing (times the y scale) up.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxes[i]->getPos(), Vec3d(100.0f, 50.0f + 20.0f * f32(i) - 10.0f, 2.0f)) << "box " << i;
    m_credits.Update(0.5f);
    m_credits.Update(0.0f);
    // The step is over: back in their places, the roll one line further.
    EXPECT_EQ(m_credits.m_currCreditsLine, -2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxes[i]->getPos(), m_credits.getLineInitPos(u32(i))) << "box " << i;
    // Gone actors are passed over.
    boxes[1].reset();
    m_credits.Update(0.5f);
    m_credits.Update(0.0f);
    // Box 2 is half a step up from 90 although the box before it is gone: its place comes from its
    // index, not from its neighbour.
    EXPECT_EQ(boxes[2]->getPos(), Vec3d(100.0f, 80.0f, 2.0f));
}

TEST_F(QK_CreditsTest, TheCookerWritesWhatTheGameReadsAndRefusesTheRest)
{
    ObjectFactory components{"creditsComponents"};
    components.RegisterObject<QK_CreditsComponent>();
    // Reading the actor creates its components through this shared factory, which knows the
    // credits component alone. It is a local object, so the pointer is set back to null once the
    // actor has been read.
    ActorComponent::setComponentsFactory(&components);
    std::vector<u8> bytes;
    std::string error;
    // Blanks separate the settings, so an underscore in a line's text stands for a blank. line=
    // may be repeated and keeps its order; with nothing after it, it makes an empty line of the
    // roll.
    ASSERT_TRUE(QANTools::cookActorInstance("actor roll roll.tpl\n"
                                            "with QK_CreditsComponent boxes=7 name=30 title=38 big=46 verybig=56 "
                                            "step=0.4 spacing=80 line=[title]Made_by line= line=The_[big]_team\n",
                                            bytes, error))
            << error;
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    QANTest::ActorPtr actor = QANTest::newActor("roll");
    actor->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    ActorComponent::setComponentsFactory(nullptr);
    ASSERT_FALSE(reader.hasError());
    const auto* roll = actor->GetComponent<QK_CreditsComponent>();
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(roll->m_nbLines, 7u);
    EXPECT_FLOAT_EQ(roll->m_nameFontSize, 30.0f);
    EXPECT_FLOAT_EQ(roll->m_titleFontSize, 38.0f);
    EXPECT_FLOAT_EQ(roll->m_bigTitleFontSize, 46.0f);
    EXPECT_FLOAT_EQ(roll->m_bigBigFontSize, 56.0f);
    // The step's duration is cooked before the spacing.
    EXPECT_FLOAT_EQ(roll->m_animDuration, 0.4f);
    EXPECT_FLOAT_EQ(roll->m_linesPosOffset, 80.0f);
    ASSERT_EQ(roll->m_creditsLines.size(), 3u);
    EXPECT_STREQ(roll->m_creditsLines[0].cStr(), "[title]Made by");
    EXPECT_STREQ(roll->m_creditsLines[1].cStr(), "");
    EXPECT_STREQ(roll->m_creditsLines[2].cStr(), "The [big] team");

    // In turn: no box, too many boxes, a step without duration, a negative size, a size that is no
    // number, a missing number, and a key the cooker does not know (the right one is line). An
    // empty value is allowed for line but not for a number.
    for (const char* bad : {"boxes=0", "boxes=65", "step=0", "name=-4", "title=x", "spacing=", "lines=a"})
    {
        std::vector<u8> refused;
        EXPECT_FALSE(QANTools::cookScene(std::string("actor a a.tpl\nwith QK_CreditsComponent ") + bad + "\n", refused,
                                         error))
                << bad;
    }
}

// A node that is always ready and counts its activations.
class SwitchNode : public QK_GM_FlowNode
{
public:
    explicit SwitchNode(const char* name) : QK_GM_FlowNode(name, nullptr) {}
    // isActive answers from the last state asked for here, whatever the base class makes of the
    // call.
    bool activate(int on, QK_GM_FlowNode* from) override
    {
        m_on = on != 0;
        return QK_GM_FlowNode::activate(on, from);
    }
    bool isActive() const override { return m_on; }
    bool m_on = false;
};

class QK_GS_CreditsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_GameModulesManager::create();
        m_node.addConnection(StringID("previous"));
        m_node.connect(StringID("previous"), &m_extras);
        m_screen.m_currentGMAttach.m_flowNode = &m_node;
        m_actor = new (MemoryId::mId_Gameplay) Actor();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage();
        m_actor->AddComponent(m_page, 0);
        m_screen.m_relatedPages.insert(StringID("page"), m_actor);
        // Reached from the extras: going back is the way it came.
        m_node.activate(1, &m_extras);
    }
    void TearDown() override
    {
        deleteCategory(m_actor);
        QK_GameModulesManager::destroy();
    }

    QK_GM_FlowNode m_node{"Main_Credit", nullptr};
    SwitchNode m_extras{"Main_Extra"};
    QK_GS_Credits m_screen;
    Actor* m_actor = nullptr;
    QK_UIPage* m_page = nullptr;
};

TEST_F(QK_GS_CreditsTest, TheEndOfTheRollOrASkipAfterASecondGoesBackToTheExtras)
{
    ASSERT_TRUE(m_node.hasBackConnection());
    struct Row
    {
        const char* name;
        f32 after;
        QK_PlayerId player;
        const char* action;
        const char* tag;
        bool back;
    };
    // The first second closes the roll to presses, not to its own end: a press at 0.5 s is ignored
    // and one at 1.5 s counts, while the end notice works at 0.1 s. Another tag or another player
    // does nothing, even after that second.
    const Row rows[] = {
            {"the roll's end, no input", 0.1f, PLAYER_0, nullptr, "CreditsFinished", true},
            {"another notice", 2.0f, PLAYER_0, nullptr, "NextPage", false},
            {"a press in the first second", 0.5f, PLAYER_0, "MENU_VALID", nullptr, false},
            {"any press after it", 1.5f, PLAYER_0, "MENU_VALID", nullptr, true},
            {"another player's press", 1.5f, PLAYER_1, "MENU_VALID", nullptr, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // All rows share the screen, so a back request left by one row would make the next one
        // pass or fail wrongly.
        m_screen.resetConnectionToProcess();
        m_screen.m_isBackToProcess = 0;
        QK_GSS_UpdateCredits update;
        update.m_gameScreen = &m_screen;
        update.init();
        update.process(row.after);
        if (row.action)
            update.receiveInput(row.player, Pad_WiiSideWay, 1.0f, StringID(row.action));
        if (row.tag)
        {
            QK_UIEventBase notice(StringID(row.tag), String8(), ObjectRef());
            update.processEvent(&notice);
        }
        EXPECT_EQ(update.process(0.0f), row.back ? EGSState_ReturnSuccess : EGSState_ReturnRunning);
        EXPECT_EQ(m_screen.m_isBackToProcess, row.back ? 1 : 0);
    }
}

// Each visit to a song's leaderboard counts once in the player-recap tag and
// times itself there; asking a screen that already shows to show counts
// nothing more.
TEST(QK_GS_LeaderboardTest, EachVisitCountsOnceAndIsTimed)
{
    // The screen is not handed the tags, so it reaches them by a shared way; they are made first
    // and, as locals, outlive it.
    QK_TrackingTagsCollection tags;
    QK_GS_Leaderboard screen;
    for (int visit = 1; visit <= 2; ++visit)
    {
        SCOPED_TRACE(visit);
        // The status is set by hand in place of the loading steps. It lets the first activate(1)
        // open a visit, and the second one finds the screen already showing. On the second pass it
        // also takes the screen out of EGSStatus_Leave.
        screen.m_status = EGSStatus_PrepareReady;
        screen.activate(1);
        screen.activate(1);
        EXPECT_EQ(tags.tagPlayerRecap.m_NULEAD->getValue(), visit);
        EXPECT_TRUE(tags.tagPlayerRecap.m_TLEAD->isSet());
        screen.m_status = EGSStatus_Active;
        screen.activate(0);
        EXPECT_EQ(screen.m_status, EGSStatus_Leave);
    }
}

} // namespace
