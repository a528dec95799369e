// The extras page on a bare page actor with its four tagged checkboxes (and
// one without a tag): the boxes show the game's options when the entry ends,
// the page follows the clicks, and leaving writes the options back only when
// one of them changed.

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Extra.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "RecapTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

class ExtrasPageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Extra();
        Actor& page = addActor("UI_PageExtra", m_page);
        for (const char* tag : {"PICTOS", "FEEDBACKS", "HELPSCREENS", "AUTODANCE", "OTHER"})
        {
            auto* box = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu_Checkbox();
            box->setTag(StringID(tag));
            addActor(tag, box, &page);
            m_boxes.push_back(box);
        }
        m_game.setOptions(1, 0, 1, 0);
    }
    std::array<int, 4> options() const
    {
        return {m_game.getOption(0), m_game.getOption(1), m_game.getOption(2), m_game.getOption(3)};
    }
    // The player clicks box `i`: it toggles, then tells its page.
    void click(u32 i)
    {
        m_boxes[i]->setChecked(m_boxes[i]->isChecked() ? 0 : 1);
        m_page->OnButtonClick(m_boxes[i]->GetActor(), 0);
    }

    QK_GameManager m_game;
    QK_UIPage_Extra* m_page = nullptr;
    std::vector<QK_UIWidgetGroupMenu_Checkbox*> m_boxes;
};

TEST_F(ExtrasPageTest, TheBoxesShowTheOptionsWhenTheEntryEnds)
{
    m_page->InitOptions();
    EXPECT_EQ(m_page->m_pictos, 1);
    EXPECT_EQ(m_page->m_lyricsKaraokeFeedbacks, 0);
    EXPECT_EQ(m_page->m_HelpsScreens, 1);
    EXPECT_EQ(m_page->m_Autodance, 0);
    const int shown[] = {1, 0, 1, 0};
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_boxes[i]->isChecked(), shown[i]) << i;
    EXPECT_EQ(m_boxes[4]->isChecked(), 0) << "an untagged box is left as it was";
}

TEST_F(ExtrasPageTest, LeavingWritesAllFourOptionsOnlyWhenOneChanged)
{
    struct Row
    {
        const char* name;
        std::vector<u32> clicks;
        bool written;
        std::array<int, 4> after;
    };
    const Row rows[] = {
            {"no click", {}, false, {1, 0, 1, 0}},
            {"a box clicked twice", {2, 2}, false, {1, 0, 1, 0}},
            {"the untagged box", {4}, false, {1, 0, 1, 0}},
            {"pictograms off", {0}, true, {0, 0, 1, 0}},
            {"feedback and autodance on", {1, 3}, true, {1, 1, 1, 1}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_game.setOptions(1, 0, 1, 0);
        m_page->InitOptions();
        for (u32 i : row.clicks)
            click(i);
        EXPECT_EQ(m_page->UpdateOptions(), row.written);
        EXPECT_EQ(options(), row.after);
        // A second leave has nothing more to write.
        EXPECT_FALSE(m_page->UpdateOptions());
    }
}

} // namespace
