/*
 * Exercises InputUtils directly, without a manager: first how raw values turn into press, hold and
 * dirty states, then how a ZInput's query string decides whether a pad matched. The edge tests
 * push one SInputInfo through a sequence of updates, so each row depends on the rows before it.
 * The query tests fill the info by hand and call UpdateActionInput, which reports a match by
 * storing the frame number in that pad's m_matchFrameID.
 */
#include "ZInputTestSupport.h"

#include "engine/zinput/InputDeviceTypes.h"
#include "engine/zinput/InputUtils.h"
#include "engine/zinput/ZInput.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using namespace zinputtest;

// A raw reading is only down or up. HOLD never comes from here; ProcessButton derives it from the
// status that the previous update left in its first argument.
SInputInfo rawButton(bool down)
{
    SInputInfo raw;
    raw.m_buttonInfo.m_status = down ? BUTTONSTATUS_PRESS : BUTTONSTATUS_NONE;
    return raw;
}

SInputInfo rawAxis(f32 value)
{
    SInputInfo raw;
    raw.m_axisInfo.m_axis = value;
    return raw;
}

TEST(InputEdges, ButtonPressLastsOneUpdateAndReleaseIsDirtyOnce)
{
    ManualClock clock;
    struct Step { bool down; EButtonStatus status; s32 dirty; };
    // Dirty marks a change of status, not just a press or release: step 2 goes from PRESS to HOLD
    // and is still dirty, step 3 stays in HOLD and is not. Step 7 releases straight from PRESS,
    // with no HOLD between.
    const Step steps[] = {
        {false, BUTTONSTATUS_NONE, 0}, {true, BUTTONSTATUS_PRESS, 1}, {true, BUTTONSTATUS_HOLD, 1},
        {true, BUTTONSTATUS_HOLD, 0},  {false, BUTTONSTATUS_NONE, 1}, {false, BUTTONSTATUS_NONE, 0},
        {true, BUTTONSTATUS_PRESS, 1}, {false, BUTTONSTATUS_NONE, 1},
    };
    SInputInfo cur;
    cur.m_type = INPUTTYPE_BUTTON;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        // Each step gets its own time, so the final m_pressTime identifies the step that set it:
        // 10 + 6 = 16.
        clock.now = 10.0 + f64(i);
        // Cleared before each update so that the value checked below belongs to this step alone.
        cur.m_dirty = 0;
        InputUtils::ProcessButton(cur, rawButton(steps[i].down));
        EXPECT_EQ(cur.m_buttonInfo.m_status, steps[i].status) << "step " << i;
        EXPECT_EQ(cur.m_dirty, steps[i].dirty) << "step " << i;
    }
    // The last press was step 6.
    EXPECT_DOUBLE_EQ(cur.m_pressTime, 16.0);
}

TEST(InputEdges, AxisFollowsItsValue)
{
    ManualClock clock;
    struct Step { f32 raw; EButtonStatus status; s32 dirty; };
    // Unlike a held button, an axis away from zero stays dirty even when its value repeats, as
    // with the second 0.7. The return to zero is dirty once more, and only the next zero is quiet.
    const Step steps[] = {
        {0.0f, BUTTONSTATUS_NONE, 0}, {0.5f, BUTTONSTATUS_PRESS, 1}, {0.7f, BUTTONSTATUS_HOLD, 1},
        {0.7f, BUTTONSTATUS_HOLD, 1}, {0.0f, BUTTONSTATUS_NONE, 1},  {0.0f, BUTTONSTATUS_NONE, 0},
    };
    SInputInfo cur;
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        cur.m_dirty = 0;
        InputUtils::ProcessAxis(cur, rawAxis(steps[i].raw));
        EXPECT_EQ(cur.m_axisInfo.m_status, steps[i].status) << "step " << i;
        EXPECT_EQ(cur.m_dirty, steps[i].dirty) << "step " << i;
        EXPECT_EQ(cur.m_axisInfo.m_axis, steps[i].raw) << "step " << i;
    }
}

