// The pages of a dancer card's creation and edit: the country table (its
// fixed head, its sorted middle, the maker's flag last, its answers for
// unknown ids), the country page's nine wrapping pages and the choice kept
// within one creation or edit, and the who page's answers and continue
// button. Bare actors in one scene under a real game manager.

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Checkbox.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace QK_ProfilePagesTestImpl
{

using namespace QAN;
using Country = QK_UIPage_Country_Choice;
using Module = QK_GameModule_Dancercard;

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
        Module::s_dancercardSelected = -1;
    }
    void TearDown() override
    {
        Country::m_FlagDesc.clear();
        Module::s_dancercardSelected = -1;
        m_actors.clear();
        m_scene.m_PickableList.clear();
        m_game.reset();
        QK_GameModulesManager::destroy();
        QK_AvatarManager::destroy();
        ActorFixture::TearDown();
    }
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
        addWidget<QK_UIWidgetGroupMenu>("ui_wdg_bottom_right_big");
        enableProfileContinue(page, false);
    }
    UITextBox* box(const char* name) const
    {
        Pickable* found = m_scene.getPickableFromUserFriendly(String8(name));
        return found ? DynamicCast<Actor>(found)->GetComponent<UITextBox>() : nullptr;
    }
    int addCard(const char* name, u32 country, const char* gender, const char* age)
    {
        QK_Dancercard* card =
            m_game->addNewUserDancerCard(String8(name), country, String8(), String8(age), String8(gender), 8, false);
        return card ? card->m_uniqueID : -1;
    }

    Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
    std::unique_ptr<QK_GameManager> m_game;
};

