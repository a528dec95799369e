#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_WaitingRecap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;
using Waiting = QK_GS_GVX_WaitingRecap;

// After the song: recaps asked for from 5 s, the community results at 10 s,
// the world recap from 20 s to 30 s; a next screen is planned and ready.
Waiting::Frame afterSong(f64 now)
{
    Waiting::Frame f;
    f.m_now = now;
    f.m_afterSong = true;
    f.m_hasNextScreen = true;
    f.m_nextScreenReady = true;
    f.m_hasWorldRecap = true;
    f.m_recapRequestTime = 5.0;
    f.m_sessionRecapStart = 10.0;
    f.m_worldRecapStart = 20.0;
    f.m_worldRecapEnd = 30.0;
    f.m_hasCommunityStats = true;
    f.m_canGetTopPlayer = true;
    return f;
}

} // namespace

// Frame by frame: the states walked, whether the final score went and when
// the screen ends.
TEST(GvxWaitingRecap, StatesByTheServerTimes)
{
    struct Case
    {
        const char* name;
        void (*change)(Waiting::Frame&);
        const char* states; // the state after each of the frames at 0, 6, 11, 12, 13 s
        int scoresSent;
        bool done;
        bool dancerCards;
    };
    const Case cases[] = {
        {"a whole recap", [](Waiting::Frame&) {}, "1 2 3 4 4", 1, true, true},
        {"the world window not yet open", [](Waiting::Frame& f) { f.m_worldRecapStart = 40.0; f.m_worldRecapEnd = 50.0; },
         "1 2 4 4 4", 1, true, false},
        {"an expired score is not sent", [](Waiting::Frame& f) { f.m_scoreExpired = true; }, "1 2 3 4 4", 0, true,
         true},
        {"a joiner after the world recap", [](Waiting::Frame& f) { f.m_worldRecapEnd = -1.0; }, "1 4 4 4 4", 0, true,
         false},
        {"no world recap planned", [](Waiting::Frame& f) { f.m_hasWorldRecap = false; }, "1 4 4 4 4", 0, true, false},
        {"only this screen planned", [](Waiting::Frame& f) { f.m_hasNextScreen = false; f.m_nextScreenReady = false; },
         "4 4 4 4 4", 0, false, false},
        {"the theme results not yet due", [](Waiting::Frame& f) { f.m_sessionRecapStart = 100.0; }, "1 2 2 2 2", 1,
         false, false},
        {"no theme to wait for", [](Waiting::Frame& f) { f.m_sessionRecapStart = 100.0; f.m_hasCommunityStats = false; },
         "1 2 3 4 4", 1, true, true},
        {"the scores already there", [](Waiting::Frame& f) { f.m_sessionRecapStart = 100.0; f.m_canGetCommunityScore = true; },
         "1 2 3 4 4", 1, true, true},
        {"top players not available", [](Waiting::Frame& f) { f.m_canGetTopPlayer = false; }, "1 2 3 3 3", 1, false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Waiting screen;
        std::string states;
        int sent = 0;
        bool done = false;
        for (f64 now : {0.0, 6.0, 11.0, 12.0, 13.0})
        {
            Waiting::Frame f = afterSong(now);
            c.change(f);
            const Waiting::EStepResult result = screen.step(f);
            sent += result == Waiting::Step_SendScore;
            done = done || result == Waiting::Step_Done;
            states += (states.empty() ? "" : " ") + std::to_string(screen.m_waitingState);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(sent, c.scoresSent);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(screen.m_dancerCardsRequested != 0, c.dancerCards);
    }
}

// The screen waits while the song plays, and a lone planned screen waits
// for the next song's screens to be added and ready.
TEST(GvxWaitingRecap, WaitsForTheSongAndTheNextScreen)
{
    Waiting screen;
    Waiting::Frame f = afterSong(0.0);
    f.m_afterSong = false;
    f.m_songPlaying = true;
    EXPECT_EQ(screen.step(f), Waiting::Step_Wait);
    EXPECT_EQ(screen.m_waitingState, u32(Waiting::WaitSongEnd));
    f.m_songPlaying = false;
    f.m_hasNextScreen = false;
    f.m_nextScreenReady = false;
    screen.step(f);
    ASSERT_EQ(screen.m_waitingState, u32(Waiting::WaitNextScreen));
    EXPECT_EQ(screen.step(f), Waiting::Step_Wait);
    f.m_nextScreenReady = true;
    EXPECT_EQ(screen.step(f), Waiting::Step_Done);
}
