// The dancer cards: the module's graph and its card builder (a card made or
// rewritten when the name is confirmed, one save on leaving), the card list
// (its ring, its entry cover, the favourite songs' order), the cover's texts
// and star gauge, and the option buttons (take a card, delete it only on the
// right answer). Bare actors under a real module manager and game manager.

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_DancercardScreens.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeModule.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIPage_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIPage_Who.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Dancercard_Option.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Flag.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "engine/trc/TRCMessage_Base.h"
#include "gameplay/Components/UI/UITextBox.h"

#include "../results/RecapTestSupport.h"

#include <string>
#include <vector>

namespace QK_DancercardTestImpl
{

using namespace QAN;
using Module = QK_GameModule_Dancercard;

// The connections the module manager broadcasts.
class HeardConnections : public IEventListener
{
public:
    void onEvent(Event* event) override
    {
        if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event))
            m_heard.push_back(validated->m_connectionToActivate.cStr());
    }
    String8 getListenerName() const override { return String8("HeardConnections"); }
    std::vector<std::string> m_heard;
};

class Dancercards : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_AvatarManager::create();
        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        m_game->createDefaultDancercard();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        // The module is built by hand and entered in the manager's table; the fixture keeps a
        // plain pointer and has no delete for it. setupNodesFlow has to run before placePage,
        // which looks up the nodes it makes.
        m_module = new (MemoryId::mId_GameplayMisc) Module();
        QK_GameModulesManager::getptr()->m_gameModules[EGameModule_Dancercard] = m_module;
        m_module->setupNodesFlow();
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), &m_heard);
        // These are statics, shared by all tests of the program, so what an earlier test left
        // would change the next one. -1 stands for no selected card.
        Module::s_dancercardSelected = -1;
        Module::s_hideAvatarBack = 0;
        Module::s_jumpToAvatar = 0;
        QK_UIPage_Dancercard::s_needRefresh = 0;
        QK_UIPage_Dancercard::s_selectLastOne = 0;
    }
    void TearDown() override
    {
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        m_actors.clear();
        QK_GameModulesManager::destroy();
        m_game.reset();
        QK_AvatarManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    // A page on its own actor, bound as the page of a node's screen.
    template <class Page>
    Page* placePage(u32 node, const char* name)
    {
        auto* page = new (MemoryId::mId_Gameplay) Page();
        QAN::Actor& actor = addActor(name, page);
        // The name serves twice: it names the actor and is the key of the page among the screen's
        // related pages. If the node has no such screen, the page still gets its actor but stays
        // unbound.
        auto* screenNode = DynamicCast<QK_GM_FlowNodeScreen>(m_module->getFlowNode(node));
        auto* screen = screenNode ? dynamic_cast<QK_GS_Page*>(screenNode->m_screen) : nullptr;
        if (screen)
            screen->m_relatedPages.insert(StringID(name), &actor);
        return page;
    }
    int addCard(const char* name)
    {
        // The result may be null when no card is made; -1 then matches the value the module uses
        // for no card.
        QK_Dancercard* card = m_game->addNewUserDancerCard(String8(name), 1, String8("FR"), String8(), String8(), 8, false);
        return card ? card->m_uniqueID : -1;
    }
    void confirmName(const char* name)
    {
        QK_UIEventBase confirm(QK_UIEventBase::s_dancercardCreate, String8(name), ObjectRef());
        // The event goes straight to the module rather than through the manager, so the card is
        // made or rewritten by the time this returns. The name travels in the event; the rest of
        // the profile is taken from the pages.
        m_module->onEvent(&confirm);
    }

    std::unique_ptr<QK_GameManager> m_game;
    Module* m_module = nullptr;
    HeardConnections m_heard;
};

// ---------------------------------------------------------------- module

