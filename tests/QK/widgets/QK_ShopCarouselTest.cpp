// The song shop's carousel: its ring by connection layout and filter, the
// no-content texts, the filter cycle, the new mash-up's group; the shop
// cover's month texts, price and badges; the filter button's labels; the
// shop module's graph and the loading and home screens' decisions.

#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverShop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopFilter.h"
#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/memory/Memory.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QK_ShopCarouselTestImpl
{

using namespace QAN;
using Ring = std::vector<std::pair<ECoverType, s32>>;

// Reduces a page's cover list to type and id pairs, in ring order, so that a test can compare a
// whole ring in one step. Padding places stay in the result as CVF_COVERTYPE_NONE with id -1,
// which makes their number and position part of the comparison.
Ring ringOf(const QK_UIPage_CVF_Shop& page)
{
    Ring ring;
    for (const QK_CoverDescriptor& d : page.m_coverList)
        ring.push_back({d.m_coverType, d.m_coverId});
    return ring;
}

// A shop manager holding downloadable classic songs (the songs tab and the
// highlights) and, when asked, mash-ups (the party-maps tab), each with its
// own highlight rank so the tabs' order is known.
class ShopCarousel : public ::testing::Test
{
protected:
    // The manager is a singleton that the pages under test read without being handed it, so it has
    // to exist before a page builds its ring. Creating and destroying it around each test keeps
    // products, list flags and the new mash-up's name from reaching the next one.
    void SetUp() override { QK_ShopManager::create(); }
    void TearDown() override { QK_ShopManager::destroy(); }

    // Song i gets index i, the name "Song" followed by i, and the highlight rank firstRank + i.
    // With addSongs(4) the ranks are 0 to 3, so a mash-up added with rank 50 comes after all four
    // songs on the highlights.
    void addSongs(u32 count, s32 firstRank = 0)
    {
        for (u32 i = 0; i < count; ++i)
        {
            QK_ShopProduct song;
            song.m_isDlc = 1;
            song.m_index = s32(i);
            song.m_songGameMode = SongGameMode_Classic;
            song.m_highlightValue = firstRank + s32(i);
            song.m_mapName = String8("Song") + String8(std::to_string(i).c_str());
            QK_ShopManager::get()->addProduct(song);
        }
    }
    // No index is set here: the tests that add a mash-up check how many covers a tab has or where
    // the ring opens, not the cover ids.
    void addMashUp(const char* map, s32 rank)
    {
        QK_ShopProduct mashUp;
        mashUp.m_isDlc = 1;
        mashUp.m_songGameMode = SongGameMode_Mashup;
        mashUp.m_highlightValue = rank;
        mashUp.m_mapName = String8(map);
        QK_ShopManager::get()->addProduct(mashUp);
    }
    // Call this after the last product is added, because the filtering works on what the manager
    // holds at that moment. It then marks both product lists as arrived.
    void ready()
    {
        QK_ShopManager* shop = QK_ShopManager::get();
        shop->filterProducts();
        shop->m_isDlcListInit = 1;
        shop->m_isUlcListInit = 1;
    }
};

TEST(ShopCarouselLayout, ConnectionStatesChooseTheLayoutAndStatesUnderWayKeepTheLast)
{
    using C = QK_ConnectionManager_Wii;
    const struct
    {
        u32 state;
        EShopLayout layout;
    } cases[] = {
        {C::SHOP_CONNECTION_STATE_CONNECTED, EShopLayout_Online},
        {C::SHOP_CONNECTION_STATE_ERROR_USER_NOT_SIGNED_IN, EShopLayout_Offline},
        {C::SHOP_CONNECTION_STATE_ERROR_USER_OFFLINE, EShopLayout_Offline},
        {C::SHOP_CONNECTION_STATE_ERROR_UNKNOWN, EShopLayout_Offline},
        {C::SHOP_CONNECTION_STATE_ERROR_WOX_SERVER_DOWN, EShopLayout_OnlineDown},
    };
    // Each of these five states is tried from all three previous layouts, fifteen checks in all,
    // to show that a settled state overrides whatever layout was there before.
    for (const auto& c : cases)
        for (EShopLayout previous : {EShopLayout_Offline, EShopLayout_Online, EShopLayout_OnlineDown})
            EXPECT_EQ(QK_UIPage_CVF_Shop::layoutFor(c.state, previous), c.layout) << c.state;
    // For these values the result is the layout passed in: state 3 after EShopLayout_Online gives
    // Online, and after EShopLayout_Offline gives Offline. A page therefore does not change its
    // layout while the connection is still working.
    for (u32 state : {0u, 1u, 3u, 4u, 7u})
        for (EShopLayout previous : {EShopLayout_Offline, EShopLayout_Online, EShopLayout_OnlineDown})
            EXPECT_EQ(QK_UIPage_CVF_Shop::layoutFor(state, previous), previous) << state;
}

TEST_F(ShopCarousel, RingByLayoutHeadsWithTheOfflineCoverAndFillsWholeGroups)
{
    addSongs(4);
    ready();
    UITextBox empty;
    struct Case
    {
        const char* name;
        EShopLayout layout;
        EShopFilter filter;
        Ring ring;
        LocalisationId text;
    };
    // Rings are filled up to whole groups of three. Four songs online need six places, so two are
    // empty; offline the extra cover makes five, so one is empty. An empty tab still gets a full
    // group. The offline cover moves the songs one place along but leaves their ids at 0 to 3. The
    // no-content text depends on both layout and filter: the empty Alternate tab has one online
    // and none offline.
    const Case cases[] = {
        {"online, four songs", EShopLayout_Online, EShopFilter_Highlights,
         {{CVF_COVERTYPE_SHOP, 0}, {CVF_COVERTYPE_SHOP, 1}, {CVF_COVERTYPE_SHOP, 2}, {CVF_COVERTYPE_SHOP, 3},
          {CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}},
         LocalisationId::Invalid},
        {"offline, four songs", EShopLayout_Offline, EShopFilter_DlcSongs,
         {{CVF_COVERTYPE_OFFLINE, -1}, {CVF_COVERTYPE_SHOP, 0}, {CVF_COVERTYPE_SHOP, 1}, {CVF_COVERTYPE_SHOP, 2},
          {CVF_COVERTYPE_SHOP, 3}, {CVF_COVERTYPE_NONE, -1}},
         LocalisationId::Invalid},
        {"online, empty tab", EShopLayout_Online, EShopFilter_Alternate,
         {{CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}}, LocalisationId(10023)},
        {"offline, empty tab", EShopLayout_Offline, EShopFilter_Alternate,
         {{CVF_COVERTYPE_OFFLINE, -1}, {CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}}, LocalisationId::Invalid},
        {"server down, no party map", EShopLayout_OnlineDown, EShopFilter_PartyMaps,
         {{CVF_COVERTYPE_OFFLINE, -1}, {CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}}, LocalisationId(10022)},
        {"online, nothing bought", EShopLayout_Online, EShopFilter_Purchased,
         {{CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}, {CVF_COVERTYPE_NONE, -1}}, LocalisationId::Invalid},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_UIPage_CVF_Shop page;
        page.m_noContentUITextBox = &empty;
        // The text box is shared by all the cases and starts each one with a valid id. Where
        // Invalid is expected, buildCoverList() must have cleared the text itself; a box left
        // untouched would still hold 1.
        empty.setLoc(LocalisationId(1));
        page.m_shopLayout = c.layout;
        page.buildCoverList(s32(c.filter));
        EXPECT_EQ(ringOf(page), c.ring);
        EXPECT_EQ(empty.getLoc(), c.text);
    }
    QK_UIPage_CVF_Shop page;
    // A filter of -1 names no tab and gives an empty list, not even a padded group. This page has
    // no text box assigned either.
    page.buildCoverList(-1);
    EXPECT_TRUE(page.m_coverList.empty());
}

TEST_F(ShopCarousel, ListsAreReadyByLayout)
{
    QK_UIPage_CVF_Shop page;
    QK_ShopManager* shop = QK_ShopManager::get();
    // With this one list in, the layout alone decides the answer. Setting the other flag further
    // down is what turns the online layout from not ready to ready.
    shop->m_isUlcListInit = 1;
    page.m_shopLayout = EShopLayout_Online;
    EXPECT_FALSE(page.productListsReady()) << "online waits for the downloadable list too";
    page.m_shopLayout = EShopLayout_Offline;
    EXPECT_TRUE(page.productListsReady());
    page.m_shopLayout = EShopLayout_OnlineDown;
    EXPECT_TRUE(page.productListsReady());
    shop->m_isDlcListInit = 1;
    page.m_shopLayout = EShopLayout_Online;
    EXPECT_TRUE(page.productListsReady());
}

TEST_F(ShopCarousel, FiveFilterPressesReturnToTheHighlightsAndEachRebuildsItsTab)
{
    addSongs(2);
    addMashUp("Mix", 10);
    ready();
    QK_UIPage_CVF_Shop page;
    page.m_shopLayout = EShopLayout_Online;
    // A new page stands on the highlights, so the first press lands on the songs tab and the fifth
    // wraps round to the start.
    const EShopFilter order[] = {EShopFilter_DlcSongs, EShopFilter_Alternate, EShopFilter_PartyMaps,
                                 EShopFilter_Purchased, EShopFilter_Highlights};
    // Shop covers expected after each press, from two songs and one mash-up: 2 on the songs tab, 1
    // on the party maps, 0 where nothing matches, and 2 + 1 = 3 on the highlights.
    const size_t shops[] = {2, 0, 1, 0, 3};
    for (u32 i = 0; i < 5; ++i)
    {
        // Set again before every press, so that the -1 checked below comes from this press and not
        // from an earlier one.
        page.m_lastCoverHighlighted = 2;
        page.nextFilter();
        EXPECT_EQ(page.m_currentFilter, order[i]);
        EXPECT_EQ(page.m_lastCoverHighlighted, -1) << "a new tab forgets the highlight";
        EXPECT_FALSE(page.m_blockInputs) << "a page without the filter animation does not wait for its end";
        size_t count = 0;
        // Empty places are left out of the count, since the ring is padded: a single mash-up gives
        // a ring of three entries but counts as 1.
        for (const QK_CoverDescriptor& d : page.m_coverList)
            count += d.m_coverType == CVF_COVERTYPE_SHOP ? 1 : 0;
        EXPECT_EQ(count, shops[i]) << i;
        EXPECT_EQ(page.m_coverList.size() % 3, 0u);
    }
}

TEST_F(ShopCarousel, ANewMashUpCentresItsGroupOnlyOnTheHighlights)
{
    // Highlights: four songs, then the mash-up at ring index 4 online, 5 offline.
    addSongs(4);
    // Rank 50 puts the mash-up behind the songs' ranks 0 to 3, and so into the second group of
    // three in both layouts.
    addMashUp("FreeMix", 50);
    ready();
    // Written in lower case on purpose: the product is called "FreeMix", and the page has to find
    // it whatever the case of the letters.
    QK_ShopManager::get()->m_newMashUpMapName = String8("freemix");
    const struct
    {
        EShopLayout layout;
        EShopFilter filter;
        // The ring opens on the middle of a group, not on the mash-up itself. Its index is 4
        // online and 5 offline; both lie in the group 3 to 5, whose middle is 4. The party-maps
        // tab opens on its first group, whose middle is 1.
        s32 entering;
    } cases[] = {
        {EShopLayout_Offline, EShopFilter_Highlights, 4},
        {EShopLayout_Online, EShopFilter_Highlights, 4},
        {EShopLayout_Online, EShopFilter_PartyMaps, 1},
    };
    for (const auto& c : cases)
    {
        QK_UIPage_CVF_Shop page;
        page.m_shopLayout = c.layout;
        page.m_currentFilter = c.filter;
        page.buildCoverList(s32(c.filter));
        page.initEnteringCover();
        EXPECT_EQ(page.getEnteringCover(), c.entering) << c.layout << " " << c.filter;
    }
    // The middle of the group of three that holds the given index: 3 and 5 both belong to 3, 4, 5
    // and give 4, while 0 belongs to 0, 1, 2 and gives 1.
    EXPECT_EQ(QK_UIPage_CVF_Shop::groupMiddle(3), 4);
    EXPECT_EQ(QK_UIPage_CVF_Shop::groupMiddle(5), 4);
    EXPECT_EQ(QK_UIPage_CVF_Shop::groupMiddle(0), 1);
    // A remembered entry is kept; no name, the first group.
    QK_UIPage_CVF_Shop page;
    page.m_shopLayout = EShopLayout_Online;
    page.buildCoverList(0);
    // The new mash-up's name is still set at this point, so keeping 7 shows that a remembered
    // entry wins over it. The -1 set further down means that nothing is remembered, and then
    // initEnteringCover() chooses.
    page.setEnteringCover(7);
    page.initEnteringCover();
    EXPECT_EQ(page.getEnteringCover(), 7);
    QK_ShopManager::get()->m_newMashUpMapName = String8("");
    page.setEnteringCover(-1);
    page.initEnteringCover();
    EXPECT_EQ(page.getEnteringCover(), 1);
}

// ---------------------------------------------------------------- shop cover

class RecordingCoverShop : public QK_UIWidgetGroupMenu_CoverShop
{
public:
    // Takes the place of the real playback and keeps the labels in the order they were asked for.
    // The cover tests compare that whole sequence, so a change of order fails them as much as a
    // missing label.
    void playUITapeLabel(const String8& label, bool /*onBrick*/) override { m_played.push_back(label.cStr()); }
    std::vector<std::string> m_played;
};

TEST(ShopCover, ReleaseMonthsAndPriceTexts)
{
    // The month is the fifth and sixth characters of a date written as year, month, day. The text
    // ids do not follow the calendar: January is 9559, but March is 9563, while 9559 + 2 = 9561 is
    // May. The month therefore has to be looked up, not added to a base. Too short a date, month
    // 00, month 13 or a character that is no digit gives the invalid id.
    const struct
    {
        const char* date;
        u32 id;
    } months[] = {{"20270115", 9559}, {"20270201", 9560}, {"20270301", 9563}, {"20270410", 9564},
                  {"20270501", 9561}, {"20270601", 9562}, {"20270701", 9565}, {"20271231", 9570},
                  {"2027", LocalisationId::InvalidValue}, {"202713", LocalisationId::InvalidValue},
                  {"202700", LocalisationId::InvalidValue}, {"2027x4", LocalisationId::InvalidValue},
                  {"", LocalisationId::InvalidValue}};
    for (const auto& m : months)
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverShop::releaseMonthLocalisation(String8(m.date)).value, m.id) << m.date;

    // A free product carries two texts: the one shown on the carousel and the real price. The
    // second argument picks the real price for the details page.
    QK_ShopProduct free;
    free.m_price = 0;
    free.m_priceStr = String8("Free");
    free.m_realPriceStr = String8("200 points");
    EXPECT_STREQ(QK_UIWidgetGroupMenu_CoverShop::priceText(free, 1).cStr(), "200 points") << "details page";
    EXPECT_STREQ(QK_UIWidgetGroupMenu_CoverShop::priceText(free, 0).cStr(), "Free") << "carousel";
    // The text is left at "Free" while the number changes to 300, so the result shows which of the
    // two strings was picked and not what the product costs.
    free.m_price = 300;
    EXPECT_STREQ(QK_UIWidgetGroupMenu_CoverShop::priceText(free, 1).cStr(), "Free") << "only a free price is forced";
}