TEST(InputQueries, OneEvaluationPerCase)
{
    ManualClock clock;
    struct Case
    {
        const char* what;
        EInputType type;
        u32 status;  // button or axis status
        f32 first;   // axis value or acc.x
        s32 dirty;
        const char* query;
        // A range of 0 to 0 sets no limit, so 0.3 passes there. The range 0.2 to 0.8 excludes both
        // ends: 0.5 matches, 0.2 and 0.8 do not.
        f32 low, high;
        bool match;
    };
    // Status NONE is ambiguous by itself: with dirty 1 it is the update of the release, which
    // RELEASE and AXIS both accept, and with dirty 0 it is rest, which neither accepts. The last
    // two rows differ only in the sign of zero. Since -0.0 == 0.0 in a float comparison, they
    // would not come out differently if x were merely compared with zero.
    const Case cases[] = {
        {"axis in range", INPUTTYPE_AXIS, BUTTONSTATUS_HOLD, 0.5f, 0, "AXIS", 0.2f, 0.8f, true},
        {"axis at the open upper bound", INPUTTYPE_AXIS, BUTTONSTATUS_HOLD, 0.8f, 1, "AXIS", 0.2f, 0.8f, false},
        {"range blocks PRESS too", INPUTTYPE_AXIS, BUTTONSTATUS_PRESS, 0.8f, 1, "PRESS", 0.2f, 0.8f, false},
        {"axis at the lower bound", INPUTTYPE_AXIS, BUTTONSTATUS_HOLD, 0.2f, 0, "HOLD", 0.2f, 0.8f, false},
        {"axis PRESS reads the axis status", INPUTTYPE_AXIS, BUTTONSTATUS_PRESS, 0.3f, 1, "PRESS", 0, 0, true},
        {"axis released and dirty", INPUTTYPE_AXIS, BUTTONSTATUS_NONE, 0.0f, 1, "AXIS", 0, 0, true},
        {"axis resting", INPUTTYPE_AXIS, BUTTONSTATUS_NONE, 0.0f, 0, "AXIS", 0, 0, false},
        {"button PRESS", INPUTTYPE_BUTTON, BUTTONSTATUS_PRESS, 0, 1, "PRESS", 0, 0, true},
        {"button held is no PRESS", INPUTTYPE_BUTTON, BUTTONSTATUS_HOLD, 0, 0, "PRESS", 0, 0, false},
        {"button HOLD", INPUTTYPE_BUTTON, BUTTONSTATUS_HOLD, 0, 0, "HOLD", 0, 0, true},
        {"button RELEASE in its update", INPUTTYPE_BUTTON, BUTTONSTATUS_NONE, 0, 1, "RELEASE", 0, 0, true},
        {"button up and quiet", INPUTTYPE_BUTTON, BUTTONSTATUS_NONE, 0, 0, "RELEASE", 0, 0, false},
        {"button AXIS while down", INPUTTYPE_BUTTON, BUTTONSTATUS_HOLD, 0, 0, "AXIS", 0, 0, true},
        {"unknown query", INPUTTYPE_BUTTON, BUTTONSTATUS_PRESS, 0, 1, "TAP", 0, 0, false},
        {"accelerometer x of -0.0 is set", INPUTTYPE_ACCELEROMETER, 0, -0.0f, 0, "AXIS", 0, 0, true},
        {"accelerometer x of +0.0 is not", INPUTTYPE_ACCELEROMETER, 0, 0.0f, 0, "AXIS", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SInputInfo info;
        info.m_type = c.type;
        info.m_dirty = c.dirty;
        if (c.type == INPUTTYPE_AXIS)
        {
            info.m_axisInfo.m_axis = c.first;
            info.m_axisInfo.m_status = EButtonStatus(c.status);
        }
        else if (c.type == INPUTTYPE_BUTTON)
            info.m_buttonInfo.m_status = EButtonStatus(c.status);
        else
            info.m_accelerometerInfo.m_acc.x = c.first;
        ZInput input;
        input.m_query = StringID(c.query);
        input.m_axisRange = Vec2d(c.low, c.high);
        // Two pad states, of which only index 1 is updated, so a write to the wrong pad shows up
        // in entry 0. Frame 7 is used because an untouched state holds 0.
        input.m_player.resize(2);
        InputUtils::UpdateActionInput(input, info, 1, 7);
        EXPECT_EQ(input.m_player[1].m_matchFrameID == 7, c.match) << c.what;
        EXPECT_EQ(input.m_player[0].m_matchFrameID, 0u) << c.what << ": another pad's state changed";
    }
    // After the update an unrecognised query is held as QUERY_MAX, which a mere failure to match
    // in the table above would not reveal.
    ZInput unknown;
    unknown.m_query = StringID("TAP");
    unknown.m_player.resize(1);
    InputUtils::UpdateActionInput(unknown, SInputInfo(), 0, 1);
    EXPECT_EQ(unknown.m_translatedQuery, QUERY_MAX);
}

// y over consecutive frames 1/60 s apart; the frames in which ACC matches.
TEST(InputQueries, AccelerometerSwingMatchesOnceInTheThresholdsDirection)
{
    struct Case
    {
        const char* what;
        f32 threshold;
        // Seconds on the manual clock, as is step. After a match at frame 2, a step of 1/60 puts
        // frame 3 inside the 0.5 delay, while a step of 1.0 puts it outside.
        f32 delay;
        std::vector<f32> ys;
        f64 step;
        std::vector<u32> frames;
    };
    // In the second row the delay has run out by the 2.8 frame too, yet it does not match because
    // y is falling from 3.0. The last three rows use a delay of 0, so the delay cannot be the
    // reason they stay silent.
    const Case cases[] = {
        {"rising past 2.0; 3.0 within the delay; 2.8 falling", 2.0f, 0.5f, {0.0f, 2.5f, 3.0f, 2.8f}, 1.0 / 60, {2}},
        {"the delay alone holds back the 3.0 frame", 2.0f, 0.5f, {0.0f, 2.5f, 3.0f, 2.8f}, 1.0, {2, 3}},
        // The swing moves away from rest in the threshold's direction.
        {"negative threshold: the -2.5 frame, not the return", -2.0f, 0.5f, {0.0f, -2.5f, -2.2f}, 1.0 / 60, {2}},
        {"wrong side of zero", 2.0f, 0.0f, {0.0f, -2.5f, -3.0f}, 1.0, {}},
        {"below the threshold", 2.0f, 0.0f, {0.0f, 1.5f, 1.9f}, 1.0, {}},
        {"zero threshold never matches", 0.0f, 0.0f, {0.0f, 1.0f, 2.0f}, 1.0, {}},
    };
    for (const Case& c : cases)
    {
        ManualClock clock;
        ZInput input;
        input.m_query = StringID("ACC");
        input.m_threshold = c.threshold;
        input.m_delay = c.delay;
        input.m_player.resize(1);
        SInputInfo info;
        info.m_type = INPUTTYPE_ACCELEROMETER;
        std::vector<u32> matched;
        for (size_t i = 0; i < c.ys.size(); ++i)
        {
            // Frames count from 1, because 0 is what a state that never matched holds.
            const u32 frame = u32(i + 1);
            clock.now = 10.0 + c.step * f64(i);
            // The old reading has to be saved before y is overwritten; otherwise both would be
            // equal and the swing would have no direction.
            info.m_accelerometerInfo.m_prevAcc = info.m_accelerometerInfo.m_acc;
            info.m_accelerometerInfo.m_acc.y = c.ys[i];
            InputUtils::UpdateActionInput(input, info, 0, frame);
            // m_matchFrameID keeps the last matching frame, so only equality with the current
            // number means a match now.
            if (input.m_player[0].m_matchFrameID == frame)
                matched.push_back(frame);
        }
        EXPECT_EQ(matched, c.frames) << c.what;
    }
}

} // namespace