TEST_F(Dancercards, ModuleGraphNodesConnectionsAndStartupConfigurations)
{
    struct NodeCase
    {
        u32 slot;
        const char* name;
    };
    for (const NodeCase& c : {NodeCase{Module::ENode_List, "Dancercard_Dancercard_CVF"},
                              NodeCase{Module::ENode_Country, "Dancercard_Country_Choice"},
                              NodeCase{Module::ENode_Who, "Dancercard_Who"},
                              NodeCase{Module::ENode_Avatar, "Dancercard_Avatar"},
                              NodeCase{Module::ENode_Quit, "Dancercard_Quit"},
                              NodeCase{Module::ENode_Options, "Dancercard_Options"},
                              NodeCase{Module::ENode_ToShop, "Dancercard_ToShop"}})
    {
        ASSERT_NE(m_module->getFlowNode(c.slot), nullptr) << c.name;
        EXPECT_STREQ(m_module->getFlowNode(c.slot)->getName().cStr(), c.name);
    }
    // The count takes in empty slots: seven nodes are named above, and nine slots are counted.
    EXPECT_EQ(m_module->getFlowNodeCount(), 9u);
    EXPECT_EQ(m_module->getFlowNode(6), nullptr);
    // No keyboard screen in this module manager: its slot stays empty.
    EXPECT_EQ(m_module->getFlowNode(Module::ENode_Keyboard), nullptr);

    const auto* quit = DynamicCast<QK_GM_FlowNodeModule>(m_module->getFlowNode(Module::ENode_Quit));
    const auto* shop = DynamicCast<QK_GM_FlowNodeModule>(m_module->getFlowNode(Module::ENode_ToShop));
    ASSERT_TRUE(quit && shop);
    EXPECT_EQ(quit->m_module, EGameModule_MainMenu);
    EXPECT_EQ(quit->m_startupConfig, 1);
    EXPECT_EQ(quit->m_applyConfigOnActivation, 1);
    EXPECT_EQ(shop->m_module, EGameModule_Shop);
    EXPECT_EQ(shop->m_startupConfig, 0);

    // Each connection leads to its target, a two-way one back by its name.
    struct ConnectionCase
    {
        u32 from;
        const char* name;
        u32 to;
        const char* back;
    };
    // The avatar node has two ways back, previousOption to the options and previousCVFAvatar to
    // the list, so the names must differ for each way in. The connections that leave the module,
    // to the quit and shop nodes, have a null back name and are checked in one direction.
    const ConnectionCase connections[] = {
        {Module::ENode_List, "next", Module::ENode_Options, "previousCVFOption"},
        {Module::ENode_Options, "edit", Module::ENode_Avatar, "previousOption"},
        {Module::ENode_List, "createDancercard", Module::ENode_Avatar, "previousCVFAvatar"},
        {Module::ENode_Avatar, "next", Module::ENode_Country, "previous"},
        {Module::ENode_Country, "next", Module::ENode_Who, "previous"},
        {Module::ENode_Options, "select", Module::ENode_Quit, nullptr},
        {Module::ENode_List, "previousQuit", Module::ENode_Quit, nullptr},
        {Module::ENode_Avatar, "previousToQuit", Module::ENode_Quit, nullptr},
        {Module::ENode_Avatar, "avashop", Module::ENode_ToShop, nullptr},
    };
    for (const ConnectionCase& c : connections)
    {
        const QK_GM_FlowConnection* link = m_module->getFlowNode(c.from)->findConnection(StringID(c.name));
        ASSERT_NE(link, nullptr) << c.name;
        EXPECT_EQ(link->m_node, m_module->getFlowNode(c.to)) << c.name;
        if (!c.back)
            continue;
        const QK_GM_FlowConnection* back = m_module->getFlowNode(c.to)->findConnection(StringID(c.back));
        ASSERT_NE(back, nullptr) << c.back;
        EXPECT_EQ(back->m_node, m_module->getFlowNode(c.from)) << c.back;
    }

    struct ConfigCase
    {
        s32 config;
        std::vector<u32> nodes;
    };
    // Configuration 2 opens on the list, 1 goes straight to the avatar choice and 3 starts both
    // nodes, in this order.
    for (const ConfigCase& c : {ConfigCase{2, {Module::ENode_List}}, ConfigCase{1, {Module::ENode_Avatar}},
                                ConfigCase{3, {Module::ENode_List, Module::ENode_Avatar}}})
    {
        const vector<u32>& nodes = m_module->getStartupConfig(c.config).m_nodesAtStart;
        EXPECT_EQ(std::vector<u32>(nodes.begin(), nodes.end()), c.nodes) << c.config;
    }
    // The list's configuration is applied as the graph is built.
    EXPECT_EQ(m_module->m_currentStartupConfig, 2);
}

