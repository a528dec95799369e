// The pages of a dancer card's creation and edit: the country table (its
// fixed head, its sorted middle, the maker's flag last, its answers for
// unknown ids), the country page's nine wrapping pages and the choice kept
// within one creation or edit, and the who page's answers and continue
// button, and the avatar page (its list, its pages, buying with mojo, the
// calendar months, slots that become ready in different frames). Bare
// actors in one scene under a real game manager and avatar catalogue.

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Bind.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace QK_ProfilePagesTestImpl
{

using namespace QAN;
using Country = QK_UIPage_Country_Choice;
using Module = QK_GameModule_Dancercard;

// Base fixture for the profile pages. The flag table and the selected card are statics that
// outlive a test, so both are put back to their empty values before and after each one; otherwise
// one test's choice would leak into the next.
class ProfilePages : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        Country::m_FlagDesc.clear();
        QK_AvatarManager::create();
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->createDefaultDancercard();
        // With -1 no card is selected, and the pages treat the visit as a creation. The editing
        // tests store a card's id here before they enter the page.
        Module::s_dancercardSelected = -1;
    }
    void TearDown() override
    {
        Country::m_FlagDesc.clear();
        Module::s_dancercardSelected = -1;
        // The scene's pickable list holds plain pointers to the actors that m_actors owns, so the
        // two are emptied together. This happens before the game and the managers go, so the
        // components are destroyed while those still exist.
        m_actors.clear();
        m_scene.m_PickableList.clear();
        m_game.reset();
        QK_GameModulesManager::destroy();
        QK_AvatarManager::destroy();
        ActorFixture::TearDown();
    }
    // Puts one actor into the scene and returns a plain pointer, which stays valid until TearDown
    // empties m_actors. A null component gives a bare actor. The push into the pickable list is
    // what lets a name lookup such as box() find it.
    Actor* add(const char* name, ActorComponent* component)
    {
        m_actors.push_back(QANTest::newActor(name));
        Actor* actor = m_actors.back().get();
        if (component)
            actor->AddComponent(component, 0);
        actor->setScene(&m_scene);
        m_scene.m_PickableList.push_back(actor);
        return actor;
    }
    // Tag and user data are set before the widget joins its actor and scene. The pages tell their
    // widgets apart by tag and read the user data as a slot number ("3") or as an answer ("Girl").
    template <class Widget>
    Widget* addWidget(const char* name, const char* tag = "", const char* userData = "")
    {
        auto* widget = new (MemoryId::mId_Gameplay) Widget();
        widget->setTag(StringID(tag));
        widget->m_userData = String8(userData);
        widget->setEnable(true);
        add(name, widget);
        return widget;
    }
    // The continue button every profile page shares, disabled at first.
    void addContinue(const QK_UIPage& page)
    {
        // The widget has to be in the scene before the next call, which switches off the continue
        // button belonging to the page.
        addWidget<QK_UIWidgetGroupMenu>("ui_wdg_bottom_right_big");
        enableProfileContinue(page, false);
    }
    // Finds the text box by the actor's friendly name. It gives null when the name is not in the
    // scene, and the tests use the result directly, so the box must have been added first.
    UITextBox* box(const char* name) const
    {
        Pickable* found = m_scene.getPickableFromUserFriendly(String8(name));
        return found ? DynamicCast<Actor>(found)->GetComponent<UITextBox>() : nullptr;
    }
    // Returns the new card's id, ready to be stored as the selected card. A refused card gives -1,
    // which is the same value as no selection, so the page would then behave as in a creation.
    int addCard(const char* name, u32 country, const char* gender, const char* age)
    {
        QK_Dancercard* card =
            m_game->addNewUserDancerCard(String8(name), country, String8(), String8(age), String8(gender), 8, false);
        return card ? card->m_uniqueID : -1;
    }

    Scene m_scene;
    // Keeps the actors alive for the whole test; the scene and the tests hold only plain pointers
    // to them.
    std::vector<QANTest::ActorPtr> m_actors;
    std::unique_ptr<QK_GameManager> m_game;
};

