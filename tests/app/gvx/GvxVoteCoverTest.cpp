/*
 * Checks how a song cover changes state, plays its labels and runs its preview, and how the vote
 * page tracks the choice and the winner through its covers. The cover cases drive a lone widget
 * and read its label history, which keeps growing until it is cleared, so checks on exact labels
 * clear it first. The page cases bind four covers by tag: a press travels from cover to page
 * through m_votePage, while setSelectedButton and setWinnerButton act from page to covers. The
 * last case runs the presentation helpers on a cover and a text box. Songs are lent to covers by
 * pointer and unhooked before they are destroyed.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SongPrez.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIPage_GVX_VoteSong.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverSongVoteGVX.h"
#include "GvxWidgetActors.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Cover = QK_UIWidgetGroupMenu_CoverSongVoteGVX;
using Page = QK_UIPage_GVX_VoteSong;

// Copies the history into std::string so that comparisons go by content, not by pointer, and a
// failed check prints the labels in order.
std::vector<std::string> labels(const QK_UIWidgetGroup& group)
{
    std::vector<std::string> out;
    for (const String8& label : group.getLabelHistory())
        out.emplace_back(label.cStr());
    return out;
}

vector<u64> ids(std::initializer_list<u64> list)
{
    vector<u64> out;
    for (u64 id : list)
        out.push_back(id);
    return out;
}

// Looks for the label anywhere in the history, for checks where other labels may have played too;
// use labels() when order and count matter.
bool played(const QK_UIWidgetGroup& group, const char* label)
{
    for (const std::string& l : labels(group))
        if (l == label)
            return true;
    return false;
}

// A song the cover can be given: a database entry with its description.
struct Song
{
    // The template is filled before it is loaded and handed to the component, and the entry then
    // points at that component. These pointers lead to members of this same object, so a copied
    // Song would still point into the one it was copied from.
    Song()
    {
        tpl.m_mapName = "VoteSong";
        tpl.m_title = String8("Vote Song");
        tpl.onTemplateLoaded(0);
        component.setTemplate(&tpl);
        entry.m_songDesc = &component;
    }
    // The entry only borrows the component. Clearing the pointer here means the entry, which is
    // destroyed first as the last member, no longer refers to it.
    ~Song() { entry.m_songDesc = nullptr; }
    QK_SongDescTemplate tpl;
    QK_SongDescComponent component;
    QK_SongDatabaseEntry entry;
};

TEST(GvxVoteCover, FourStatesSevenLabelledChanges)
{
    Cover cover;
    EXPECT_EQ(cover.getCoverType(), CVF_COVERTYPE_GVX_VOTE);
    cover.initializeStates();
    ASSERT_EQ(cover.m_states.size(), 4u);
    EXPECT_EQ(cover.m_transitions.size(), 7u);
    EXPECT_EQ(cover.getState(ST_Focused), nullptr);
    struct Case
    {
        EWidgetStateID to;
        const char* label;
    };
    // Enabled -> Disabled -> Enabled -> Highlighted -> Selected -> Enabled
    // -> Highlighted -> Enabled; then Highlighted -> Disabled has no label.
    const Case cases[] = {{ST_Disabled, "DISABLE"},  {ST_Enabled, "ENABLE"},   {ST_Highlighted, "FOCUS"},
                          {ST_Selected, "SELECT"},   {ST_Enabled, "UNSELECT"}, {ST_Highlighted, "FOCUS"},
                          {ST_Enabled, "UNFOCUS"},   {ST_Highlighted, "FOCUS"}, {ST_Disabled, nullptr}};
    // Each case starts from the state the previous one left, so the order of the table matters.
    // FOCUS comes up three times, always from Enabled, so the eight labelled steps show six
    // different changes.
    for (const Case& c : cases)
    {
        cover.clearLabelHistory();
        cover.changeState(c.to);
        EXPECT_EQ(cover.getCurrentStateID(), c.to);
        // A null label stands for an empty history: the last step must still reach Disabled, but
        // without playing anything.
        EXPECT_EQ(labels(cover), c.label ? std::vector<std::string>{c.label} : std::vector<std::string>{}) << c.to;
    }
}

TEST(GvxVoteCover, PreviewOncePerHighlightAndStoppedByTheLock)
{
    Song song;
    Cover cover;
    cover.initializeStates();
    cover.m_databaseEntry = &song.entry;
    cover.changeState(ST_Highlighted);
    EXPECT_EQ(cover.m_isPlayingPreview, 1);
    // Runs the highlight transition again while the cover is already highlighted and its preview
    // is on.
    cover.triggerTransition(ST_Enabled, ST_Highlighted);
    EXPECT_EQ(cover.m_isPlayingPreview, 1) << "a second highlight starts nothing new";
    cover.changeState(ST_Enabled);
    EXPECT_EQ(cover.m_isPlayingPreview, 0) << "any other change stops it";

    cover.changeState(ST_Highlighted);
    ASSERT_EQ(cover.m_isPlayingPreview, 1);
    cover.setLocked(1);
    EXPECT_EQ(cover.m_isPlayingPreview, 0) << "locking stops the preview";
    // None of the three changes takes effect, so each one is tried from the same Highlighted
    // state.
    for (EWidgetStateID id : {ST_Enabled, ST_Selected, ST_Disabled})
    {
        cover.changeState(id);
        EXPECT_EQ(cover.getCurrentStateID(), ST_Highlighted) << "a locked cover keeps its state under " << id;
    }
    cover.gainFocus(2);
    EXPECT_FALSE(cover.hasFocus(2)) << "a locked cover takes no focus";
    cover.setSelected(1);
    EXPECT_EQ(cover.m_isSelected, 0) << "nor a selection";
    cover.setLocked(0);

    // No description, or no preview wanted: never a preview.
    Cover bare;
    bare.initializeStates();
    bare.changeState(ST_Highlighted);
    EXPECT_EQ(bare.m_isPlayingPreview, 0);
    Cover quiet;
    quiet.initializeStates();
    quiet.m_databaseEntry = &song.entry;
    // This cover has the same song as the first one, so the flag alone must be what keeps the
    // preview off.
    quiet.m_needPreview = 0;
    quiet.changeState(ST_Highlighted);
    EXPECT_EQ(quiet.m_isPlayingPreview, 0);
    // The covers borrow the entry from the local song, so they let go of it before the test ends.
    cover.m_databaseEntry = nullptr;
    quiet.m_databaseEntry = nullptr;
}

TEST(GvxVoteCover, SelectedCoverKeepsItsLookWhenThePadMovesOn)
{
    Cover cover;
    cover.initializeStates();
    // Puts pad 0 on the cover so that loseFocus(0) has a player to remove.
    cover.addPlayerOver(0);
    cover.changeState(ST_Highlighted);
    cover.changeState(ST_Selected);
    cover.setSelected(1);
    EXPECT_EQ(cover.m_isSelected, 1);
    // Losing the focus removes the player, but m_isSelected keeps the state at Selected. Without
    // it the cover goes back to Enabled, as the later step with pad 1 shows.
    cover.loseFocus(0);
    EXPECT_EQ(cover.getCurrentStateID(), ST_Selected);
    EXPECT_TRUE(cover.getPlayerOver().empty());

    cover.clearLabelHistory();
    cover.setSelected(0);
    EXPECT_EQ(cover.m_isSelected, 0);
    EXPECT_EQ(cover.getCurrentStateID(), ST_Enabled);
    EXPECT_EQ(labels(cover), (std::vector<std::string>{"UNSELECT", "UNSELECT"})) << "the change's label, then its own";
    cover.clearLabelHistory();
    cover.setSelected(0);
    EXPECT_TRUE(labels(cover).empty()) << "unselecting an unselected cover changes nothing";

    // Not selected: losing the focus puts it back to its normal look.
    cover.changeState(ST_Highlighted);
    cover.addPlayerOver(1);
    cover.loseFocus(1);
    EXPECT_EQ(cover.getCurrentStateID(), ST_Enabled);

    // Leaving the page hides the pastille and drops the chosen look.
    cover.setSelected(1);
    cover.clearLabelHistory();
    cover.onBecomeInactive();
    // Here the cover was selected from Enabled without passing through ST_Selected, and UNSELECT
    // is expected once, not twice as above.
    EXPECT_EQ(labels(cover), (std::vector<std::string>{"HIDE_PASTILLE", "UNSELECT"}));
}

// The vote page with four tagged covers and a title, each on an actor.
class GvxVotePage : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* tags[] = {"FirstVoteId", "SecondVoteId", "ThirdVoteId", "fourthvoteid"};
        for (u32 i = 0; i < 4; ++i)
        {
            m_covers[i] = add<Cover>();
            m_covers[i]->m_voteId = Cover::voteId(i);
            // The tag is set before bindWidget, since the page finds its covers by tag. The fourth
            // tag is in lower case on purpose, to show that case does not matter.
            m_covers[i]->setTag(StringID(tags[i]));
            m_covers[i]->initializeStates();
            // Without this link back, a press on the cover could not reach the page's
            // m_currentSelection.
            m_covers[i]->m_votePage = &m_page;
            m_page.bindWidget(m_covers[i]);
        }
        m_title = add<QK_UIWidgetGroupMenu>();
        m_title->setTag(StringID("Title_Text"));
        m_page.bindWidget(m_title);
        // A group whose tag the page has no place for, bound after the title: a page that took
        // just any group as its title would end up with this one.
        m_other = add<QK_UIWidgetGroupMenu>();
        m_other->setTag(StringID("Something_Else"));
        m_page.bindWidget(m_other);
    }
    // The covers hold a raw pointer to m_page, so the actors go while the page still exists.
    // Member order alone would destroy m_page first, as it is declared after m_actors.
    void TearDown() override { m_actors.clear(); }
    template <class T>
    T* add()
    {
        return m_actors.add<T>();
    }

    QKGvxTest::WidgetActors m_actors;
    Page m_page;
    Cover* m_covers[4] = {};
    QK_UIWidgetGroupMenu* m_title = nullptr;
    QK_UIWidgetGroupMenu* m_other = nullptr;
};

TEST_F(GvxVotePage, CoversBoundByTagWhateverTheCase)
{
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(m_page.getButtonCover(i), m_covers[i]) << i;
    // Index 4 is one past the last cover and gives null.
    EXPECT_EQ(m_page.getButtonCover(4), nullptr);
    EXPECT_EQ(m_page.m_pageTitleRef, m_title->GetActor()->getRef());
    EXPECT_EQ(m_page.m_selectionText, nullptr);
}

TEST_F(GvxVotePage, TwoCandidatesHideTheOtherCoversFarAway)
{
    for (Cover* cover : m_covers)
        cover->clearLabelHistory();
    m_page.resetCovers(ids({11, 12}));
    for (u32 i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_covers[i]->getCurrentStateID(), ST_Enabled) << i;
        // A cover in use passes through Disabled and back even though it was already Enabled, so
        // both labels play.
        EXPECT_EQ(labels(*m_covers[i]), (std::vector<std::string>{"DISABLE", "ENABLE"})) << i;
        EXPECT_TRUE(m_covers[i]->isEnabled());
    }
    for (u32 i = 2; i < 4; ++i)
    {
        EXPECT_EQ(m_covers[i]->getCurrentStateID(), ST_Disabled) << i;
        EXPECT_TRUE(played(*m_covers[i], "HIDE")) << i;
        EXPECT_FALSE(m_covers[i]->isEnabled());
        // With two candidates, covers 2 and 3 are not just disabled but also moved off to the
        // far-away position.
        EXPECT_EQ(m_covers[i]->GetActor()->get2DPos().m_x, QK_UIWidgetGroup::QK_UI_farAway.getX()) << i;
    }
    // The entry animation made for the number of candidates; none for the
    // others.
    const std::pair<u32, std::string> anims[] = {{0, ""},          {1, ""},          {2, "2_CHOICES"},
                                                  {3, "3_CHOICES"}, {4, "4_CHOICES"}, {5, ""}};
    // Only 2, 3 and 4 candidates have a label; 0, 1 and 5 must give an empty string.
    for (const auto& [count, label] : anims)
        EXPECT_EQ(Page::choicesLabel(count), label) << count;
}

TEST_F(GvxVotePage, ChoosingMovesTheSelectedLook)
{
    m_page.resetCovers(ids({11, 12, 13}));
    // A press on the second cover records its index through the page.
    m_covers[1]->changeState(ST_Highlighted);
    m_covers[1]->changeState(ST_Selected);
    EXPECT_EQ(m_page.m_currentSelection, 1u);
    // The page also marks the pressed cover as selected; the test never calls setSelected itself.
    EXPECT_EQ(m_covers[1]->m_isSelected, 1);

    for (Cover* cover : m_covers)
        cover->clearLabelHistory();
    // Moves the choice from cover 1 to cover 0 from the page's side, with no press on either
    // cover.
    m_page.setSelectedButton(0);
    EXPECT_EQ(m_page.m_currentSelection, 0u);
    EXPECT_EQ(m_covers[0]->m_isSelected, 1);
    EXPECT_EQ(m_covers[1]->m_isSelected, 0);
    EXPECT_EQ(m_covers[1]->getCurrentStateID(), ST_Enabled);
    EXPECT_TRUE(played(*m_covers[1], "UNSELECT"));
    EXPECT_FALSE(played(*m_covers[2], "UNSELECT")) << "a cover never chosen is left alone";

    m_covers[1]->clearLabelHistory();
    m_page.setSelectedButton(0);
    EXPECT_TRUE(labels(*m_covers[1]).empty()) << "the same choice again does nothing";

    // Once the vote has closed, a press changes nothing.
    for (Cover* cover : m_covers)
        cover->setLocked(1);
    // A locked cover refuses the change to Selected, so no new choice reaches the page and the
    // index stays at 0.
    m_covers[2]->changeState(ST_Selected);
    EXPECT_EQ(m_page.m_currentSelection, 0u);
}

TEST_F(GvxVotePage, PhasesWinnerAndCursor)
{
    m_page.setVoteState(Page::GVX_VoteSongState_WaitResult, 0);
    EXPECT_EQ(m_page.m_voteState, Page::GVX_VoteSongState_WaitResult);
    // The title ids are written out as numbers, so changing one in the page makes this fail until
    // the table is changed too.
    const std::pair<Page::GVX_VoteSongState, s32> titles[] = {{Page::GVX_VoteSongState_Vote, 8556},
                                                              {Page::GVX_VoteSongState_WaitResult, 8559},
                                                              {Page::GVX_VoteSongState_ShowResults, 8560},
                                                              {Page::GVX_VoteSongState_ShowWinner, -1}};
    for (const auto& [state, title] : titles)
        EXPECT_EQ(Page::titleOf(state), title) << state;

    // The winner's cover plays its win; without a song of its own only the
    // cover one.
    m_covers[2]->clearLabelHistory();
    m_page.setWinnerButton(2);
    EXPECT_EQ(m_page.m_currentWinner, 2u);
    EXPECT_EQ(labels(*m_covers[2]), std::vector<std::string>{"SONGPREZ_VOTEWIN_ONLYCOVER"});
    Song song;
    m_covers[3]->m_databaseEntry = &song.entry;
    m_covers[3]->clearLabelHistory();
    m_page.setWinnerButton(3);
    EXPECT_EQ(labels(*m_covers[3]), std::vector<std::string>{"SONGPREZ_VOTEWIN"});
    // The song is a local and dies when the test body ends, before TearDown clears the actors.
    // Without this line cover 3 would be left pointing at a destroyed entry.
    m_covers[3]->m_databaseEntry = nullptr;
    m_page.setWinnerButton(Page::NONE);
    EXPECT_EQ(m_page.m_currentWinner, Page::NONE);

    // No cover is ever recorded first, so the cursor's change is refused.
    EXPECT_FALSE(m_page.onButtonChange(m_covers[1]->GetActor(), 0));
    // A null actor must be refused as well, without being recorded as the highlighted cover.
    EXPECT_FALSE(m_page.onButtonChange(nullptr, 0));
    EXPECT_EQ(m_page.m_currentHighlightedCover, nullptr);
}

// The presentation: a song the database does not know leaves the cover as
// it was (unlocked, nothing played), a known one locks and shows it; only a
// community theme writes its two sides, a vote or coach theme empties the
// text.
TEST(GvxSongPrez, CoverOfAKnownSongOnlyAndThemeTextOfACommunityThemeOnly)
{
    Song song;
    QKGvxTest::WidgetActors actors;
    Cover* cover = actors.add<Cover>();
    cover->initializeStates();
    cover->clearLabelHistory();
    QK_GS_GVX_SongPrez::showCover(*cover, nullptr);
    EXPECT_EQ(cover->m_locked, 0);
    EXPECT_EQ(cover->m_databaseEntry, nullptr);
    EXPECT_TRUE(labels(*cover).empty());
    QK_GS_GVX_SongPrez::showCover(*cover, &song.entry);
    EXPECT_EQ(cover->m_locked, 1);
    EXPECT_EQ(cover->m_databaseEntry, &song.entry);
    EXPECT_TRUE(played(*cover, "SONGPREZ")) << "a song without albums shows its expanded presentation";

    auto* theme = actors.add<QK_UIWidgetGroupMenu>();
    UITextBox* text = actors.addText(*theme, "text");
    const LocalisationId sides(QK_GS_GVX_SongPrez::LOCID_THEMEPRESENTATION);
    const std::pair<EPlaylistThemeType, bool> cases[] = {{EPlaylistThemeType_CommunitySelection, true},
                                                         {EPlaylistThemeType_VoteForSong, false},
                                                         {EPlaylistThemeType_CoachSelection, false},
                                                         {EPlaylistThemeType_None, false}};
    for (const auto& [type, shown] : cases)
    {
        SCOPED_TRACE(int(type));
        // Whatever the last presentation wrote.
        text->setText(String8("Cats or Dogs"), 0);
        // Each round starts with the two-sided text in place, so the types that show nothing pass
        // only if showTheme really clears it, and no round depends on the one before.
        text->setLoc(sides);
        QK_GS_GVX_SongPrez::showTheme(*theme, type, String8("Cats"), String8("Dogs"));
        EXPECT_EQ(text->getLoc() == sides, shown);
        if (!shown)
        {
            EXPECT_STREQ(text->getText().cStr(), "");
        }
    }
    cover->m_databaseEntry = nullptr;
}

} // namespace