// Each country named "Land" and its code, but for Egypt, whose name
// starts with an accented capital (a byte above 127).
std::vector<u8> countryNames()
{
    Localisation_Template t;
    auto& en = t.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
    Country::createFlagDesc();
    for (const FlagDesc& entry : Country::m_FlagDesc)
        en[entry.m_locID].m_text = String8("Land ") + entry.m_countryCode;
    en[LocalisationId(8436)].m_text = String8("\xC9gypte");
    Country::m_FlagDesc.clear();
    ArchiveMemory out;
    t.serialize(out);
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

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
    const std::vector<u8> names = countryNames();
    LocalisationManager texts;
    ASSERT_TRUE(texts.loadFromMemory(names.data(), u32(names.size()), QAN_LANGUAGE_ENGLISH, QAN_LANGUAGE_ENGLISH, 0));

    Country::createFlagDesc();
    ASSERT_EQ(Country::m_FlagDesc.size(), 135u);
    EXPECT_EQ(codes(0, 15), (std::vector<std::string>{"US", "FR", "IT", "UK", "CA", "ES", "DE", "NL", "MX", "BE",
                                                      "BR", "CL", "AU", "CH", "DK"}));
    // The accented name first, then by name (here by code), signed bytes.
    EXPECT_EQ(codes(15, 19), (std::vector<std::string>{"EG", "AD", "AE", "AG"}));
    EXPECT_EQ(codes(132, 135), (std::vector<std::string>{"ZM", "ZW", "WOX"}));
    for (u32 i = 17; i < 134; ++i)
        EXPECT_LT(Country::m_FlagDesc[i - 1].m_countryCode, Country::m_FlagDesc[i].m_countryCode) << i;
    EXPECT_STREQ(Country::getLocalizedCountry(8436).cStr(), "\xC9gypte");

    struct Lookup
    {
        u32 id;
        const char* code;
    };
    for (const Lookup& c : {Lookup{8515, "SZ"}, Lookup{9627, "WOX"}, Lookup{8758, "UK"}, Lookup{12345, "US"},
                            Lookup{Country::NO_COUNTRY, "US"}})
        EXPECT_STREQ(Country::getCountryCode(c.id).cStr(), c.code) << c.id;
    EXPECT_STREQ(Country::getLocalizedCountry(12345).cStr(), "Land US");
    EXPECT_EQ(Country::getCountryLocalisationId(134), LocalisationId(9627));
    EXPECT_EQ(Country::getCountryLocalisationId(135), LocalisationId(8521)) << "past the table: the first";
    // A search whose answer slot is already taken finds nothing.
    FlagDesc* found = nullptr;
    EXPECT_EQ(Country::findFlagDesc(8399, &found), 1);
    EXPECT_EQ(found, &Country::m_FlagDesc[1]);
    EXPECT_EQ(Country::findFlagDesc(8399, &found), -1);
    EXPECT_EQ(Country::findFlagDesc(8399, nullptr), -1);

    // Every code of the table may name a flag picture.
    for (const FlagDesc& entry : Country::m_FlagDesc)
        EXPECT_TRUE(Country::isFlagCode(entry.m_countryCode)) << entry.m_countryCode.cStr();
}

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
    std::vector<QK_UIWidgetGroupMenu_Flag*> flags;
    for (u32 i = 0; i < Country::FLAGS_PER_PAGE; ++i)
    {
        const std::string name = i == 0 ? "ui_wdg_flag" : "ui_wdg_flag@" + std::to_string(i);
        flags.push_back(addWidget<QK_UIWidgetGroupMenu_Flag>(name.c_str(), Country::FLAG_TAG, std::to_string(i).c_str()));
    }

    // A creation: nothing chosen, continue off, an empty name.
    page->onEnterBegin();
    EXPECT_EQ(page->m_currentPage, 0);
    EXPECT_EQ(page->m_countryID, Country::NO_COUNTRY);
    EXPECT_FALSE(isProfileContinueEnabled(*page));
    EXPECT_STREQ(box(Country::COUNTRY_NAME_FRIENDLY)->getText().cStr(), " ");
    EXPECT_EQ(Country::m_FlagDesc[14].m_target, flags[14]);

    // Left from the first page: the last one, the maker's flag at its end.
    page->goToLeftPage();
    EXPECT_EQ(page->m_currentPage, 8);
    EXPECT_EQ(page->m_blockInputs, 0) << "no paging tape: the page changes at once";
    EXPECT_EQ(Country::m_FlagDesc[134].m_target, flags[14]);
    EXPECT_EQ(Country::m_FlagDesc[120].m_target, flags[0]);
    page->goToRightPage();
    EXPECT_EQ(page->m_currentPage, 0);
    page->goToRightPage();
    EXPECT_EQ(page->m_currentPage, 1);

    // A flag chosen on the second page: the 19th country.
    page->OnButtonClick(flags[3]->GetActor(), 0);
    EXPECT_EQ(page->m_currentCountry, 18);
    EXPECT_EQ(page->m_countryID, Country::m_FlagDesc[18].m_locID.value);
    EXPECT_EQ(box(Country::COUNTRY_NAME_FRIENDLY)->getLoc(), Country::m_FlagDesc[18].m_locID);
    EXPECT_EQ(Country::m_FlagDesc[18].m_isCheck, 1);
    EXPECT_TRUE(isProfileContinueEnabled(*page));
    // A widget without the flag tag chooses nothing.
    auto* other = addWidget<QK_UIWidgetGroupMenu>("ui_wdg_other", "OTHER", "2");
    page->OnButtonClick(other->GetActor(), 0);
    EXPECT_EQ(page->m_currentCountry, 18);

    // Back on the page within the creation: the choice's page, checked.
    page->goToLeftPage();
    EXPECT_EQ(Country::m_FlagDesc[18].m_isCheck, 0) << "unchecked as its page goes";
    page->onEnterBegin();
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
    Module::s_dancercardSelected = addCard("Zoe", 8515, "Girl", "20_29");

    page->onEnterBegin();
    const s32 sz = Country::findFlagDesc(8515);
    ASSERT_GE(sz, 15);
    EXPECT_EQ(page->m_currentCountry, sz);
    EXPECT_EQ(page->m_currentPage, sz / 15);
    EXPECT_EQ(Country::m_FlagDesc[u32(sz)].m_isCheck, 1);
    EXPECT_EQ(box(Country::COUNTRY_NAME_FRIENDLY)->getLoc(), LocalisationId(8515));
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // A card whose country the table does not know changes nothing.
    page->resetData();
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
    const Box boxes[] = {
        {QK_UIPage_Who::FRIENDLY_MAN, "Gender", "Boy"},        {QK_UIPage_Who::FRIENDLY_GIRL, "Gender", "Girl"},
        {QK_UIPage_Who::FRIENDLY_0_9, "Age_Bracket", "0_9"},   {QK_UIPage_Who::FRIENDLY_10_14, "Age_Bracket", "10_14"},
        {QK_UIPage_Who::FRIENDLY_15_19, "Age_Bracket", "15_19"}, {QK_UIPage_Who::FRIENDLY_20_29, "Age_Bracket", "20_29"},
        {QK_UIPage_Who::FRIENDLY_30_39, "Age_Bracket", "30_39"}, {QK_UIPage_Who::FRIENDLY_40_PLUS, "Age_Bracket", "40_Plus"},
    };
    for (const Box& b : boxes)
        addWidget<QK_UIWidgetGroupMenu_Checkbox>(b.friendly, b.tag, b.value);
    auto checked = [&]() {
        std::vector<std::string> out;
        for (const Box& b : boxes)
            if (page->getCheckBox(b.friendly)->isChecked())
                out.push_back(b.value);
        return out;
    };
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
    enableProfileContinue(*page, false);
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"Girl", "30_39"}));
    EXPECT_TRUE(isProfileContinueEnabled(*page));

    // A box carrying another value is stored as clicked, never ticked back.
    auto* odd = addWidget<QK_UIWidgetGroupMenu_Checkbox>("ui_wdg_Gender@2", "Gender", "Other");
    page->OnButtonClick(odd->GetActor(), 0);
    EXPECT_STREQ(page->m_gender.cStr(), "Other");
    page->unselectAllCheckbox();
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"30_39"}));

    // Editing a card without a gender: its age ticked, continue on at once.
    page->resetData();
    EXPECT_TRUE(page->m_gender.isEmpty() && page->m_ageBracket.isEmpty());
    EXPECT_TRUE(checked().empty());
    enableProfileContinue(*page, false);
    Module::s_dancercardSelected = addCard("Ann", 8399, "", "10_14");
    page->onBecomeActive();
    EXPECT_EQ(checked(), (std::vector<std::string>{"10_14"}));
    EXPECT_STREQ(page->m_ageBracket.cStr(), "10_14");
    EXPECT_TRUE(isProfileContinueEnabled(*page));
}

} // namespace QK_ProfilePagesTestImpl