// Each country named "Land" and its code, but for Egypt, whose name
// starts with an accented capital (a byte above 127).
std::vector<u8> countryNames()
{
    // Builds a language file in memory. The country table is created once just to learn its text
    // ids, each id gets a name, and the serialized bytes are returned for a LocalisationManager to
    // load.
    Localisation_Template t;
    auto& en = t.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
    Country::createFlagDesc();
    for (const FlagDesc& entry : Country::m_FlagDesc)
        en[entry.m_locID].m_text = String8("Land ") + entry.m_countryCode;
    // Replaces the "Land EG" written by the loop. As a signed byte 0xC9 is -55, below the 76 of
    // 'L', so this name sorts ahead of the others; read as unsigned, 201, it would sort behind
    // them.
    en[LocalisationId(8436)].m_text = String8("\xC9gypte");
    // This table was built before any text was loaded, so its order cannot follow the names.
    // Emptying it makes the test build and sort a new one once the texts are in.
    Country::m_FlagDesc.clear();
    ArchiveMemory out;
    t.serialize(out);
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

// Country codes of the half-open range from first up to but not including end, so codes(132, 135)
// gives the last three. There is no bounds check, so the table's size must be known first.
std::vector<std::string> codes(u32 first, u32 end)
{
    std::vector<std::string> out;
    for (u32 i = first; i < end; ++i)
        out.push_back(Country::m_FlagDesc[i].m_countryCode.cStr());
    return out;
}

// ---------------------------------------------------------------- country table

TEST_F(ProfilePages, CountryTableKeepsItsHeadSortsItsMiddleAndEndsOnTheMakersFlag)
{
    // The names must be made before the test's own table, because countryNames() builds and clears
    // the same static table.
    const std::vector<u8> names = countryNames();
    LocalisationManager texts;
    ASSERT_TRUE(texts.loadFromMemory(names.data(), u32(names.size()), QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_ENGLISH, 0));

    Country::createFlagDesc();
    // Nine pages of fifteen flags make 135. The check is fatal because the lines below index the
    // table up to its last entry.
    ASSERT_EQ(Country::m_FlagDesc.size(), 135u);
    // The head is exactly the first page and is not alphabetical: US stands before FR and CA after
    // UK. It shows that the sort begins at index 15.
    EXPECT_EQ(codes(0, 15), (std::vector<std::string>{"US", "FR", "IT", "UK", "CA", "ES", "DE", "NL", "MX", "BE",
                                                      "BR", "CL", "AU", "CH", "DK"}));
    // The accented name first, then by name (here by code), signed bytes.
    EXPECT_EQ(codes(15, 19), (std::vector<std::string>{"EG", "AD", "AE", "AG"}));
    // By name "Land WOX" would come before "Land ZM", so finding it after ZW shows that the last
    // entry is kept out of the sort.
    EXPECT_EQ(codes(132, 135), (std::vector<std::string>{"ZM", "ZW", "WOX"}));
    // Starts by comparing 16 with 17, which skips Egypt at 15, whose place comes from its accented
    // name and not its code. It stops at 133, just before the maker's flag at 134.
    for (u32 i = 17; i < 134; ++i)
        EXPECT_LT(Country::m_FlagDesc[i - 1].m_countryCode, Country::m_FlagDesc[i].m_countryCode) << i;
    EXPECT_STREQ(Country::getLocalizedCountry(8436).cStr(), "\xC9gypte");

    struct Lookup
    {
        u32 id;
        const char* code;
    };
    // Ids from the sorted middle, the last place and the head, then two that are not in the table.
    // Those two fall back to the first entry, US, rather than to an empty code.
    for (const Lookup& c : {Lookup{8515, "SZ"}, Lookup{9627, "WOX"}, Lookup{8758, "UK"}, Lookup{12345, "US"},
                            Lookup{Country::NO_COUNTRY, "US"}})
        EXPECT_STREQ(Country::getCountryCode(c.id).cStr(), c.code) << c.id;
    EXPECT_STREQ(Country::getLocalizedCountry(12345).cStr(), "Land US");
    EXPECT_EQ(Country::getCountryLocalisationId(134), LocalisationId(9627));
    EXPECT_EQ(Country::getCountryLocalisationId(135), LocalisationId(8521)) << "past the table: the first";
    // A search whose answer slot is already taken finds nothing.
    FlagDesc* found = nullptr;
    // The return value is the index in the table, here 1 for FR, and the slot receives the entry's
    // address. That address points into the table, so it must not be used after the table is
    // cleared or rebuilt.
    EXPECT_EQ(Country::findFlagDesc(8399, &found), 1);
    EXPECT_EQ(found, &Country::m_FlagDesc[1]);
    EXPECT_EQ(Country::findFlagDesc(8399, &found), -1);
    EXPECT_EQ(Country::findFlagDesc(8399, nullptr), -1);

    // Every code of the table may name a flag picture.
    for (const FlagDesc& entry : Country::m_FlagDesc)
        EXPECT_TRUE(Country::isFlagCode(entry.m_countryCode)) << entry.m_countryCode.cStr();
}

// A bracket is the half-open range of table indices on a page: page p runs from 15p to 15p + 15.
// The left and right ones belong to the neighbouring pages, so left of page 0 is 120 to 135 and
// right of page 8 is 0 to 15.
TEST_F(ProfilePages, PictureBracketsWrapAroundTheNinePages)
{
    struct Case
    {
        u32 page;
        u32 current[2];
        u32 left[2];
        u32 right[2];
    };
    const Case cases[] = {
        {0, {0, 15}, {120, 135}, {15, 30}},
        {1, {15, 30}, {0, 15}, {30, 45}},
        {8, {120, 135}, {105, 120}, {0, 15}},
    };
    for (const Case& c : cases)
    {
        // Both are output arguments that each call overwrites, so the three checks of a case do
        // not depend on one another.
        u32 first = 0, end = 0;
        Country::currentBracket(c.page, first, end);
        EXPECT_EQ((std::vector<u32>{first, end}), (std::vector<u32>{c.current[0], c.current[1]})) << c.page;
        Country::leftBracket(c.page, first, end);
        EXPECT_EQ((std::vector<u32>{first, end}), (std::vector<u32>{c.left[0], c.left[1]})) << c.page;
        Country::rightBracket(c.page, first, end);
        EXPECT_EQ((std::vector<u32>{first, end}), (std::vector<u32>{c.right[0], c.right[1]})) << c.page;
    }
}

// ---------------------------------------------------------------- country page

TEST_F(ProfilePages, CountryPageTurnsItsWrappingPagesAndKeepsTheChoice)
{
    auto* page = new (MemoryId::mId_Gameplay) Country();
    add("UI_PAG_Country_Choice", page);
    add(Country::COUNTRY_NAME_FRIENDLY, new (MemoryId::mId_Gameplay) UITextBox());
    addContinue(*page);
    // Kept in slot order, so flags[i] is the widget expected to show the i-th country of the
    // current page.
    std::vector<QK_UIWidgetGroupMenu_Flag*> flags;
    for (u32 i = 0; i < Country::FLAGS_PER_PAGE; ++i)
    {
        // The first widget has the plain name and the others add "@" and their number. The user
        // data carries the same number, which a click turns into a country index.
        const std::string name = i == 0 ? "ui_wdg_flag" : "ui_wdg_flag@" + std::to_string(i);
        flags.push_back(addWidget<QK_UIWidgetGroupMenu_Flag>(name.c_str(), Country::FLAG_TAG, std::to_string(i).c_str()));
    }

    // A creation: nothing chosen, continue off, an empty name.
    page->onEnterBegin();
    EXPECT_EQ(page->m_currentPage, 0);
    EXPECT_EQ(page->m_countryID, Country::NO_COUNTRY);
    EXPECT_FALSE(isProfileContinueEnabled(*page));
    // With nothing chosen the box holds a single space, not an empty string.
    EXPECT_STREQ(box(Country::COUNTRY_NAME_FRIENDLY)->getText().cStr(), " ");
    // m_target is the widget that currently shows the country. On page 0 index and slot are equal,
    // so entry 14 sits on the last flag.
    EXPECT_EQ(Country::m_FlagDesc[14].m_target, flags[14]);

    // Left from the first page: the last one, the maker's flag at its end.
    page->goToLeftPage();
    EXPECT_EQ(page->m_currentPage, 8);
    EXPECT_EQ(page->m_blockInputs, 0) << "no paging tape: the page changes at once";
    // Page 8 starts at index 120, so the last country, 134, lands on slot 134 - 120 = 14.
    EXPECT_EQ(Country::m_FlagDesc[134].m_target, flags[14]);
    EXPECT_EQ(Country::m_FlagDesc[120].m_target, flags[0]);
    page->goToRightPage();
    EXPECT_EQ(page->m_currentPage, 0);
    page->goToRightPage();
    EXPECT_EQ(page->m_currentPage, 1);

    // A flag chosen on the second page: the 19th country.
    page->OnButtonClick(flags[3]->GetActor(), 0);
    // The index is the page times fifteen plus the widget's user data: 1 * 15 + 3 = 18.
    EXPECT_EQ(page->m_currentCountry, 18);
    // The choice is held in two forms: the index, which depends on the table's order, and the text
    // id, which does not and is what a card stores.
    EXPECT_EQ(page->m_countryID, Country::m_FlagDesc[18].m_locID.value);
    EXPECT_EQ(box(Country::COUNTRY_NAME_FRIENDLY)->getLoc(), Country::m_FlagDesc[18].m_locID);
    EXPECT_EQ(Country::m_FlagDesc[18].m_isCheck, 1);
    EXPECT_TRUE(isProfileContinueEnabled(*page));
    // A widget without the flag tag chooses nothing.
    auto* other = addWidget<QK_UIWidgetGroupMenu>("ui_wdg_other", "OTHER", "2");
    // The user data "2" would be a valid slot and give 15 + 2 = 17, so only the tag check can keep
    // the choice at 18.
    page->OnButtonClick(other->GetActor(), 0);
    EXPECT_EQ(page->m_currentCountry, 18);

    // Back on the page within the creation: the choice's page, checked.
    page->goToLeftPage();
    EXPECT_EQ(Country::m_FlagDesc[18].m_isCheck, 0) << "unchecked as its page goes";
    page->onEnterBegin();
    // The page is worked out from the kept index, 18 / 15 = 1, and not from the page left behind,
    // which was 0.
    EXPECT_EQ(page->m_currentPage, 1);
    EXPECT_EQ(Country::m_FlagDesc[18].m_isCheck, 1);
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // A reset forgets the index, keeps the id (read for the card).
    const u32 chosen = page->m_countryID;
    page->resetData();
    EXPECT_EQ(page->m_currentCountry, -1);
    EXPECT_EQ(page->m_currentPage, 0);
    EXPECT_EQ(page->m_countryID, chosen);

    // Inactive, the page gives its table up; the next user builds it again.
    page->onBecomeInactive();
    // The table is static, shared by the page and the lookup functions. Once it is empty, pointers
    // to its entries are dead, and the next lookup has to build it again before searching.
    EXPECT_TRUE(Country::m_FlagDesc.empty());
    EXPECT_STREQ(Country::getCountryCode(8515).cStr(), "SZ");
    EXPECT_EQ(Country::m_FlagDesc.size(), 135u);
}

TEST_F(ProfilePages, EditingACardOpensItsCountrysPageChecked)
{
    auto* page = new (MemoryId::mId_Gameplay) Country();
    add("UI_PAG_Country_Choice", page);
    add(Country::COUNTRY_NAME_FRIENDLY, new (MemoryId::mId_Gameplay) UITextBox());
    addContinue(*page);
    // The card must be selected before the page is entered, because entering is when the page
    // reads the card's country.
    Module::s_dancercardSelected = addCard("Zoe", 8515, "Girl", "20_29");

    page->onEnterBegin();
    // The index is looked up rather than written down, since no names are loaded here and the
    // place within the sorted part is not what this test checks.
    const s32 sz = Country::findFlagDesc(8515);
    // Rules out -1, which would become a huge index below, and page 0, which is also where a page
    // with no choice opens and so would prove nothing.
    ASSERT_GE(sz, 15);
    EXPECT_EQ(page->m_currentCountry, sz);
    EXPECT_EQ(page->m_currentPage, sz / 15);
    EXPECT_EQ(Country::m_FlagDesc[u32(sz)].m_isCheck, 1);
    EXPECT_EQ(box(Country::COUNTRY_NAME_FRIENDLY)->getLoc(), LocalisationId(8515));
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // A card whose country the table does not know changes nothing.
    page->resetData();
    // The reset before this cleared the first card's index, so the -1 expected below shows that id
    // 4242 was not found and that no fallback to the first country was chosen.
    Module::s_dancercardSelected = addCard("Max", 4242, "Boy", "0_9");
    page->onEnterBegin();
    EXPECT_EQ(page->m_currentCountry, -1);
    EXPECT_EQ(page->m_currentPage, 0);
}

// ---------------------------------------------------------------- who page

TEST_F(ProfilePages, WhoPageStoresWhatTheBoxesCarryAndEnablesContinueOnBothAnswers)
{
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Who();
    add("UI_PAG_Who", page);
    addContinue(*page);
    struct Box
    {
        const char* friendly;
        const char* tag;
        const char* value;
    };
    // Each box carries its answer as user data, and the tag says whether that answer is a gender
    // or an age. checked() reports in the order of this table, so the expected lists put the
    // gender first.
    const Box boxes[] = {
        {QK_UIPage_Who::FRIENDLY_MAN, "Gender", "Boy"},        {QK_UIPage_Who::FRIENDLY_GIRL, "Gender", "Girl"},
        {QK_UIPage_Who::FRIENDLY_0_9, "Age_Bracket", "0_9"},   {QK_UIPage_Who::FRIENDLY_10_14, "Age_Bracket", "10_14"},
        {QK_UIPage_Who::FRIENDLY_15_19, "Age_Bracket", "15_19"}, {QK_UIPage_Who::FRIENDLY_20_29, "Age_Bracket", "20_29"},
        {QK_UIPage_Who::FRIENDLY_30_39, "Age_Bracket", "30_39"}, {QK_UIPage_Who::FRIENDLY_40_PLUS, "Age_Bracket", "40_Plus"},
    };
    for (const Box& b : boxes)
        addWidget<QK_UIWidgetGroupMenu_Checkbox>(b.friendly, b.tag, b.value);
    // Reads the ticks from the widgets and not from the page's stored answers, because the two can
    // differ: clearing the ticks leaves the answers in place.
    auto checked = [&]() {
        std::vector<std::string> out;
        for (const Box& b : boxes)
            if (page->getCheckBox(b.friendly)->isChecked())
                out.push_back(b.value);
        return out;
    };
    // Calls the page's click handler directly with the box's actor, so no pointer or input device
    // is involved.
    auto click = [&](const char* friendly) { page->OnButtonClick(page->getCheckBox(friendly)->GetActor(), 0); };

    // Creating: a gender alone keeps continue off, an age then enables it.
    page->onBecomeActive();
    EXPECT_FALSE(isProfileContinueEnabled(*page));
    click(QK_UIPage_Who::FRIENDLY_GIRL);
    EXPECT_STREQ(page->m_gender.cStr(), "Girl");
    EXPECT_FALSE(isProfileContinueEnabled(*page));
    click(QK_UIPage_Who::FRIENDLY_30_39);
    EXPECT_STREQ(page->m_ageBracket.cStr(), "30_39");
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // Back on the page within the creation: the held answers ticked again.
    page->unselectAllCheckbox();
    // Unticking the boxes keeps m_gender and m_ageBracket. Continue is switched off by hand so
    // that the check below can pass only if becoming active switches it on again.
    enableProfileContinue(*page, false);
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"Girl", "30_39"}));
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // A box carrying another value is stored as clicked, never ticked back.
    auto* odd = addWidget<QK_UIWidgetGroupMenu_Checkbox>("ui_wdg_Gender@2", "Gender", "Other");
    // The handler stores the user data as it is. "Other" belongs to none of the boxes in the
    // table, so on return only the age can be ticked.
    page->OnButtonClick(odd->GetActor(), 0);
    EXPECT_STREQ(page->m_gender.cStr(), "Other");
    page->unselectAllCheckbox();
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"30_39"}));

    // Editing a card without a gender: its age ticked, continue on at once.
    page->resetData();
    // Unlike unselectAllCheckbox(), a reset clears the stored answers as well as the ticks, so
    // nothing from the creation can reach the edit that follows.
    EXPECT_TRUE(page->m_gender.isEmpty() && page->m_ageBracket.isEmpty());
    EXPECT_TRUE(checked().empty());
    enableProfileContinue(*page, false);
    // The empty gender matters: in a creation one answer alone keeps continue off, while for an
    // existing card it is on even with the gender missing.
    Module::s_dancercardSelected = addCard("Ann", 8399, "", "10_14");
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"10_14"}));
    EXPECT_STREQ(page->m_ageBracket.cStr(), "10_14");
    EXPECT_TRUE(isProfileContinueEnabled(*page));
}