TEST(ShopCover, BadgesPlayAfterTheThreeOffLabelsByStateAndKind)
{
    struct Case
    {
        const char* name;
        s32 isDlc;
        const char* date;
        s32 state;
        std::vector<std::string> played;
    };
    // setShopProduct() plays these four labels before any that concern the product, so a badge
    // left by a product shown earlier on the same cover is taken down first.
    const std::vector<std::string> off = {"IS_NEW_OFF", "IS_FREE_OFF", "IS_SALE_OFF", "IS_CALENDAR_CLOSED"};
    // Appends to a copy, so the common start stays the same for every case in the table.
    auto with = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = off;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // After the common start comes one label for the kind, then the badges for the state, then
    // LOADING_OFF. State 5 gives sale and new, 4 free and new, 1 sale, 3 new, and the unknown 9 no
    // badge. A product that is not downloadable plays IS_ULC without a release date; with one it
    // plays IS_CALENDAR_CLOSED, which then appears twice in the sequence.
    const Case cases[] = {
        {"downloadable, sale and new", 1, "", 5, with({"IS_DLC", "IS_SALE_ON", "IS_NEW_ON", "LOADING_OFF"})},
        {"downloadable, free and new", 1, "", 4, with({"IS_DLC", "IS_FREE_ON", "IS_NEW_ON", "LOADING_OFF"})},
        {"mojo mode, on sale", 0, "", 1, with({"IS_ULC", "IS_SALE_ON", "LOADING_OFF"})},
        {"dated mash-up without a shop", 0, "20270301", 3, with({"IS_CALENDAR_CLOSED", "IS_NEW_ON", "LOADING_OFF"})},
        {"unknown state", 1, "", 9, with({"IS_DLC", "LOADING_OFF"})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the cover because the cover keeps the product's address, as the
        // getShopProduct() check shows. The product has to live at least as long as the cover that
        // displays it.
        QK_ShopProduct product;
        product.m_isDlc = c.isDlc;
        product.m_releaseDate = String8(c.date);
        product.m_productState = c.state;
        RecordingCoverShop cover;
        cover.setShopProduct(&product, 0);
        EXPECT_EQ(cover.m_played, c.played);
        EXPECT_EQ(cover.getShopProduct(), &product);
        EXPECT_TRUE(cover.m_isAvailable);
    }
    RecordingCoverShop cover;
    // Without a product the cover plays INIT alone: none of the off labels, no badge and no
    // LOADING_OFF.
    cover.setShopProduct(nullptr, 0);
    EXPECT_EQ(cover.m_played, std::vector<std::string>{"INIT"});
    cover.m_played.clear();
    cover.setInLoadingState();
    EXPECT_FALSE(cover.m_isAvailable) << "a cover waiting for the shop cannot be chosen";
    cover.setInOfflineState();
    EXPECT_TRUE(cover.m_isAvailable);
    EXPECT_EQ(cover.m_played.back(), "IS_SALE_OFF");
}

TEST(ShopFilterButton, LabelsTurnFromTheCurrentFilter)
{
    // The labels are taken in turn from 9575 to 9579 and then round again. Party maps start at
    // 9579 and go on with 9575; one filter later, purchased starts at 9575, and the highlights
    // after it at 9576. The number of text boxes only sets where the row stops, so two boxes on
    // the highlights show 9576 and 9577.
    const struct
    {
        EShopFilter filter;
        u32 boxes;
        std::vector<u32> ids;
    } cases[] = {
        {EShopFilter_PartyMaps, 4, {9579, 9575, 9576, 9577}},
        {EShopFilter_Highlights, 2, {9576, 9577}},
        {EShopFilter_Purchased, 4, {9575, 9576, 9577, 9578}},
    };
    for (const auto& c : cases)
    {
        // The test owns the text boxes and the button holds plain pointers to them. Each box is
        // allocated on its own, so its address stays valid while the vector grows, and the vector
        // is declared first so that it outlives the button.
        std::vector<std::unique_ptr<UITextBox>> boxes;
        QK_UIWidgetGroupMenu_ShopFilter button;
        for (u32 i = 0; i < c.boxes; ++i)
        {
            boxes.push_back(std::make_unique<UITextBox>());
            button.m_filterTextBoxes.push_back(boxes.back().get());
        }
        // Changing the filter and changing the texts are two steps: a caller that stops after
        // setFilter() goes on showing the old labels until updateTexts() runs.
        button.setFilter(c.filter);
        for (const auto& box : boxes)
            EXPECT_FALSE(box->getLoc().isValid()) << "setting the filter leaves the labels";
        button.updateTexts();
        std::vector<u32> shown;
        for (const auto& box : boxes)
            shown.push_back(box->getLoc().value);
        EXPECT_EQ(shown, c.ids) << c.filter;
    }
}

// ---------------------------------------------------------------- module and screens

TEST(ShopModule, TheGraphLinksItsConnectionsFromTheLoadingNode)
{
    // The manager is created outside the inner block and destroyed after it, so the game and the
    // shop module are both gone before the manager is.
    QK_GameModulesManager::create();
    {
        QK_GameManager game;
        QK_GameModule_Shop shop;
        shop.setupNodesFlow();
        // The graph must hold one node for each value of the module's enum. A node added to one
        // side without the other stops the test here.
        ASSERT_EQ(shop.getFlowNodeCount(), u32(QK_GameModule_Shop::ENode_Count));
        // Finds a node by its name, passing over empty slots, and returns null when no node has
        // that name.
        auto node = [&](const char* name) -> QK_GM_FlowNode* {
            for (u32 i = 0; i < shop.getFlowNodeCount(); ++i)
                if (QK_GM_FlowNode* found = shop.getFlowNode(i); found && std::string(found->getName().cStr()) == name)
                    return found;
            return nullptr;
        };
        // The screens ask for these connections by name: "shop_coverflow" and "main_coverflow"
        // turn up again in the loading screen's tests below. Renaming one in the graph means
        // renaming it where it is asked for as well.
        const struct
        {
            const char* from;
            const char* connection;
            const char* to;
        } links[] = {
            {"Shop_Loading", "shop_coverflow", "Shop_Home"},
            {"Shop_Loading", "main_coverflow", "Shop_ToMain"},
            {"Shop_Home", "shop_loading", "Shop_Loading"},
            {"Shop_Home", "coverflow", "Shop_ToMain"},
            {"Shop_Loading", "shop_dlcdetails", "Shop_Details"},
            {"Shop_Home", "dlcdetails", "Shop_Details"},
            {"Shop_Details", "mainmodule", "Shop_ToMain"},
            {"Shop_Details", "loading", "Shop_Loading"},
            {"Shop_Details", "buyconfirmation", "Shop_BuyConfirmation"},
            {"Shop_BuyConfirmation", "confirmation_yes", "Shop_Downloading"},
            {"Shop_BuyConfirmation", "confirmation_no", "Shop_Home"},
            {"Shop_Downloading", "download_done", "Shop_Loading"},
        };
        for (const auto& link : links)
        {
            SCOPED_TRACE(std::string(link.from) + " " + link.connection);
            QK_GM_FlowNode* from = node(link.from);
            ASSERT_NE(from, nullptr);
            const QK_GM_FlowConnection* connection = from->findConnection(StringID(link.connection));
            ASSERT_NE(connection, nullptr);
            EXPECT_EQ(connection->m_node, node(link.to));
        }
        // The current configuration is index 0, which needs at least one configuration in the list
        // to refer to.
        ASSERT_FALSE(shop.m_startupConfigs.empty());
        EXPECT_EQ(shop.m_currentStartupConfig, 0);
        EXPECT_EQ(shop.m_hasToRetryConnection, 0);
        EXPECT_EQ(shop.m_directAccesState, Shop_DirectNone);
    }
    QK_GameModulesManager::destroy();
}

TEST(ShopHomeScreen, MojoProductsRaiseTheirMessage)
{
    // The last argument is the player's balance, compared with the price of 40: 40 is enough and
    // 39 is not. Battle has its own pair of messages for the same two outcomes.
    QK_ShopProduct mode;
    mode.m_price = 40;
    mode.m_songGameMode = SongGameMode_OnStage;
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mode, true, 40), ErrorContext(Gam_Shop_ULCBuy)) << "exactly enough";
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mode, true, 39), ErrorContext(Gam_Shop_ULCFailed));
    mode.m_songGameMode = SongGameMode_Battle;
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mode, true, 100), ErrorContext(Gam_Shop_ULCBuyBattle));
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mode, true, 0), ErrorContext(Gam_Shop_ULCFailedBattle));
    QK_ShopProduct mashUp;
    mashUp.m_songGameMode = SongGameMode_Mashup;
    mashUp.m_releaseDate = String8("20270415");
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mashUp, true, 0), ErrorContext(Gam_FreeMashup));
    // The twelve not-released messages must stay consecutive from January on, because the month is
    // added to the first one: April is month 4, so the offset is 4 - 1 = 3. Month 13 would give
    // offset 12, one past December, and has to be turned away before the addition.
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mashUp, false, 0), ErrorContext(s32(Gam_Shop_MashUpNotReleased01) + 3));
    mashUp.m_releaseDate = String8("20271301");
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mashUp, false, 0), GenericContexte) << "no month, no message";
    mashUp.m_releaseDate = String8("2027");
    EXPECT_EQ(QK_GSS_Shop_Home::mojoMessageFor(mashUp, false, 0), GenericContexte);
}

