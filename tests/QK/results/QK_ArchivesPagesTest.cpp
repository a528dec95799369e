// The archives of bought songs on bare page actors: the list page's pages
// of five, counter, arrows, storage tabs and song texts; the decisions of
// the archives' screens (page wrap, SD tab status and errors, the checks
// before a move, the shown progress).

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Action.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Status.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Action.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives_Status.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "RecapTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Holds the list page with the child actors it fills, all built by hand, and keeps pointers to
// them so that a test can hand data to the page and read back what each widget shows.
class ArchivesPagesTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        // The texts are written to memory and loaded back, because the manager takes a serialized
        // localisation. Tests compare against these strings, so a changed text here changes their
        // expected values.
        Localisation_Template texts;
        auto& en = texts.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
        // The bracketed variables are replaced when the text is shown: 12 free blocks become "12
        // free", and the third of three pages becomes "3/3".
        en[LocalisationId{9536}].m_text = "[var:ARC_FREE_BLOCKS] free";
        en[LocalisationId{9538}].m_text = "[var:ARC_CURRENT_PAGE]/[var:ARC_TOTAL_PAGES]";
        en[LocalisationId{7320}].m_text = "No card";
        en[LocalisationId{8606}].m_text = "Classic";
        en[LocalisationId{10117}].m_text = "Damaged";
        en[LocalisationId{7009}].m_text = "Back";
        en[LocalisationId{7319}].m_text = "Cancel";
        ArchiveMemory out;
        texts.serialize(out);
        // A fatal failure in SetUp keeps the test body from running, so no test meets the null
        // m_page.
        ASSERT_TRUE(m_localisation.loadFromMemory(out.getData(), out.getSize(), QAN_LANGUAGE_ENGLISH,
                                                  QAN_LANGUAGE_ENGLISH, 0));
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Shop_Archives();
        Actor& page = addActor("UI_Shop_Archives", m_page);
        // The names come from the page's own list and in its order, so m_buttons[i] shows the song
        // at position i of the page.
        for (const char* name : QK_UIPage_Shop_Archives::s_songButtonNames)
        {
            auto* button = addGroup<QK_UIWidgetGroupMenu>(name, &page);
            for (const char* flag : {"ui_songtitle", "ui_artistname", "ui_maptype", "ui_blocks"})
                addTextElement(*button, flag);
            m_buttons.push_back(button);
        }
        // The order fixes the indices the tests use: m_tabs[0] is the NAND tab, m_tabs[1] the SD
        // tab.
        for (const char* name : {QK_UIPage_Shop_Archives::s_tabNAND, QK_UIPage_Shop_Archives::s_tabSD})
        {
            auto* tab = addGroup<QK_UIWidgetGroupMenu>(name, &page);
            addTextElement(*tab, "ui_sub");
            addTextElement(*tab, "ui_sub_light");
            m_tabs.push_back(tab);
        }
        m_counter = new (MemoryId::mId_Serialization) UITextBox();
        addActor("ui_pagination", m_counter, &page);
        for (const char* name : {"ui_wdg_arrowleft", "ui_wdg_arrowright"})
            m_arrows.push_back(addGroup<QK_UIWidgetGroupMenu_CVFArrow>(name, &page));
    }

    // Song n has the title "Sn" and the id n + 1, so a shown title tells its index in the whole
    // list: "S10" is the eleventh song. Map type and size keep the entry's defaults.
    static std::vector<QK_CachedCatalogEntry> songs(int count)
    {
        std::vector<QK_CachedCatalogEntry> list;
        for (int n = 0; n < count; ++n)
        {
            QK_CachedCatalogEntry entry(u32(n + 1));
            QK_CachedCatalogEntry::copyText(entry.m_title, ("S" + std::to_string(n)).c_str());
            QK_CachedCatalogEntry::copyText(entry.m_artist, "Band");
            list.push_back(entry);
        }
        return list;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const QK_UIWidgetGroupMenu* button : m_buttons)
            out.push_back(textOf(*button, "ui_songtitle"));
        return out;
    }
    // True only when both arrows are enabled; a single disabled one is enough for false.
    bool arrowsShown() const
    {
        for (const QK_UIWidgetGroupMenu_CVFArrow* arrow : m_arrows)
            if (!arrow->isEnabled())
                return false;
        return true;
    }

    LocalisationManager m_localisation;
    QK_UIPage_Shop_Archives* m_page = nullptr;
    std::vector<QK_UIWidgetGroupMenu*> m_buttons;
    std::vector<QK_UIWidgetGroupMenu*> m_tabs;
    UITextBox* m_counter = nullptr;
    std::vector<QK_UIWidgetGroupMenu_CVFArrow*> m_arrows;
};