// ---------------------------------------------------------------- avatar page

struct AvatarRow
{
    int id;
    AvatarStatus status;
    AvatarUnlockType unlock;
    u32 price;
};

// Adds the avatar catalogue, the wallet and an avatar page to the base fixture. A test registers
// its avatars and adds its slots before it enters the page, since entering builds the list and the
// following Update fills the slots.
class AvatarPage : public ProfilePages
{
protected:
    void SetUp() override
    {
        ProfilePages::SetUp();
        QK_AvatarDatabase::create();
        QK_MojoManager::create();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Avatar();
        m_pageActor = add("ui_pag_Avatar", m_page);
        addContinue(*m_page);
    }
    void TearDown() override
    {
        // These two go before the base TearDown, which destroys the actors, so the page's own
        // destruction takes place with no catalogue and no wallet.
        QK_MojoManager::destroy();
        QK_AvatarDatabase::destroy();
        ProfilePages::TearDown();
    }
    // Registers one catalogue entry per row. The check inside ends only this helper when it fails;
    // the test itself carries on with the rows added so far.
    void addAvatars(std::initializer_list<AvatarRow> rows)
    {
        for (const AvatarRow& row : rows)
        {
            QK_AvatarDescTemplate& t = m_templates.emplace_back();
            // Must be the same version that uid() uses, or the ids the tests compute would not
            // match the registered entries.
            t.m_QKVersion = 13;
            t.m_avatarID = row.id;
            t.m_status = row.status;
            t.m_unlockType = row.unlock;
            t.m_mojoPrice = row.price;
            QK_AvatarDescComponent& c = m_components.emplace_back();
            c.setTemplate(&t);
            ASSERT_EQ(QK_AvatarDatabase::s_instance->registerAvatarDesc(&c), 1) << row.id;
        }
    }
    // Gives consecutive ids from firstId, so 23 avatars from 100 are 100 to 122 and the avatar at
    // list index i has id firstId + i.
    void addUnlocked(int count, int firstId)
    {
        for (int i = 0; i < count; ++i)
            addAvatars({{firstId + i, StatusUnlocked, AvatarUnlockType_None, QK_UIPage_Avatar::NO_PRICE}});
    }
    // The ten slot widgets, bound to the page, each with its anchor element;
    // ready when asked.
    std::vector<QK_UIWidgetGroupMenu*> addSlots(bool ready)
    {
        std::vector<QK_UIWidgetGroupMenu*> slots;
        for (u32 s = 0; s < QK_UIPage_Avatar::SLOT_COUNT; ++s)
        {
            auto* widget = addWidget<QK_UIWidgetGroupMenu>(QK_UIPage_Avatar::avatarsFriendly[s],
                                                            QK_UIPage_Avatar::AVATAR_TAG, std::to_string(s).c_str());
            // Makes the widget a child of the page's actor, with index 0 of the page as its root.
            widget->GetActor()->createParentBind(0, m_pageActor, Bind::Root, StringID::InvalidId, 0,
                                                 Bind::PropInherit_UseChild, 0, 1);
            // The anchors all have the same name, so a slot's own anchor is identified by its
            // registered element with the flag "Avatar" and not by a scene lookup.
            Actor* anchor = add("avatar_anchor", new (MemoryId::mId_Gameplay) QK_AvatarAnchor());
            QK_UIElementRegistered entry;
            entry.m_element = anchor;
            entry.m_ref = anchor->getRef();
            entry.m_elementFlag = String8("Avatar");
            widget->m_registeredElements.push_back(entry);
            // The page gives a slot its avatar only once this is set. Passing false lets a test
            // make slots ready one after another.
            widget->m_allElementsReady = ready;
            slots.push_back(widget);
        }
        return slots;
    }
    std::vector<int> listIds() const
    {
        std::vector<int> ids;
        for (const QK_AvatarDatabaseEntry* entry : m_page->m_avatarList)
            ids.push_back(entry->getDescriptor()->m_avatarID);
        return ids;
    }
    static u64 uid(int id) { return QK_AvatarDatabase::makeAvatarUniqueID(u32(id), 13); }