TEST(ShopLoadingScreen, AnUnknownErrorUnreportedLeavesSilentlyForTheCarousel)
{
    QK_ShopManager::create();
    QK_ConnectionManager_Wii::create();
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    QK_GSS_Shop_Loading loading;
    // A connection is already waiting to be followed. The error must replace it with the carousel,
    // as the details cannot be opened without the shop.
    loading.m_connectionToProcessWhenReady = String8("shop_dlcdetails");
    connection->m_ErrorReportingLevel = QK_ConnectionManager_Wii::Report_NoError;
    loading.processConnectionState(QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_UNKNOWN);
    EXPECT_EQ(loading.m_hasShopConnectionResult, 1);
    EXPECT_EQ(loading.m_goToCoverflow, 1);
    EXPECT_STREQ(loading.m_connectionToProcessWhenReady.cStr(), "shop_coverflow");
    EXPECT_EQ(connection->m_ErrorReportingLevel, QK_ConnectionManager_Wii::Report_NoError);
    // Server down without a retry asked: on to the carousel, no message.
    QK_GSS_Shop_Loading down;
    // A separate screen is used for each state, because the result flag set by one call would
    // otherwise still be there for the next check.
    down.processConnectionState(QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_ERROR_WOX_SERVER_DOWN);
    EXPECT_EQ(down.m_hasShopConnectionResult, 1);
    EXPECT_EQ(down.m_goToCoverflow, 1);
    // Still connecting: nothing decided.
    QK_GSS_Shop_Loading waiting;
    waiting.processConnectionState(QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_CONNECTING);
    EXPECT_EQ(waiting.m_hasShopConnectionResult, 0);
    // Connected: only once the page stayed its time and its connection is ready.
    QK_GSS_Shop_Loading connected;
    // Being connected is not a result yet: with the timer at 0.5 the screen goes on waiting.
    connected.m_loadingTimer = 0.5f;
    connected.processConnectionState(QK_ConnectionManager_Wii::SHOP_CONNECTION_STATE_CONNECTED);
    EXPECT_EQ(connected.m_hasShopConnectionResult, 0);
    QK_ConnectionManager_Wii::destroy();
    QK_ShopManager::destroy();
}