TEST_F(Dancercards, ConfirmingANameMakesOrRewritesTheCardAndSavesOnceOnLeaving)
{
    auto* avatar = placePage<QK_UIPage_Avatar>(Module::ENode_Avatar, "ui_pag_Avatar");
    auto* country = placePage<QK_UIPage_Country_Choice>(Module::ENode_Country, "UI_PAG_Country_Choice");
    auto* who = placePage<QK_UIPage_Who>(Module::ENode_Who, "UI_PAG_Who");
    // Writes the pages' fields as if the player had gone through them. The name is missing here
    // because confirmName brings it in its event.
    auto answer = [&](u64 avatarId, u32 countryId, const char* gender, const char* age) {
        avatar->m_currentAvatarID = avatarId;
        country->m_countryID = countryId;
        who->m_gender = String8(gender);
        who->m_ageBracket = String8(age);
    };

    // Creation: a user card linked to the first player, the list to centre
    // on it; nothing saved yet.
    answer(21, 8399, "GIRL", "10-14");
    Module::s_hideAvatarBack = 1;
    Module::s_jumpToAvatar = 1;
    confirmName("Zoe");
    ASSERT_EQ(m_game->getUserDancerCardsNumbers(), 1u);
    const int zoe = m_game->getUserDancercardId(0);
    const QK_Dancercard* card = m_game->getDancercard(zoe);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->m_name.cStr(), "Zoe");
    EXPECT_EQ(card->m_countryId, 8399u);
    // The page was given a country id and no code, so the code is worked out from the id: 8399
    // gives FR here and 8429 gives DE in the edit below.
    EXPECT_STREQ(card->m_countryCode.cStr(), "FR");
    EXPECT_STREQ(card->m_gender.cStr(), "GIRL");
    EXPECT_STREQ(card->m_ageBracket.cStr(), "10-14");
    EXPECT_EQ(card->getAvatarUniqueID(), 21u);
    EXPECT_EQ(card->getLinkedPlayerId(), PLAYER_0);
    EXPECT_EQ(QK_UIPage_Dancercard::s_selectLastOne, 1);
    EXPECT_EQ(QK_UIPage_Dancercard::s_needRefresh, 1);
    EXPECT_EQ(Module::s_hideAvatarBack, 0);
    EXPECT_EQ(Module::s_jumpToAvatar, 0);
    // Confirming just marks the save as due. The request itself waits until the module is left, so
    // several cards in one visit cost one save.
    EXPECT_EQ(m_module->m_haveToSave, 1);
    EXPECT_EQ(m_module->m_savesAsked, 0u);
    // Every profile page is empty again for the next card.
    EXPECT_EQ(avatar->getAvatar(), QK_UIPage_Avatar::INVALID_AVATAR_ID);
    EXPECT_STREQ(who->m_gender.cStr(), "");
    EXPECT_STREQ(who->m_ageBracket.cStr(), "");
    EXPECT_EQ(country->m_currentCountry, -1);
    EXPECT_EQ(country->m_countryID, 8399u) << "the chosen id stays for the card being made";

    // Edit: the selected card is rewritten and is no longer auto-made.
    m_game->getDancercard(zoe)->m_isAutoGenerated = 1;
    answer(8, 8429, "BOY", "20-29");
    // A selected id turns the same confirmation into an edit of that card. s_selectLastOne is
    // cleared next because the creation left it at 1, and the edit must leave it alone.
    Module::s_dancercardSelected = zoe;
    QK_UIPage_Dancercard::s_selectLastOne = 0;
    confirmName("Max");
    EXPECT_EQ(m_game->getUserDancerCardsNumbers(), 1u);
    card = m_game->getDancercard(zoe);
    EXPECT_STREQ(card->m_name.cStr(), "Max");
    EXPECT_STREQ(card->m_countryCode.cStr(), "DE");
    EXPECT_EQ(card->getAvatarUniqueID(), 8u);
    EXPECT_EQ(card->m_isAutoGenerated, 0);
    EXPECT_EQ(QK_UIPage_Dancercard::s_selectLastOne, 0) << "an edit centres on no new card";
    // Back to -1, or the next confirmation would rewrite this card instead of making a new one.
    EXPECT_EQ(Module::s_dancercardSelected, -1);

    // An edit of an unknown id changes no card; the clean-up still runs.
    answer(45, 8459, "BOY", "0-9");
    // No card has the id 999. The module must neither fall back to a creation nor touch another
    // card, yet the selection and the pages are still cleared, so the next confirmation starts
    // fresh.
    Module::s_dancercardSelected = 999;
    QK_UIPage_Dancercard::s_needRefresh = 0;
    confirmName("Ghost");
    EXPECT_EQ(m_game->getUserDancerCardsNumbers(), 1u);
    EXPECT_STREQ(m_game->getDancercard(zoe)->m_name.cStr(), "Max");
    EXPECT_EQ(QK_UIPage_Dancercard::s_needRefresh, 1);
    EXPECT_EQ(avatar->getAvatar(), QK_UIPage_Avatar::INVALID_AVATAR_ID);
    EXPECT_EQ(Module::s_dancercardSelected, -1);

    // Leaving saves once, however many cards were confirmed; the flags go.
    EXPECT_EQ(m_module->m_savesAsked, 0u);
    QK_UIPage_Country_Choice::createFlagDesc();
    QK_UIWidgetGroupMenu_Flag shown;
    // The flag table is static while shown is a local, so its target has to be dropped when the
    // module is left; otherwise the table would keep pointing at a group that no longer exists.
    QK_UIPage_Country_Choice::m_FlagDesc[1].m_target = &shown;
    m_module->activate(0);
    EXPECT_EQ(QK_UIPage_Country_Choice::m_FlagDesc[1].m_target, nullptr);
    EXPECT_EQ(m_module->m_savesAsked, 1u);
    EXPECT_EQ(m_module->m_haveToSave, 0);
    m_module->activate(0);
    EXPECT_EQ(m_module->m_savesAsked, 1u) << "nothing new to save";
}