    QK_UIPage_Avatar* m_page = nullptr;
    Actor* m_pageActor = nullptr;
    // Deques, because growing at the end never moves the elements already there. The addresses
    // handed to setTemplate and registerAvatarDesc therefore stay valid while more avatars are
    // added.
    std::deque<QK_AvatarDescTemplate> m_templates;
    std::deque<QK_AvatarDescComponent> m_components;
};

TEST_F(AvatarPage, ListLeavesOutLockedJourneyAvatarsAndSortsByHowTheyUnlock)
{
    // The rows are out of order on purpose. Numbers 4, 5 and 10 are locked journey avatars that
    // must go, while 8 is an unlocked one that must stay, so neither the status nor the type alone
    // decides.
    addAvatars({
        {9, StatusUnlocked, AvatarUnlockType_None, QK_UIPage_Avatar::NO_PRICE},
        {3, StatusLocked, AvatarUnlockType_Mojo, 100},
        {4, StatusLocked, AvatarUnlockType_PlayerJourney, QK_UIPage_Avatar::NO_PRICE},
        {5, StatusLocked, AvatarUnlockType_PlayerJourney, QK_UIPage_Avatar::NO_PRICE},
        {12, StatusUnlocked, AvatarUnlockType_Mojo, 50},
        {1, StatusLocked, AvatarUnlockType_Mission, QK_UIPage_Avatar::NO_PRICE},
        {2, StatusLocked, AvatarUnlockType_GVX, QK_UIPage_Avatar::NO_PRICE},
        {6, StatusLocked, AvatarUnlockType_Date, QK_UIPage_Avatar::NO_PRICE},
        {7, StatusLocked, AvatarUnlockType_None, QK_UIPage_Avatar::NO_PRICE},
        {8, StatusUnlocked, AvatarUnlockType_PlayerJourney, QK_UIPage_Avatar::NO_PRICE},
        {10, StatusLocked, AvatarUnlockType_PlayerJourney, QK_UIPage_Avatar::NO_PRICE},
    });
    // The neighbours 4 and 5 catch a removal that skips the entry after an erased one, and 10
    // catches one that runs past the end.
    m_page->createAvatarList();
    // Unlocked first (mojo ones ahead), then mojo, mission, online level,
    // calendar, then by number; the three locked journey avatars gone,
    // two of them side by side and one last.
    EXPECT_EQ(listIds(), (std::vector<int>{12, 8, 9, 3, 1, 2, 6, 7}));
    // Eight avatars are left for ten slots, so one page is enough.
    EXPECT_EQ(m_page->m_maxPage, 1);
}

