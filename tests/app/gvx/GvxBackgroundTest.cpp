/*
 * Checks the Gavelox background screen in four parts: the transition picked for a change of view,
 * the view picked after a run of events, the camera reset when a video song starts, and the
 * scrolling message text. Events set flags through processEvent, chooseState turns the flags into
 * a view, and UpdateState moves to a view and records the widget and camera labels it used. The
 * tests write and read the screen's fields directly, so each of these steps is checked apart from
 * the others.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Background.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "core/math/Rand15.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;
using BG = QK_GS_GVX_Background;

TEST(GvxBackground, ViewTransitions)
{
    struct Case
    {
        GVX_BackgroundStates from;
        int shown, inFriend, exitMap, inInterlude, inRecap;
        GVX_BackgroundStates to;
        int force;
        const char* widget; // empty: no transition
        const char* camera;
    };
    // The first two rows differ only in force: None to Default plays INIT when forced and nothing
    // otherwise. Each exit row sets the flag of the view being left. Leaving the party recap has
    // both the interlude and the recap flag set, and EXIT_RECAP is expected rather than
    // EXIT_INTERLUDE.
    const Case cases[] = {
        {GVX_BackgroundState_None, 0, 0, 0, 0, 0, GVX_BackgroundState_Default, 1, "INIT", "DEFAULT"},
        {GVX_BackgroundState_None, 0, 0, 0, 0, 0, GVX_BackgroundState_Default, 0, "", ""},
        {GVX_BackgroundState_Friend, 1, 0, 0, 0, 0, GVX_BackgroundState_WorldMap, 0, "", ""},
        {GVX_BackgroundState_Interlude, 1, 0, 0, 0, 0, GVX_BackgroundState_WorldMap, 0, "INTERLUDE_WORLDMAP", "WORLD_MAP"},
        {GVX_BackgroundState_Default, 0, 0, 0, 0, 0, GVX_BackgroundState_WorldMap, 0, "ENTER", "WORLD_MAP"},
        {GVX_BackgroundState_WorldMap, 1, 0, 0, 0, 0, GVX_BackgroundState_Interlude, 0, "WORLDMAP_INTERLUDE", "WORLD_MAP"},
        {GVX_BackgroundState_Friend, 1, 0, 0, 0, 0, GVX_BackgroundState_Interlude_PartyRecap, 0, "FRIEND_RECAP", "WORLD_MAP"},
        {GVX_BackgroundState_Interlude_PartyRecap, 1, 0, 0, 0, 0, GVX_BackgroundState_Friend, 0, "RECAP_FRIEND", "WORLD_MAP"},
        {GVX_BackgroundState_Friend, 1, 1, 0, 0, 0, GVX_BackgroundState_Default, 0, "EXIT_FRIEND", "DEFAULT"},
        {GVX_BackgroundState_WorldMap, 1, 0, 1, 0, 0, GVX_BackgroundState_Default, 0, "EXIT_WORLDMAP", "DEFAULT"},
        {GVX_BackgroundState_Interlude_PartyRecap, 1, 0, 0, 1, 1, GVX_BackgroundState_Default, 0, "EXIT_RECAP", "DEFAULT"},
        {GVX_BackgroundState_Interlude, 1, 0, 0, 1, 0, GVX_BackgroundState_Default, 0, "EXIT_INTERLUDE", "DEFAULT"},
    };
    for (const Case& c : cases)
    {
        // A new screen for each row, so labels and flags from one case cannot satisfy the next.
        BG screen;
        screen.m_currentState = c.from;
        screen.m_worldMapDisplayed = c.shown;
        screen.m_isInFriend = c.inFriend;
        screen.m_exitWorldMap = c.exitMap;
        screen.m_isInInterlude = c.inInterlude;
        screen.m_isInPartyRecap = c.inRecap;
        screen.UpdateState(c.to, c.force);
        const std::string name = std::to_string(c.from) + " -> " + std::to_string(c.to);
        EXPECT_STREQ(screen.m_lastWidgetLabel.cStr(), c.widget) << name;
        EXPECT_STREQ(screen.m_lastCameraLabel.cStr(), c.camera) << name;
        EXPECT_EQ(screen.m_currentState, c.to) << name << ": the state is recorded, transition or not";
        // Going to Default clears the map flag only if a transition was played, which a non-empty
        // camera label shows; otherwise the flag keeps its starting value. Any other target sets
        // it to 1, even without a transition: Friend to WorldMap has empty labels and still
        // expects 1.
        EXPECT_EQ(screen.m_worldMapDisplayed, c.to == GVX_BackgroundState_Default ? (c.camera[0] ? 0 : c.shown) : 1)
                << name;
    }
}

TEST(GvxBackground, EventsChooseTheView)
{
    struct Step
    {
        backgroundStates event;
        GVX_BackgroundStates view;
    };
    const Step steps[] = {
        {backgroundState_EnterWorldMap, GVX_BackgroundState_WorldMap},
        {backgroundState_EnterInterlude, GVX_BackgroundState_Interlude},
        {backgroundState_EnterPartyRecap, GVX_BackgroundState_Interlude_PartyRecap},
        {backgroundState_ExitInterlude, GVX_BackgroundState_Default},
        {backgroundState_EnterFriend, GVX_BackgroundState_Friend},
        {backgroundState_ExitFriend, GVX_BackgroundState_Default},
        {backgroundState_EnterWorldMap, GVX_BackgroundState_Friend}, // the friend flag stays until a transition clears it
    };
    // One screen takes all the steps, so flags build up and the order matters. UpdateState is not
    // called in between, which is why the friend flag is still set at the last step and wins over
    // the world map.
    BG screen;
    for (const Step& s : steps)
    {
        QK_GameModuleEvent_GVX_Background event;
        event.m_state = s.event;
        screen.processEvent(&event);
        EXPECT_EQ(screen.chooseState(), s.view) << "after event " << s.event;
    }
}

TEST(GvxBackground, VideoStartRestoresOnce)
{
    BG screen;
    QK_GameModuleEvent_GVX_StartSong start;
    start.m_needVideo = 1;
    // The camera is not active yet, so this first event must leave the reset flag at 0. The same
    // event is sent again once the camera is active.
    screen.processEvent(&start);
    EXPECT_EQ(screen.m_camAlreadyReset, 0) << "not before the screen drives the camera";
    screen.m_isCamActived = 1;
    screen.m_needToPlaycrowdSound = 1;
    screen.processEvent(&start);
    EXPECT_EQ(screen.m_camAlreadyReset, 1);
    EXPECT_EQ(screen.m_needToPlaycrowdSound, 0) << "the crowd stops with the outside-the-club mix";
    // Leaving the screen puts the flag back to 0, ready for another reset on the next visit.
    screen.gss_afterLeave(0.0f);
    EXPECT_EQ(screen.m_camAlreadyReset, 0);
}

TEST(GvxBackground, TickerShufflesEveryMessageOnce)
{
    for (u32 count : {1u, 2u, 5u})
    {
        vector<String8> messages;
        for (u32 i = 0; i < count; ++i)
            messages.push_back(String8(std::string(1, char('a' + i)).c_str()));
        // The shuffle draws from a shared random sequence. It is restarted before each run so that
        // both runs get the same draws.
        rand15Reset();
        vector<String8> first = messages;
        const std::string text = BG::composeVantor(first).cStr();
        rand15Reset();
        // A separate copy for each run, since composeVantor receives a vector it can change; both
        // runs must start from the same order.
        vector<String8> again = messages;
        EXPECT_EQ(std::string(BG::composeVantor(again).cStr()), text) << "the same draws give the same ticker";
        // One message has no separator and gives 1 character, two give 2 + 32 = 34, five give 5 +
        // 128 = 133.
        EXPECT_EQ(text.size(), count + 32 * (count - 1)) << "32 spaces between messages";
        for (u32 i = 0; i < count; ++i)
        {
            // First and last position being equal rules out a repeated message, and the next check
            // rules out a lost one. This works because each message is one distinct letter that
            // the spaces cannot contain.
            EXPECT_EQ(text.find(char('a' + i)), text.rfind(char('a' + i)));
            EXPECT_NE(text.find(char('a' + i)), std::string::npos);
        }
    }
}

} // namespace