// ---------------------------------------------------------------- list

TEST_F(Dancercards, ListHoldsTheCardsTheNewCoverAndFillersAndEntersOnTheRightCover)
{
    auto* list = placePage<QK_UIPage_Dancercard>(Module::ENode_List, "UI_Page_Dancecards");
    // Flattens the cover list into pairs of type and id, which can be compared whole. The new
    // cover and the empty places carry -1 as their id.
    auto ring = [&]() {
        std::vector<std::pair<int, int>> out;
        for (const QK_CoverDescriptor& desc : list->m_coverList)
            out.push_back({int(desc.m_coverType), desc.m_coverId});
        return out;
    };
    const int N = CVF_COVERTYPE_DANCERCARD_NEW;
    const int C = CVF_COVERTYPE_DANCERCARD;
    const int E = CVF_COVERTYPE_NONE;

    // No card: the new cover, centred, with two empty places.
    list->refreshCoverGroups();
    // The ring is filled up to a multiple of three, the size of a group. One new cover needs two
    // empty places; four cards and the new cover make five and need one.
    EXPECT_EQ(ring(), (std::vector<std::pair<int, int>>{{N, -1}, {E, -1}, {E, -1}}));
    EXPECT_EQ(list->getEnteringCover(), 1);

    // Four cards, the last just made: the second group, its first cover.
    std::vector<int> ids;
    for (const char* name : {"A", "B", "C", "D"})
        ids.push_back(addCard(name));
    QK_UIPage_Dancercard::s_selectLastOne = 1;
    list->m_lastCoverHighlighted = -1;
    list->refreshCoverGroups();
    EXPECT_EQ(ring(), (std::vector<std::pair<int, int>>{
                              {C, ids[0]}, {C, ids[1]}, {C, ids[2]}, {C, ids[3]}, {N, -1}, {E, -1}}));
    // The list enters on the middle cover of a group, and the highlight is the place within it.
    // The last card has index 3: group 3 / 3 = 1, whose middle is 1 * 3 + 1 = 4, and place 3 % 3 =
    // 0.
    EXPECT_EQ(list->getEnteringCover(), 4);
    EXPECT_EQ(list->m_lastCoverHighlighted, 0);
    // Used up by the refresh, or later refreshes would go on centring on the last card instead of
    // the player's own.
    EXPECT_EQ(QK_UIPage_Dancercard::s_selectLastOne, 0);

    // Otherwise the card the first player holds; a slot card counts as none.
    struct EntryCase
    {
        int linkedCard; // index into ids, -1: the player's slot card
        s32 entering;
        s32 highlighted;
    };
    // Card 1 lies in the first group, so the list enters on 1 with place 1. Card 3 gives 4 and 0
    // as above. With the slot card there is nothing to centre on: the entry falls back to 1 and
    // the highlight keeps the 2 set before the refresh.
    for (const EntryCase& c : {EntryCase{1, 1, 1}, EntryCase{3, 4, 0}, EntryCase{-1, 1, 2}})
    {
        if (c.linkedCard >= 0)
            m_game->getDancercard(ids[u32(c.linkedCard)])->linkWithPlayer(PLAYER_0);
        else
            m_game->linkPlayerToDefaultDancercard(PLAYER_0);
        list->m_lastCoverHighlighted = 2;
        list->refreshCoverGroups();
        EXPECT_EQ(QK_UIPage_Dancercard::findCurrentSelectedDancercardIndex(), c.linkedCard) << c.linkedCard;
        EXPECT_EQ(list->getEnteringCover(), c.entering) << c.linkedCard;
        EXPECT_EQ(list->m_lastCoverHighlighted, c.highlighted) << c.linkedCard;
    }
}