TEST_F(AvatarPage, TwentyThreeAvatarsMakeThreeWrappingPages)
{
    // Ten slots a page split 23 avatars into 10, 10 and 3.
    addUnlocked(23, 100);
    const std::vector<QK_UIWidgetGroupMenu*> slots = addSlots(true);
    m_page->onEnterBegin();
    // Entering only builds the list. The slots are bound to their avatars in Update, so without
    // this call there would be no slots to switch on or off.
    m_page->Update(0.0f);
    EXPECT_EQ(m_page->m_maxPage, 3);
    EXPECT_FALSE(isProfileContinueEnabled(*m_page)) << "a creation: nothing chosen yet";

    m_page->goToLeftPage();
    EXPECT_EQ(m_page->m_currentPage, 2);
    int shown = 0;
    for (const QK_UIWidgetGroupMenu* slot : slots)
        shown += slot->isEnabled() ? 1 : 0;
    EXPECT_EQ(shown, 3) << "the last page shows three, seven switched off";
    m_page->goToRightPage();
    EXPECT_EQ(m_page->m_currentPage, 0);
    // Slot 9 was switched off on the last page, so this checks that a full page switches it on
    // again.
    EXPECT_TRUE(slots[9]->isEnabled());

    // An unlocked avatar chosen on the second page: continue on.
    m_page->goToRightPage();
    m_page->OnButtonClick(slots[4]->GetActor(), 0);
    // Page 1 times ten plus slot 4 is index 14, and with ids counted from 100 that is avatar 114.
    EXPECT_EQ(m_page->m_currentAvatar, 14);
    EXPECT_EQ(m_page->getAvatar(), uid(114));
    EXPECT_TRUE(isProfileContinueEnabled(*m_page));
}