class ShopClock : public SystemAdapter
{
public:
    // Time stands still until the test moves m_now, so the checks just before and exactly at the
    // three seconds do not depend on how fast the test runs.
    f64 getTime() override { return m_now; }
    f64 m_now = 100.0;
};

// The carousel's loop over the shop's connection: a chosen downloadable song
// asks for its details, which open no sooner than three seconds after the
// request even when they are there at once; once the details were visited,
// the next visit's choice asks again.
TEST(ShopHomeScreen, DetailsOpenThreeSecondsAfterTheirRequestAndTheNextVisitMayAskAgain)
{
    // Nobody passes the clock on, yet the screen's timer reads its 100.0 below: constructing the
    // adapter is enough to put it in use. It comes first so that it outlives the managers and the
    // screen.
    ShopClock clock;
    QK_ShopManager::create();
    QK_ConnectionManager_Wii::create();
    QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
    QK_ShopProduct song;
    song.m_isDlc = 1;
    song.m_isDownloaded = 0;
    song.m_index = 3;
    QK_ShopManager::get()->m_currentSelectedProduct = QK_ShopManager::get()->addProduct(song);
    // The event tells only the kind of product. Which pack to ask for comes from the manager's
    // selected product, whose index 3 ends up as the connection's content id.
    QK_UIEventShopProductSelected chosen;
    chosen.m_isDlc = 1;
    // The connection idle and ready to take a request.
    auto choose = [&] {
        connection->m_CurrentState = QK_ConnectionManager_Wii::State_Ready_Do;
        // Wiped before each choice, so that a 3 found afterwards proves a new request and is not
        // left over from the last one.
        connection->m_ContentID = -1;
    };

    QK_GSS_Shop_Home home;
    home.init();
    choose();
    home.processEvent(&chosen);
    ASSERT_EQ(home.m_detailsRequested, 1);
    EXPECT_EQ(connection->m_ContentID, 3) << "the chosen pack's details are asked";
    EXPECT_DOUBLE_EQ(home.m_shopWaitingPopupTimer, 100.0);
    choose();
    home.processEvent(&chosen);
    EXPECT_EQ(connection->m_ContentID, -1) << "one request at a time";

    // The answer is there from the start, so the clock alone holds the details back: at 102.99
    // only 2.99 seconds have passed, and at 103.0 exactly three are enough. The frame time given
    // to process() plays no part in this.
    connection->m_productDetailsAvailable = 1;
    connection->m_productDetailsRequestSuccess = 1;
    clock.m_now = 102.99;
    home.process(1.0f / 60.0f);
    EXPECT_EQ(home.m_detailsRequested, 1) << "an answer at once still waits its three seconds";
    clock.m_now = 103.0;
    home.process(1.0f / 60.0f);
    EXPECT_EQ(home.m_detailsRequested, 0);
    EXPECT_EQ(home.m_canDisplayPopup, 0) << "the details were taken";
    // The connection is ready again, so it is the screen that refuses this choice. It goes on
    // refusing until init() starts its loop anew.
    choose();
    home.processEvent(&chosen);
    EXPECT_EQ(home.m_detailsRequested, 0) << "nothing more is asked on the way out";

    // Back from the details, the carousel's loop starts again on the same
    // state: a choice asks for its details again.
    home.init();
    choose();
    home.processEvent(&chosen);
    EXPECT_EQ(home.m_detailsRequested, 1);
    EXPECT_EQ(connection->m_ContentID, 3);
    QK_ConnectionManager_Wii::destroy();
    QK_ShopManager::destroy();
}