TEST_F(Dancercards, NewCardCoverCountsTheCardsAndRefusesANinth)
{
    auto* list = placePage<QK_UIPage_Dancercard>(Module::ENode_List, "UI_Page_Dancecards");
    auto* cover = addGroup<QK_UIWidgetGroupMenu_Cover_Dancercard>("new_card");
    addTextElement(*cover, "UI_TXT_DC_COUNT");
    const QK_CoverDescriptor newCover{CVF_COVERTYPE_DANCERCARD_NEW, -1};
    struct Case
    {
        u32 cards;
        const char* text;
        s32 available;
    };
    // The rows must go up in number, as cards are added between them and never removed. Eight is
    // the limit: at 8/8 the cover is unavailable and disabled, though its connection and its -1
    // card id stay the same.
    for (const Case& c : {Case{0, "0/8", 1}, Case{7, "7/8", 1}, Case{8, "8/8", 0}})
    {
        while (m_game->getUserDancerCardsNumbers() < c.cards)
            addCard("X");
        list->setCoverSpecificData(newCover, cover->GetActor());
        EXPECT_EQ(textOf(*cover, "UI_TXT_DC_COUNT"), c.text);
        EXPECT_EQ(cover->m_isAvailable, c.available) << c.text;
        EXPECT_EQ(cover->isEnabled(), c.available != 0) << c.text;
        EXPECT_STREQ(cover->m_connectionID.cStr(), "createDancercard");
        EXPECT_EQ(cover->m_dancercardID, -1);
    }
}

TEST(DancercardFavourites, PlayCountsPopFromTheHeapAsItRuns)
{
    const u64 A = 1, B = 2, C = 3, D = 4;
    struct Case
    {
        std::vector<std::pair<u64, u32>> plays;
        std::vector<u64> shown;
    };
    // The second argument of favoriteSongOrder is the limit, 3 here: A with one play drops out of
    // the second case and B out of the last. Fewer songs give a shorter list. Equal counts come in
    // the order the heap leaves them, C before B in both ties, so another sort could change what
    // is shown.
    for (const Case& c : {Case{{{A, 9}, {B, 5}, {C, 5}}, {A, C, B}},
                          Case{{{A, 1}, {B, 5}, {C, 5}, {D, 9}}, {D, C, B}},
                          Case{{{A, 2}, {B, 7}}, {B, A}},
                          Case{{}, {}},
                          Case{{{A, 3}, {B, 1}, {C, 4}, {D, 2}}, {C, A, D}}})
    {
        QAN::map<u64, u32> plays;
        for (const auto& [song, count] : c.plays)
            plays[song] = count;
        const QAN::vector<u64> order = QAN::QK_UIPage_Dancercard::favoriteSongOrder(plays, 3);
        EXPECT_EQ(std::vector<u64>(order.begin(), order.end()), c.shown) << c.plays.size() << " songs";
    }
}

// ---------------------------------------------------------------- cover