TEST_F(AvatarPage, OnePageStaysPutAndSlotsReadyLaterStillGetTheirAvatar)
{
    addUnlocked(4, 1);
    const std::vector<QK_UIWidgetGroupMenu*> slots = addSlots(false);
    m_page->onEnterBegin();
    // Goes through the input path rather than goToLeftPage(), and with a single page the left
    // button has nowhere to wrap to.
    m_page->dispatchInput(PLAYER_0, s_profileMenuButtonL, PadType(0));
    EXPECT_EQ(m_page->m_currentPage, 0);

    // Slot 2 is ready first, the others a frame later: all get a widget.
    slots[2]->m_allElementsReady = true;
    m_page->Update(0.0f);
    EXPECT_EQ(m_page->m_avatarStruct[2].m_widgetAvatar, slots[2]);
    EXPECT_EQ(m_page->m_avatarStruct[0].m_widgetAvatar, nullptr);
    // The flag stays 0 until all slots have their widget. Setting it after the first ready slot
    // would leave the later ones without an avatar.
    EXPECT_EQ(m_page->m_anchorsInitialised, 0);
    for (QK_UIWidgetGroupMenu* slot : slots)
        slot->m_allElementsReady = true;
    m_page->Update(0.0f);
    // Covers the slots beyond the four avatars too: they get their widget like the others and are
    // then switched off.
    for (u32 s = 0; s < QK_UIPage_Avatar::SLOT_COUNT; ++s)
        EXPECT_EQ(m_page->m_avatarStruct[s].m_widgetAvatar, slots[s]) << s;
    EXPECT_EQ(m_page->m_anchorsInitialised, 1);
    // Slots past the list are switched off.
    EXPECT_TRUE(slots[3]->isEnabled());
    EXPECT_FALSE(slots[4]->isEnabled());
    m_page->onExitBegin();
}