// The offline cover's retry: the next loading page connects by force once,
// and only once, whatever the connection answers meanwhile; leaving clears
// the request.
TEST(ShopLoadingScreen, TheRetryFlagForcesOneConnection)
{
    QK_GameModulesManager::create();
    {
        QK_GameManager game;
        QK_ShopManager::create();
        QK_ConnectionManager_Wii::create();
        QK_ConnectionManager_Wii* connection = QK_ConnectionManager_Wii::getptr();
        // The modules manager owns its modules.
        auto* module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Shop();
        QK_GameModulesManager::getptr()->setGameModule(EGameModule_Shop, module);
        QK_GameModule_Shop& shop = *module;
        // The screen recognises the offline cover by this tag and sets the retry flag on the shop
        // module, which it finds through the modules manager. The module must be registered before
        // the event is processed.
        QK_UIEventBase offline;
        offline.m_Tag = StringID("OfflineCover");
        QK_GSS_Shop_Home home;
        home.processEvent(&offline);
        ASSERT_EQ(shop.m_hasToRetryConnection, 1);

        QK_GSS_Shop_Loading loading;
        loading.init();
        // The connection starts from a state other than the connecting one and reports no errors,
        // so that both changes checked below come from the forced connection.
        connection->m_CurrentState = QK_ConnectionManager_Wii::State_Initialized;
        connection->m_ErrorReportingLevel = QK_ConnectionManager_Wii::Report_NoError;
        loading.process(1.0f / 60.0f);
        EXPECT_EQ(loading.m_hasTriggeredForceConnect, 1);
        EXPECT_EQ(connection->m_CurrentState, QK_ConnectionManager_Wii::State_ConnectToShop_Entry);
        EXPECT_EQ(connection->m_ErrorReportingLevel, QK_ConnectionManager_Wii::Report_ShopAndNetwork)
                << "a forced connection reports its failures";
        // Puts back the conditions under which the first frame connected. A second attempt would
        // raise the reporting level again, so the unchanged level shows that the screen remembers
        // having forced one already.
        connection->m_CurrentState = QK_ConnectionManager_Wii::State_Initialized;
        connection->m_ErrorReportingLevel = QK_ConnectionManager_Wii::Report_NoError;
        loading.process(1.0f / 60.0f);
        EXPECT_EQ(connection->m_ErrorReportingLevel, QK_ConnectionManager_Wii::Report_NoError) << "not twice";
        // The retry flag lives on the module and outlasts this screen. Unless leaving cleared it,
        // the next loading page would force a connection nobody asked for.
        loading.terminate();
        EXPECT_EQ(shop.m_hasToRetryConnection, 0);
        QK_ConnectionManager_Wii::destroy();
        QK_ShopManager::destroy();
    }
    QK_GameModulesManager::destroy();
}