TEST_F(Dancercards, CoverTextsAndStarGauge)
{
    auto* cover = addGroup<QK_UIWidgetGroupMenu_Cover_Dancercard>("card");
    UITextBox& rank = addTextElement(*cover, "TXT_ONLINE_RANK");
    addTextElement(*cover, "UI_TXT_CAL_COUNT");
    UITextBox& style = addTextElement(*cover, "UI_TXT_STYLE");

    struct RankCase
    {
        int score;
        const char* text; // null: the long text's id
    };
    // Scores are padded to three digits, so 5 reads 005. From 1000 on the number gives way to a
    // fixed localised text. A number is written as raw text and leaves the text box without a
    // localisation id.
    for (const RankCase& c : {RankCase{999, "999"}, RankCase{5, "005"}, RankCase{0, "000"}, RankCase{1000, nullptr},
                              RankCase{4321, nullptr}})
    {
        cover->setOnlineRank(c.score);
        if (c.text)
        {
            EXPECT_EQ(textOf(*cover, "TXT_ONLINE_RANK"), c.text);
            EXPECT_FALSE(rank.getLoc().isValid()) << c.score;
        }
        else
            EXPECT_EQ(rank.getLoc(), LocalisationId(QK_UIWidgetGroupMenu_Cover_Dancercard::LOCID_ONLINESCORE_MAX))
                    << c.score;
    }

    // No text manager here: the unit's text is empty after its blank.
    struct CalorieCase
    {
        f32 calories;
        const char* text;
    };
    // Zero, negative and tiny values show a dash. The threshold lies above 0.00005 and not above
    // 0.0001, since the latter is shown, though rounding to two decimals makes it 0.00. 12.3456
    // becomes 12.35.
    for (const CalorieCase& c : {CalorieCase{0.0f, "-"}, CalorieCase{0.00005f, "-"}, CalorieCase{-3.0f, "-"},
                                 CalorieCase{12.3456f, "12.35 "}, CalorieCase{0.0001f, "0.00 "}})
    {
        cover->setCalorieBurned(c.calories);
        EXPECT_EQ(textOf(*cover, "UI_TXT_CAL_COUNT"), c.text) << c.calories;
    }

    struct GaugeCase
    {
        f32 score;
        f32 ratio;
    };
    // The gauge is full at 0.75, not at 1: 0.375 / 0.75 = 0.5. The result is held between 0 and 1,
    // so 0.9, which would give 1.2, stops at 1, and -0.2 gives 0.
    for (const GaugeCase& c : {GaugeCase{0.375f, 0.5f}, GaugeCase{0.9f, 1.0f}, GaugeCase{1.5f, 1.0f},
                               GaugeCase{-0.2f, 0.0f}, GaugeCase{0.75f, 1.0f}})
        EXPECT_FLOAT_EQ(QK_UIWidgetGroupMenu_Cover_Dancercard::starGaugeRatio(c.score), c.ratio) << c.score;

    // A style's text follows its horoscope; none shows "-".
    cover->setDancercardStyle(EHoroscope_Wild);
    EXPECT_EQ(style.getLoc(), QK_Horoscope::getLocalisationId(EHoroscope_Wild));
    cover->setDancercardStyle(EHoroscope_Max);
    // The id of the style shown before has to be cleared, or the box would still count as
    // localised while it holds the raw dash.
    EXPECT_FALSE(style.getLoc().isValid());
    EXPECT_EQ(textOf(*cover, "UI_TXT_STYLE"), "-");
}

TEST(DancercardFlags, OnlyACountryCodesShapeNamesAFlagFile)
{
    struct Case
    {
        const char* code;
        bool flag;
    };
    // Two or three capital letters pass. A/ and F\R have a fitting length and fail on their
    // characters alone, which keeps path separators out of the file's name.
    for (const Case& c : {Case{"FR", true}, Case{"USA", true}, Case{"../x", false}, Case{"fr", false},
                          Case{"F", false}, Case{"ABCD", false}, Case{"", false}, Case{"A/", false},
                          Case{"F\\R", false}})
        EXPECT_EQ(QAN::QK_UIPage_Country_Choice::isFlagCode(QAN::String8(c.code)), c.flag) << c.code;
}

TEST_F(Dancercards, ChoosingACoverSelectsItsCardOrStartsANewOne)
{
    auto* cover = addGroup<QK_UIWidgetGroupMenu_Cover_Dancercard>("card");
    auto* avatar = placePage<QK_UIPage_Avatar>(Module::ENode_Avatar, "ui_pag_Avatar");
    const int id = addCard("Zoe");
    cover->setDestination(String8("next"));
    cover->setDancercardID(id);
    cover->triggerValidate(0);
    EXPECT_EQ(Module::s_dancercardSelected, id);

    avatar->m_currentAvatarID = 21;
    cover->setDestination(String8("createDancercard"));
    cover->setDancercardID(-1);
    // The first choice left its id here. Validating the new cover must keep -1, as this value
    // later decides between making and rewriting a card.
    Module::s_dancercardSelected = -1;
    cover->triggerValidate(0);
    EXPECT_EQ(Module::s_dancercardSelected, -1);
    EXPECT_EQ(avatar->getAvatar(), QK_UIPage_Avatar::INVALID_AVATAR_ID) << "the profile pages start empty";
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"next", "createDancercard"}));
}