TEST_F(AvatarPage, AMojoAvatarIsBoughtWithExactlyItsPriceAndNotWithOneLess)
{
    // The avatars share type and status, so the list follows their numbers and slots[i] shows
    // avatar i + 1.
    addAvatars({{1, StatusLocked, AvatarUnlockType_Mojo, 30},
                {2, StatusLocked, AvatarUnlockType_Mojo, 40},
                {3, StatusLocked, AvatarUnlockType_Mojo, QK_UIPage_Avatar::NO_PRICE}});
    const std::vector<QK_UIWidgetGroupMenu*> slots = addSlots(true);
    // The wallet's counter, as the module manager forwards to it.
    auto* counter = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu_Mojo();
    add("mojo_counter", counter);
    // Registered before the page is entered, because entering is when the page has the wallet
    // shown.
    QK_GameModulesManager::getptr()->registerMojoWidget(counter);
    // One less than the second avatar's price of 40.
    QK_MojoManager::getptr()->addMojo(39, eMojoGainType_NonSpecified, PLAYER_NONE);
    m_page->onEnterBegin();
    m_page->Update(0.0f);
    EXPECT_EQ(counter->m_displayed, 1) << "the page shows the wallet";
    EXPECT_EQ(counter->m_currentMojoAmount, 39);
    // Asks the catalogue and not the page, so a purchase counts only if the avatar's entry itself
    // was unlocked.
    auto status = [](int id) { return QK_AvatarDatabase::s_instance->getAvatarDbEntry(uid(id))->m_avatarStatus; };
    // Returns the labels played since the last call and clears them, so each check sees only what
    // its own click caused.
    auto played = [&]() {
        std::vector<std::string> out;
        for (const String8& label : counter->getLabelHistory())
            out.push_back(label.cStr());
        counter->clearLabelHistory();
        return out;
    };
    // Throws away the labels played while the page was being entered.
    played();

    // 39 in the wallet: the 40 one stays locked, nothing chosen.
    m_page->OnButtonClick(slots[1]->GetActor(), 0);
    EXPECT_EQ(status(2), StatusLocked);
    EXPECT_EQ(m_page->m_currentAvatar, -1);
    EXPECT_EQ(QK_MojoManager::getptr()->getCurrentMojoAmount(), 39u);
    EXPECT_EQ(played(), (std::vector<std::string>{"NOT_ENOUGH_MOJO"}));
    // No price: never for sale.
    m_page->OnButtonClick(slots[2]->GetActor(), 0);
    EXPECT_EQ(status(3), StatusLocked);
    EXPECT_EQ(played(), (std::vector<std::string>{"NOT_ENOUGH_MOJO"}));
    EXPECT_FALSE(isProfileContinueEnabled(*m_page));

    // One more point: exactly the price, bought, unlocked and chosen; the
    // counter spends and shows the new amount at once.
    QK_MojoManager::getptr()->addMojo(1, eMojoGainType_NonSpecified, PLAYER_NONE);
    m_page->OnButtonClick(slots[1]->GetActor(), 0);
    EXPECT_EQ(status(2), StatusUnlocked);
    EXPECT_EQ(QK_MojoManager::getptr()->getCurrentMojoAmount(), 0u);
    // Only the first label is compared, as others may follow it in the same click.
    EXPECT_EQ(played().front(), "SPENDING");
    // The wallet held 39 + 1 = 40 and the price was 40, so nothing is left.
    EXPECT_EQ(counter->m_currentMojoAmount, 0);
    EXPECT_EQ(m_page->getAvatar(), uid(2));
    EXPECT_TRUE(isProfileContinueEnabled(*m_page));
    m_page->onExitBegin();
    // The counter is destroyed with the actors, before the module manager is, so it has to be
    // taken out while it is still alive.
    QK_GameModulesManager::getptr()->unregisterMojoWidget(counter);
}