// The main menu's node behind the loading page, loaded or not yet.
class MainMenuNode : public QK_GM_FlowNode
{
public:
    using QK_GM_FlowNode::QK_GM_FlowNode;
    // Lets the test say when the main menu has finished loading; the screen asks the node its
    // connection leads to before it leaves.
    bool isReady() const override { return m_ready; }
    bool m_ready = false;
};

// The main menu module, only to hear the configuration it is given.
class MainMenuModule : public QK_GameModule
{
public:
    // No graph is needed, as the test looks at nothing but the startup configuration set on this
    // module.
    void setupNodesFlow() override {}
};

// Back on the loading page: swallowed while the main menu still loads
// behind; then the main menu opens on the pre-lobby (6) when the shop was
// opened from there, on the carousel (1) otherwise, and the shop forgets how
// it was opened.
TEST(ShopLoadingScreen, BackLeavesForThePreLobbyOrTheCarouselOnceTheMainMenuHasLoaded)
{
    QK_GameModulesManager::create();
    {
        QK_GameManager game;
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        // The modules manager owns its modules.
        auto* shop = new (MemoryId::mId_GameplayMisc) QK_GameModule_Shop();
        auto* menu = new (MemoryId::mId_GameplayMisc) MainMenuModule();
        modules->setGameModule(EGameModule_Shop, shop);
        modules->setGameModule(EGameModule_MainMenu, menu);
        const struct
        {
            Shop_DirectAccess access;
            s32 config;
        } rows[] = {{Shop_DirectToDlcDetailsFromPrelobby, 6},
                    {Shop_DirectToDlcDetailsFromCoverflow, 1},
                    {Shop_DirectNone, 1}};
        for (const auto& row : rows)
        {
            SCOPED_TRACE(row.access);
            MainMenuNode mainMenu("Shop_ToMain", shop);
            QK_GM_FlowNode loadingNode("Shop_Loading", shop);
            // The named connection has to exist before it can be linked to a node, hence the two
            // steps in this order.
            ASSERT_TRUE(loadingNode.addConnection(StringID("main_coverflow")));
            ASSERT_TRUE(loadingNode.connect(StringID("main_coverflow"), &mainMenu));
            QK_GS_Shop_Loading screen;
            // Ties the screen to its place in the graph. Going back follows "main_coverflow" from
            // this node to find out whether the main menu is ready.
            screen.m_currentGMAttach.m_flowNode = &loadingNode;
            QK_GSS_Shop_Loading loading;
            loading.m_gameScreen = &screen;
            loading.init();
            shop->m_directAccesState = row.access;
            // Reset for each row: the last two rows both expect 1, and without the reset the third
            // would pass on the value left by the second.
            menu->m_currentStartupConfig = -1;
            // The return value is true both while waiting and when leaving, so it does not tell
            // the two apart. While waiting, the configuration and the way the shop was opened must
            // stay as they are for the next press.
            EXPECT_TRUE(loading.processBackConnection()) << "swallowed";
            EXPECT_EQ(menu->m_currentStartupConfig, -1);
            EXPECT_EQ(shop->m_directAccesState, row.access);
            mainMenu.m_ready = true;
            EXPECT_TRUE(loading.processBackConnection());
            EXPECT_EQ(menu->m_currentStartupConfig, row.config);
            EXPECT_STREQ(screen.getConnectionToProcess().cStr(), "main_coverflow");
            EXPECT_EQ(shop->m_directAccesState, Shop_DirectNone);
            // The node belongs to this pass of the loop, so the screen lets go of it before either
            // goes out of scope.
            screen.m_currentGMAttach.clear();
        }
    }
    QK_GameModulesManager::destroy();
}

} // namespace QK_ShopCarouselTestImpl