// ---------------------------------------------------------------- options

TEST_F(Dancercards, SelectLinksTheCardWithThePlayerWhoPressed)
{
    m_game->connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 1, false));
    auto* select = addGroup<QK_UIWidgetGroupMenu_Dancercard_Option>("select");
    // m_userData picks the button's action, and the destination is the connection it sends; here
    // the two happen to read the same.
    select->m_userData = String8("select");
    select->setDestination(String8("select"));
    struct Case
    {
        u32 player;
        QK_PlayerId linked;
    };
    // The number given with the press picks the player. 4 belongs to no connected player and falls
    // to the first one. Each row makes its own card, so a link left by the row before cannot pass
    // the check.
    for (const Case& c : {Case{4, PLAYER_0}, Case{1, PLAYER_1}, Case{0, PLAYER_0}})
    {
        const int id = addCard("P");
        Module::s_dancercardSelected = id;
        m_module->m_haveToSave = 0;
        select->triggerValidate(c.player);
        EXPECT_EQ(m_game->getDancercard(id)->getLinkedPlayerId(), c.linked) << c.player;
        EXPECT_EQ(m_module->m_haveToSave, 1) << c.player;
    }
    // An unknown card: nothing linked, nothing to save, the button still leads on.
    Module::s_dancercardSelected = 999;
    m_module->m_haveToSave = 0;
    select->triggerValidate(0);
    EXPECT_EQ(m_module->m_haveToSave, 0);
    // Three presses from the table and this one: the connection is sent even when the card is
    // unknown.
    EXPECT_EQ(m_heard.m_heard.size(), 4u);
    EXPECT_EQ(m_heard.m_heard.back(), "select");
}

TEST_F(Dancercards, DeleteOnlyOnTheRightButtonThenBackToTheList)
{
    auto* button = addGroup<QK_UIWidgetGroupMenu_Dancercard_Option>("delete");
    button->m_userData = String8("delete");
    button->setDestination(String8("delete"));
    const int keep = addCard("Keep");
    const int gone = addCard("Gone");
    Module::s_dancercardSelected = gone;

    // Asking sends nothing (no message system here: no question either).
    button->triggerValidate(0);
    EXPECT_TRUE(m_heard.m_heard.empty());

    // These answers all leave the card, the refresh flag and the heard connections as they were,
    // including no answer and an invalid button.
    for (Trc_Answer answer : {Answer_None, Answer_NoButton, Answer_LeftButton, Answer_MidButton, Answer_Back,
                              Answer_InvalidButton})
    {
        TRCMessage_Base question;
        question.m_answer = answer;
        // The callback is static and gets its button through the last argument. It is called
        // directly, as a closing message would do.
        QK_UIWidgetGroupMenu_Dancercard_Option::onCloseDeletePopUp(StringID::Invalid, &question, button);
        EXPECT_NE(m_game->getDancercard(gone), nullptr) << int(answer);
        EXPECT_EQ(QK_UIPage_Dancercard::s_needRefresh, 0) << int(answer);
    }
    EXPECT_TRUE(m_heard.m_heard.empty());

    TRCMessage_Base yes;
    yes.m_answer = Answer_RightButton;
    QK_UIWidgetGroupMenu_Dancercard_Option::onCloseDeletePopUp(StringID::Invalid, &yes, button);
    EXPECT_EQ(m_game->getDancercard(gone), nullptr);
    EXPECT_NE(m_game->getDancercard(keep), nullptr);
    EXPECT_EQ(m_game->getUserDancerCardsNumbers(), 1u);
    EXPECT_EQ(QK_UIPage_Dancercard::s_needRefresh, 1);
    EXPECT_EQ(m_module->m_haveToSave, 1);
    // The connection sent is the options' way back to the list, not the button's own destination
    // delete, since the card those options belonged to is gone.
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"previousCVFOption"}));
}

} // namespace QK_DancercardTestImpl