TEST_F(AvatarPage, EditingStartsOnTheCardsAvatarWithContinueOn)
{
    addUnlocked(15, 1);
    // addCard() always gives avatar 8 as a plain number, so the card is made here with the full id
    // of avatar 12.
    Module::s_dancercardSelected =
        m_game->addNewUserDancerCard(String8("Zoe"), 8399, String8(), String8(), String8(), uid(12), false)->m_uniqueID;
    m_page->onEnterBegin();
    // Ids start at 1, so avatar 12 has index 11, and 11 / 10 puts it on page 1. No slots exist and
    // Update is not called, so the choice comes from entering alone.
    EXPECT_EQ(m_page->m_currentAvatar, 11);
    EXPECT_EQ(m_page->m_currentPage, 1);
    EXPECT_EQ(m_page->getAvatar(), uid(12));
    EXPECT_TRUE(isProfileContinueEnabled(*m_page));
    m_page->onExitBegin();
}

TEST_F(AvatarPage, CalendarAvatarsShowTheirMashUpsMonth)
{
    // A local that the game manager is pointed at, so it must be detached at the end of the test,
    // before it goes out of scope.
    QK_GameManagerConfig_Template config;
    // The two maps are joined by the mash-up's id: avatar 6 leads to mash_dec, and mash_dec leads
    // to its date 20121225, which gives month 12.
    config.m_monthlyMashUpAvatars.insert(StringID("mash_dec"), 6u);
    config.m_monthlyMashUpDates.insert(StringID("mash_dec"), 20121225u);
    config.m_monthlyMashUpAvatars.insert(StringID("mash_none"), 7u);
    // This value means no date. Its last four digits are 7295, which would read as month 72, so it
    // has to be caught before the digits are split.
    config.m_monthlyMashUpDates.insert(StringID("mash_none"), 0xFFFFFFFFu);
    m_game->setConfigTemplate(&config);
    addAvatars({{6, StatusLocked, AvatarUnlockType_Date, QK_UIPage_Avatar::NO_PRICE},
                {7, StatusLocked, AvatarUnlockType_Date, QK_UIPage_Avatar::NO_PRICE},
                {8, StatusLocked, AvatarUnlockType_Mojo, 250}});
    const std::vector<QK_UIWidgetGroupMenu*> slots = addSlots(true);
    std::vector<UITextBox*> locks;
    for (QK_UIWidgetGroupMenu* slot : slots)
    {
        auto* lock = new (MemoryId::mId_Gameplay) UITextBox();
        Actor* element = add("lock", lock);
        // A second registered element beside the avatar anchor. The page finds the text to fill by
        // the flag "lock", so it has to be in place before Update.
        QK_UIElementRegistered entry;
        entry.m_element = element;
        entry.m_ref = element->getRef();
        entry.m_elementFlag = String8("lock");
        slot->m_registeredElements.push_back(entry);
        locks.push_back(lock);
    }
    m_page->onEnterBegin();
    m_page->Update(0.0f);
    // Sorted: the mojo avatar first, then the two calendar ones.
    EXPECT_STREQ(locks[0]->getText().cStr(), "x250");
    // A calendar avatar shows a localised month, checked by its text id, while the mojo avatar
    // above shows a plain string made from its price.
    EXPECT_EQ(locks[1]->getLoc(), LocalisationId(9570));
    EXPECT_EQ(m_page->m_avatarStruct[1].m_dateUnlockMonth, 12u);
    EXPECT_EQ(m_page->m_avatarStruct[1].m_dateSongId, StringID("mash_dec"));
    EXPECT_FALSE(locks[2]->getLoc().isValid()) << "no date, no month";
    EXPECT_STREQ(locks[2]->getText().cStr(), "");
    EXPECT_EQ(m_page->m_avatarStruct[2].m_dateUnlockMonth, 0u);
    // Without the month's unlock list the mash-up is not out: closed.
    const vector<String8>& labels = slots[1]->getLabelHistory();
    EXPECT_NE(std::find(labels.begin(), labels.end(), String8("IS_CALENDAR_CLOSED")), labels.end());
    EXPECT_EQ(m_page->m_avatarStruct[1].m_dateMatchesCalendar, 0);
    m_page->onExitBegin();
    // Detaches the local config before it is destroyed, since the game manager lives on until
    // TearDown.
    m_game->setConfigTemplate(nullptr);
}

// Needs no fixture, as both functions are static. The month is the last four digits divided by
// 100: 20121225 gives 1225 and then 12, and 315 gives 3.
TEST(AvatarCalendar, TheMonthComesFromTheDatesLastFourDigits)
{
    struct Case
    {
        u32 date;
        u32 month;
        u32 text;
    };
    // The text ids do not rise with the month: March is 9563 but May is 9561, so they cannot be
    // worked out from an offset. A month of 13 is returned as it is and only its text becomes 0.
    const Case cases[] = {
        {1225, 12, 9570}, {20121225, 12, 9570}, {99990115, 1, 9559}, {315, 3, 9563},
        {510, 5, 9561},   {0xFFFFFFFFu, 0, 0},  {1301, 13, 0},       {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(QAN::QK_UIPage_Avatar::monthOfDate(c.date), c.month) << c.date;
        EXPECT_EQ(QAN::QK_UIPage_Avatar::monthLocalisationId(c.month), c.text) << c.date;
    }
}

} // namespace QK_ProfilePagesTestImpl