// Five songs a page; the last page leaves its remaining buttons empty; the
// counter and the arrows only with more than one page; no page, no counter
// and no division for an empty storage.
TEST_F(ArchivesPagesTest, FiveSongsAPageWithCounterAndArrowsOnlyBeyondOnePage)
{
    struct Case
    {
        int count;
        // Counted from 0, while the counter shown to the player counts from 1.
        int page;
        std::vector<std::string> shown;
        std::string counter;
        bool arrows;
    };
    // Eleven songs make pages of 5, 5 and 1, so page 2 shows S10 alone and "3/3". The rows run on
    // the same page actor: four of the buttons filled by the row of 5 songs must be emptied by the
    // row of 6, and the counter "1/3" must vanish for 5 songs, which fit on one page.
    const Case cases[] = {
            {11, 2, {"S10", "", "", "", ""}, "3/3", true},
            {11, 0, {"S0", "S1", "S2", "S3", "S4"}, "1/3", true},
            {5, 0, {"S0", "S1", "S2", "S3", "S4"}, "", false},
            {6, 1, {"S5", "", "", "", ""}, "2/2", true},
            {0, 0, {"", "", "", "", ""}, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        m_page->setData(songs(c.count), c.page, eNAND);
        EXPECT_EQ(titles(), c.shown);
        EXPECT_EQ(std::string(m_counter->getText().cStr()), c.counter);
        EXPECT_EQ(arrowsShown(), c.arrows);
    }
    // A negative count gives no pages, just as 0 does.
    EXPECT_EQ(QK_UIPage_Shop_Archives::getPagesNum(-3), 0);
    EXPECT_EQ(QK_UIPage_Shop_Archives::getPagesNum(0), 0);
    // The last row had no songs, so the artist must have been emptied along with the title.
    EXPECT_EQ(textOf(*m_buttons[0], "ui_artistname"), "");
    m_page->setData(songs(2), 0, eNAND);
    EXPECT_EQ(textOf(*m_buttons[1], "ui_artistname"), "Band");
    // songs() sets no map type; "Classic" is the text 8606 loaded in SetUp.
    EXPECT_EQ(textOf(*m_buttons[1], "ui_maptype"), "Classic");
    EXPECT_EQ(textOf(*m_buttons[1], "ui_blocks"), "") << "the list shows no size";
    m_page->clearData();
    EXPECT_EQ(titles(), (std::vector<std::string>{"", "", "", "", ""}));
    EXPECT_FALSE(arrowsShown());
    // Entered, the page hides its arrows until its first data.
    m_page->setData(songs(7), 0, eNAND);
    // Seven songs make two pages, so the arrows are on before the entry, and it is the entry that
    // has to turn them off.
    m_page->onEnterBegin();
    m_page->Update(0.0f);
    EXPECT_FALSE(arrowsShown());
}

// Only the tag of a song button names a position; a title of 60 bytes
// without an end in its entry shows its first 39.
TEST_F(ArchivesPagesTest, ItemTagsAndOverlongTitles)
{
    // A page has five buttons, so item_4 is the last valid tag; item_5 gives -1, just like tags
    // that name no song button.
    const std::pair<const char*, int> tags[] = {{"item_0", 0}, {"item_4", 4}, {"item_5", -1}, {"sd", -1}, {"", -1}};
    for (const auto& [tag, index] : tags)
        EXPECT_EQ(QK_UIPage_Shop_Archives::getItemIndex(StringID(tag)), index) << tag;

    std::vector<QK_CachedCatalogEntry> list = songs(1);
    // An entry as a hostile save or card could leave it: both texts full.
    std::memset(list[0].m_title, 'T', sizeof(list[0].m_title));
    // Filling the whole array overwrites the terminating zero too, so a reader that looked for one
    // would run past the field.
    std::memset(list[0].m_artist, 'A', sizeof(list[0].m_artist));
    m_page->setData(list, 0, eNAND);
    EXPECT_EQ(textOf(*m_buttons[0], "ui_songtitle"), std::string(39, 'T'));
    EXPECT_EQ(textOf(*m_buttons[0], "ui_artistname"), std::string(39, 'A'));
    // Declared first and assigned on the next line so that the assignment operator runs; an
    // initializer would call the copy constructor instead. The assignment ends the text at index
    // 39 and keeps the id.
    QK_CachedCatalogEntry copy;
    copy = list[0];
    EXPECT_EQ(copy.m_title[39], '\0');
    EXPECT_EQ(copy.m_pid, 1u);
    const std::string sixty(60, 'x');
    // Sixty characters are cut to 39, which leaves index 39 for the terminating zero.
    QK_CachedCatalogEntry::copyText(copy.m_title, sixty.c_str());
    EXPECT_EQ(std::strlen(copy.m_title), 39u);
}

// Each tab shows its free blocks, or the message id it is given for a
// storage that cannot be used, or nothing; the listed storage's tab plays
// CHECKED and the other UNCHECKED.
TEST_F(ArchivesPagesTest, TabsShowFreeBlocksOrWhyTheCardCannotBeUsed)
{
    // The arguments are the free blocks of the NAND, those of the SD card, and the message shown
    // when the card's count is -1.
    m_page->setLocationInfo(12, -1, 7320);
    EXPECT_EQ(textOf(*m_tabs[0], "ui_sub"), "12 free");
    EXPECT_EQ(textOf(*m_tabs[0], "ui_sub_light"), "12 free");
    EXPECT_EQ(textOf(*m_tabs[1], "ui_sub"), "No card");
    EXPECT_EQ(textOf(*m_tabs[1], "ui_sub_light"), "No card");
    // Zero is a real count and is shown as "0 free"; -1 without a message id leaves the tab empty.
    m_page->setLocationInfo(0, -1, 0);
    EXPECT_EQ(textOf(*m_tabs[0], "ui_sub"), "0 free");
    EXPECT_EQ(textOf(*m_tabs[1], "ui_sub"), "");
    EXPECT_EQ(textOf(*m_tabs[1], "ui_sub_light"), "");

    // These two results are dropped on purpose. labels() returns what was played since its last
    // call, so reading it here keeps earlier labels out of the comparisons below.
    labels(*m_tabs[0]);
    labels(*m_tabs[1]);
    m_page->setLocation(eSD);
    EXPECT_EQ(labels(*m_tabs[0]), (std::vector<std::string>{"UNCHECKED"}));
    EXPECT_EQ(labels(*m_tabs[1]), (std::vector<std::string>{"CHECKED"}));
    m_page->setLocation(eNAND);
    EXPECT_EQ(labels(*m_tabs[0]), (std::vector<std::string>{"CHECKED"}));
    EXPECT_EQ(labels(*m_tabs[1]), (std::vector<std::string>{"UNCHECKED"}));
}

// The action and status pages show the chosen song; the status page's back
// widget says "Cancel" while a move runs.
TEST_F(ArchivesPagesTest, ActionAndStatusPagesShowTheChosenSong)
{
    auto* status = new (MemoryId::mId_Gameplay) QK_UIPage_Shop_Archives_Status();
    Actor& page = addActor("UI_Shop_Archives_Status", status);
    std::vector<UITextBox*> lines;
    // The lambda below reads the lines by index, so this order of map type, song and artist is
    // also the order of its result.
    for (const char* name : {"ui_title_maptype", "ui_title_song", "ui_title_artist"})
    {
        lines.push_back(new (MemoryId::mId_Serialization) UITextBox());
        addActor(name, lines.back(), &page);
    }
    auto* back = addGroup<QK_UIWidgetGroupMenu>("ui_wdg_topleft", &page);
    addTextElement(*back, "UI_TXT_Label");
    auto* bar = addGroup<QK_UIWidgetGroup>("ui_wdg_progressbar", &page);
    addTextElement(*bar, "ui_pct");
    addTextElement(*bar, "ui_text");
    // Captures by reference and reads the boxes anew on each call, so it shows the state after the
    // latest change.
    auto shown = [&] {
        return std::vector<std::string>{lines[0]->getText().cStr(), lines[1]->getText().cStr(),
                                        lines[2]->getText().cStr()};
    };

    std::vector<QK_CachedCatalogEntry> list = songs(1);
    status->setInfoTxt(&list[0]);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Classic", "S0", "Band"}));
    status->setInfoTxt(nullptr);
    EXPECT_EQ(shown(), (std::vector<std::string>{"", "", ""}));
    // Takes the page's actor instead of a page component, so it needs no particular page class.
    // With no song and the damaged flag set, only the title line gets a text.
    QK_UIPage_Shop_Archives::setSongInfo(&page, nullptr, 1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"", "Damaged", ""})) << "a damaged song says so in its title";

    status->onEnterBegin();
    // Entering the page writes the 0% itself, before any progress has been reported.
    EXPECT_EQ(textOf(*bar, "ui_pct"), "0%");
    status->setProgress(String8("42%"), 42);
    status->setStatus(String8("Moving"));
    EXPECT_EQ(textOf(*bar, "ui_pct"), "42%");
    EXPECT_EQ(textOf(*bar, "ui_text"), "Moving");
    // 0 stands for a running move and shows "Cancel"; 1 shows "Back".
    status->enableBack(0);
    EXPECT_EQ(textOf(*back, "UI_TXT_Label"), "Cancel");
    status->enableBack(1);
    EXPECT_EQ(textOf(*back, "UI_TXT_Label"), "Back");
}

