// The video clock on the engine's frame time: started, paused, resumed,
// stopped and reset as the engine's elapsed time moves on.

#include "engine/singleton/Singletons.h"
#include "engine/vexo/VexoClockSystem.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;

class VexoClockSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = Singletons::get()->m_elapsedTime; }
    void TearDown() override { Singletons::get()->m_elapsedTime = m_saved; }
    // Moves the engine's time to `t` seconds and lets the clock see it.
    void at(f32 t)
    {
        Singletons::get()->m_elapsedTime = t;
        m_clock.update(0.0f);
    }

    VexoClockSystem m_clock;
    f32 m_saved = 0.0f;
};

TEST_F(VexoClockSystemTest, PausedSpansAreLeftOutAndAStopHoldsTheTime)
{
    // Each step: the engine time, what is done at it, then the clock's time.
    enum Op { None, Start, Pause, Resume, Stop, Reset };
    struct Step
    {
        f32 t;
        Op op;
        f64 time;
        bool paused;
    };
    const Step steps[] = {
        {1.0f, None, 0.0, false},     // before start
        {2.0f, Start, 0.0, false},    //
        {3.5f, None, 1.5, false},     //
        {4.0f, Pause, 2.0, true},     //
        {6.0f, None, 2.0, true},      // held at the pause instant
        {6.0f, Pause, 2.0, true},     // a second pause keeps the first instant
        {7.0f, Resume, 2.0, false},   // three seconds paused
        {8.0f, None, 3.0, false},     //
        {8.0f, Resume, 3.0, false},   // a resume while running changes nothing
        {9.0f, Stop, 4.0, false},     //
        {12.0f, None, 4.0, false},    // held at the stop instant
        {13.0f, Start, 0.0, false},   // a new start counts from there
        {14.0f, None, 1.0, false},    //
        {15.0f, Reset, 0.0, false},   // not started again
        {16.0f, None, 0.0, false},    //
    };
    for (const Step& s : steps)
    {
        Singletons::get()->m_elapsedTime = s.t;
        switch (s.op)
        {
        case Start: m_clock.start(); break;
        case Pause: m_clock.pause(); break;
        case Resume: m_clock.resume(); break;
        case Stop: m_clock.stop(); break;
        case Reset: m_clock.reset(5.0f); break;
        default: m_clock.update(0.0f); break;
        }
        EXPECT_DOUBLE_EQ(m_clock.getTime(), s.time) << "at " << s.t << " op " << int(s.op);
        EXPECT_EQ(m_clock.isPaused(), s.paused) << "at " << s.t << " op " << int(s.op);
    }
}

TEST_F(VexoClockSystemTest, TheTimeMovesWithEachFrameOnly)
{
    at(10.0f);
    m_clock.start();
    // The decoder threads read the time the last frame left.
    Singletons::get()->m_elapsedTime = 10.5f;
    EXPECT_DOUBLE_EQ(m_clock.getTime(), 0.0);
    m_clock.update(123.0f);
    EXPECT_DOUBLE_EQ(m_clock.getTime(), 0.5);
    at(11.25f);
    EXPECT_DOUBLE_EQ(m_clock.getTime(), 1.25);
}

} // namespace
