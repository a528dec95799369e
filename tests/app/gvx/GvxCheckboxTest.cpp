/*
 * Checks how a checkbox widget keeps its stored value and its visible state in step. setChecked
 * changes both, changeState stands for the cursor moving over the box, and a lock or a checked
 * value holds the visible state against it. initializeStates has to run first, because it builds
 * the states the other calls move between.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox_GVX.h"
#include "QK/gameplay/components/UI/QK_UIWidgetState.h"

#include <gtest/gtest.h>

namespace
{

using namespace QAN;
using Box = QK_UIWidgetGroupMenu_Checkbox_GVX;

TEST(GvxCheckbox, SixStatesEighteenTransitionsAndASticky)
{
    Box box;
    box.initializeStates();
    EXPECT_EQ(box.m_states.size(), 6u);
    EXPECT_EQ(box.m_transitions.size(), 18u);
    for (EWidgetStateID id : {ST_Enabled, ST_Highlighted, ST_Disabled, ST_Focused, ST_Selected, ST_Checked})
        EXPECT_NE(box.getState(id), nullptr) << id;
    // There is no separate unchecked state: a cleared box shows ST_Enabled.
    EXPECT_EQ(box.getState(ST_Unchecked), nullptr);
    EXPECT_EQ(box.getCurrentStateID(), ST_Enabled);

    box.setChecked(1);
    EXPECT_EQ(box.getCurrentStateID(), ST_Checked);
    for (EWidgetStateID cursor : {ST_Highlighted, ST_Focused, ST_Selected, ST_Enabled, ST_Disabled})
    {
        box.changeState(cursor);
        EXPECT_EQ(box.getCurrentStateID(), ST_Checked) << "a checked box keeps its look under " << cursor;
    }
    box.setChecked(0);
    EXPECT_EQ(box.getCurrentStateID(), ST_Enabled);
    box.changeState(ST_Highlighted);
    EXPECT_EQ(box.getCurrentStateID(), ST_Highlighted);
}

TEST(GvxCheckbox, LockedStoresTheValueButKeepsItsLook)
{
    Box box;
    box.initializeStates();
    box.setLocked(1);
    box.setChecked(1);
    EXPECT_EQ(box.m_checked, 1);
    EXPECT_EQ(box.getCurrentStateID(), ST_Enabled);
    box.changeState(ST_Highlighted);
    EXPECT_EQ(box.getCurrentStateID(), ST_Enabled);
    // Unlocking is followed by an explicit changeState, which is what brings the look in line with
    // the value stored under the lock.
    box.setLocked(0);
    box.changeState(ST_Checked);
    EXPECT_EQ(box.getCurrentStateID(), ST_Checked);
}

TEST(GvxCheckbox, CookedCheckedStartsChecked)
{
    Box box;
    box.m_defaultStateID = ST_Checked;
    box.initializeStates();
    // This step turns the default state into the stored value, so m_checked is read only after it.
    box.onElementsReady();
    EXPECT_EQ(box.m_checked, 1);
    EXPECT_EQ(box.getCurrentStateID(), ST_Checked);
    box.changeState(ST_Highlighted);
    EXPECT_EQ(box.getCurrentStateID(), ST_Checked);
}

} // namespace