// An empty storage shows page 0 whatever is asked, never a division by no
// pages; otherwise left from the first page is the last and right from the
// last the first.
TEST(ArchivesScreens, PagesWrapAndAnEmptyStorageStaysOnPageZero)
{
    struct Case
    {
        int wanted, pages, shown;
    };
    // With 3 pages, -1 wraps to 2 and 3 wraps to 0. A page far past the end goes to the first as
    // well: 4 of 1 gives 0. With 0 pages each wanted page gives 0.
    for (const Case c : {Case{-1, 3, 2}, Case{3, 3, 0}, Case{1, 3, 1}, Case{0, 0, 0}, Case{-1, 0, 0}, Case{1, 0, 0},
                         Case{4, 1, 0}})
        EXPECT_EQ(QK_GSS_Shop_Archives::wrapPage(c.wanted, c.pages), c.shown) << c.wanted << " of " << c.pages;
}

// The SD tab names the first problem in its order; the list's SD error
// follows its own order and speaks of a missing card only when asked to.
TEST(ArchivesScreens, SDStatusAndErrorsComeInTheirOrder)
{
    struct Case
    {
        QK_ArchivesSDFacts facts;
        // Id of the text on the tab; 0 when the card has no problem to show.
        u32 tab;
        ErrorContext error;
        ErrorContext errorWithCardCheck;
    };
    auto facts = [](bool inserted, bool invalid, bool outdated, bool corrupt, bool corruptedTMD) {
        QK_ArchivesSDFacts f;
        f.inserted = inserted;
        f.invalid = invalid;
        f.outdatedTMD = outdated;
        f.corrupt = corrupt;
        f.corruptedTMD = corruptedTMD;
        return f;
    };
    // Rows with several problems fix the priorities. The tab puts outdated before corrupt, then
    // invalid, then a corrupted TMD. The error puts invalid first, then outdated, corrupt and
    // corrupted TMD. With everything wrong, the tab therefore shows 7125 for outdated while the
    // error is the one for an invalid card.
    const Case cases[] = {
            {facts(true, false, false, false, false), 0, GenericContexte, GenericContexte},
            {facts(false, false, false, false, false), 7320, GenericContexte, SHO_ArchiveRemovedSDCard},
            {facts(true, true, true, true, true), 7125, SHO_RVLCNTSD_MESSAGE_0013, SHO_RVLCNTSD_MESSAGE_0013},
            {facts(true, true, false, true, true), 7127, SHO_RVLCNTSD_MESSAGE_0013, SHO_RVLCNTSD_MESSAGE_0013},
            {facts(true, false, true, true, true), 7125, SHO_RVLCNTSD_MESSAGE_0011_Custom,
             SHO_RVLCNTSD_MESSAGE_0011_Custom},
            {facts(true, true, false, false, true), 7332, SHO_RVLCNTSD_MESSAGE_0013, SHO_RVLCNTSD_MESSAGE_0013},
            {facts(true, false, false, true, true), 7127, SHO_RVLCNTSD_MESSAGE_0010_Custom,
             SHO_RVLCNTSD_MESSAGE_0010_Custom},
            {facts(true, false, false, false, true), 7322, SHO_RVLCNTSD_MESSAGE_0003, SHO_RVLCNTSD_MESSAGE_0003},
    };
    for (size_t n = 0; n < sizeof(cases) / sizeof(cases[0]); ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(cases[n].facts.tabStatusText(), cases[n].tab);
        EXPECT_EQ(cases[n].facts.errorMessage(false), cases[n].error);
        // The two error columns differ in a single row, the one with no card inserted.
        EXPECT_EQ(cases[n].facts.errorMessage(true), cases[n].errorWithCardCheck);
    }
}

// Each of the thirteen checks stops a move that all the checks after it
// would let go, with its own message; the first that applies wins.
TEST(ArchivesScreens, EveryMoveCheckStopsTheMoveWithItsOwnMessage)
{
    // A move that passes each check with nothing to spare: 17 blocks needed and 17 free on the
    // card. The NAND has no room at all, which must not matter for a move away from it.
    QK_ArchivesMoveFacts toSD;
    toSD.sd.inserted = true;
    toSD.toSD = true;
    toSD.songOnNAND = true;
    toSD.songFSBlocks = 17;
    toSD.songInodes = 3;
    toSD.sdFreeFSBlocks = 17;
    toSD.nandFreeFSBlocks = 0;
    toSD.nandFreeInodes = 0;
    // The same song going the other way, with the exact fit now on the NAND: 17 blocks and 3
    // inodes. The full storage is now the card.
    QK_ArchivesMoveFacts fromSD = toSD;
    fromSD.toSD = false;
    fromSD.songOnNAND = false;
    fromSD.songOnSD = true;
    fromSD.nandFreeFSBlocks = 17;
    fromSD.nandFreeInodes = 3;
    fromSD.sdFreeFSBlocks = 0;
    // Number 0 means that no check applied.
    EXPECT_EQ(QK_ArchivesMoveCheck::first(toSD).number, 0) << "room to spare by no block is room enough";
    EXPECT_EQ(QK_ArchivesMoveCheck::first(fromSD).number, 0);

    struct Case
    {
        int number;
        // Picks the base the row starts from, since some checks apply in one direction only.
        bool toCard;
        void (*change)(QK_ArchivesMoveFacts&);
        ErrorContext message;
        bool back;
        // Expected dlcBlocks: -1 except for the two messages about too few blocks, where the 17
        // blocks of the song are reported as 3.
        s32 blocks;
    };
    // Each row changes one fact of a move that passes, so only the check under test can stop it.
    // The space rows fall short by one: 16 free blocks for 17, 2 free inodes for 3. Rows 9 and 13
    // find the song already at its destination and ask about overwriting.
    const Case cases[] = {
            {1, true, [](QK_ArchivesMoveFacts& f) { f.sd.inserted = false; }, SHO_ArchiveRemovedSDCard, true, -1},
            {2, false, [](QK_ArchivesMoveFacts& f) { f.noSDState = true; }, GenericContexte, false, -1},
            {3, false, [](QK_ArchivesMoveFacts& f) { f.sd.readOnly = true; }, SHO_ArchiveSDCardReadonly, true, -1},
            {4, true, [](QK_ArchivesMoveFacts& f) { f.sd.invalid = true; }, SHO_RVLCNTSD_MESSAGE_0013, true, -1},
            {5, false, [](QK_ArchivesMoveFacts& f) { f.sd.outdatedTMD = true; }, SHO_RVLCNTSD_MESSAGE_0011_Custom,
             true, -1},
            {6, true, [](QK_ArchivesMoveFacts& f) { f.sd.corrupt = true; }, SHO_RVLCNTSD_MESSAGE_0010, true, -1},
            {7, false, [](QK_ArchivesMoveFacts& f) { f.sd.corruptedTMD = true; }, SHO_RVLCNTSD_MESSAGE_0003, true,
             -1},
            {8, false, [](QK_ArchivesMoveFacts& f) { f.songCorrupted = true; }, SHO_RVLCNTSD_MESSAGE_0003, true, -1},
            {9, true, [](QK_ArchivesMoveFacts& f) { f.songOnSD = true; }, SHO_OverwriteNAND2SD, false, -1},
            {10, true, [](QK_ArchivesMoveFacts& f) { f.sdFreeFSBlocks = 16; }, SHO_ArchiveNotEnoughSpaceOnSD, true,
             3},
            {11, false, [](QK_ArchivesMoveFacts& f) { f.nandFreeFSBlocks = 16; }, SHO_ArchiveNotEnoughSpaceOnNAND,
             true, 3},
            {12, false, [](QK_ArchivesMoveFacts& f) { f.nandFreeInodes = 2; }, SHO_RVLCNTSD_MESSAGE_0006, true, -1},
            {13, false, [](QK_ArchivesMoveFacts& f) { f.songOnNAND = true; }, SHO_OverwriteSD2NAND, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        // A copy for each row, so that a change never reaches the next one.
        QK_ArchivesMoveFacts facts = c.toCard ? toSD : fromSD;
        c.change(facts);
        const QK_ArchivesMoveCheck check = QK_ArchivesMoveCheck::first(facts);
        EXPECT_EQ(check.number, c.number);
        EXPECT_EQ(check.message, c.message);
        EXPECT_EQ(check.back, c.back);
        EXPECT_EQ(check.dlcBlocks, c.blocks);
    }
    // Checks of the other way let the move go; the first check wins.
    QK_ArchivesMoveFacts facts = fromSD;
    // Invalid and corrupt are the states that rows 4 and 6 try on a move to the card; off the card
    // they let the song go. Rows 3, 5 and 7 show that a read-only card, an outdated TMD and a
    // corrupted TMD do stop such a move.
    facts.sd.invalid = facts.sd.corrupt = true;
    facts.sdFreeFSBlocks = 0;
    EXPECT_EQ(QK_ArchivesMoveCheck::first(facts).number, 0) << "a card's own state does not stop a move off it";
    // A missing card and a read-only one together: check 1 comes before check 3 and wins.
    facts.sd.inserted = false;
    facts.sd.readOnly = true;
    EXPECT_EQ(QK_ArchivesMoveCheck::first(facts).number, 1);
    // The free inodes are compared unsigned.
    facts = fromSD;
    // As a signed number this would be negative and so below the 3 free inodes, and the move would
    // pass; unsigned it is 2147483648 and check 12 stops it.
    facts.songInodes = 0x80000000u;
    EXPECT_EQ(QK_ArchivesMoveCheck::first(facts).number, 12);
}

TEST(ArchivesScreens, ProgressShowsWholePercentsFromNothingToAll)
{
    // Values outside 0 to 1 are clamped: -1 gives 0 and 1.5 gives 100. Fractions of a percent are
    // dropped, not rounded: 0.505 gives 50, and 0.999 gives 99, so that 100 does not appear before
    // the end.
    const std::pair<f32, int> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.505f, 50}, {0.999f, 99}, {1.0f, 100}, {1.5f, 100}};
    for (const auto& [progress, percent] : cases)
        EXPECT_EQ(QK_GSS_Shop_Archives_Status::progressPercent(progress), percent) << progress;
}

} // namespace
