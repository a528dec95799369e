// The game's shop manager (tabs, highlight order, mojo products, mojo
// purchases) and the unlockables manager (the month's free mash-ups on a
// pinned online date), over the real song database and unlock adapter.

#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescTemplate.h"
#include "QK/widgets/SongCatalogueSupport.h"
#include "adapters/Adapter_Online/UnlockAdapter_Wii.h"
#include "app/online/OnlineFakes.h"
#include "app/tracking/CapturingTrackingAdapter.h"
#include "engine/singleton/Singletons.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/tracking/QK_TrackingManager.h"
#include "online/tracking/QK_TrackingTagsCollection.h"
#include "platform/netdate/netdate.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Copies titles in list order, so an expected list checks both which products a tab holds and how
// they are sorted. The copies stay readable in a failure message whatever happens to the products.
std::vector<std::string> titlesOf(const vector<QK_ShopProduct*>& products)
{
    std::vector<std::string> out;
    for (const QK_ShopProduct* product : products)
        out.push_back(product->m_title.cStr());
    return out;
}

// The managers under test are singletons, so each test creates them afresh and destroys them
// afterwards. The config, game, network, unlock adapter and songs are plain members that live as
// long as the test.
class ShopManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QK_SongDatabase::create();
        QK_UnlockablesManager::create();
        QK_ShopManager::create();
        QK_MojoManager::create();
        // Mojo prices by kind of mode, chosen to differ so that a price shows which key it came
        // from. Party master gets no entry here, which the mojo product test relies on.
        m_config.m_mojoPrices[StringID("sweat")] = 150;
        m_config.m_mojoPrices[StringID("mashup")] = 100;
        m_config.m_mojoPrices[StringID("alternate_exotic")] = 300;
        // The game takes the config by address. Tests can therefore go on filling m_config, for
        // instance with mash-up dates, and the managers see the new entries.
        m_game.setConfigTemplate(&m_config);
        QK_UnlockablesManager::getptr()->setAdapter(&m_unlock);
    }
    void TearDown() override
    {
        QK_MojoManager::destroy();
        QK_ShopManager::destroy();
        QK_UnlockablesManager::destroy();
        // The songs go before the database they were added to is destroyed.
        m_songs.clear();
        QK_SongDatabase::destroy();
        // refreshOn pins the online date outside the fixture. Without this reset the pinned day
        // would leak into the tests that run next.
        netdate::useHostClock();
    }
    static QK_ShopManager& shop() { return *QK_ShopManager::get(); }
    static QK_UnlockablesManager& unlockables() { return *QK_UnlockablesManager::getptr(); }
    // A downloadable song of the shop's list.
    static QK_ShopProduct dlc(const char* title, s32 mode, s32 highlight, s32 purchased = 0, s32 downloaded = 0)
    {
        QK_ShopProduct product;
        product.m_isDlc = 1;
        product.m_title = title;
        // The title doubles as the song name, so a product can be looked up and checked by one
        // word. The index keeps its default; a test that needs a lookup by id sets it itself.
        product.m_songName = title;
        product.m_songGameMode = mode;
        product.m_highlightValue = highlight;
        product.m_isPurchased = purchased;
        product.m_isDownloaded = downloaded;
        return product;
    }
    // Runs the unlockables' refresh to its end on today's pinned date.
    void refreshOn(s32 month, s32 day)
    {
        netdate::DateTime today;
        today.year = 2026;
        // The month is counted from 0 in DateTime but from 1 by the callers, so refreshOn(3, 20)
        // stores month 2 for March. The year stays 2026 for each call, which means a January date
        // lies before a December one here, not after it.
        today.month = month - 1;
        today.day = day;
        netdate::setFixed(today);
        unlockables().refresh();
        // The refresh is a state machine moved on by update. With the network up, two updates
        // bring it from the refresh request to ready; with the network down it is still in the
        // entry state after both.
        unlockables().update(0.0f);
        unlockables().update(0.0f);
    }
    std::vector<std::string> freeMashups() const
    {
        std::vector<std::string> out;
        for (const QK_UnlockableContent& content : QK_UnlockablesManager::getptr()->getUnlockedFreeMashups())
            out.push_back(content.m_name.cStr());
        return out;
    }

    // Declared before m_game, so it is destroyed after it: the game holds a pointer to this
    // config.
    QK_GameManagerConfig_Template m_config;
    QK_GameManager m_game;
    // The unlockables' refresh needs a running network. This one lets refreshes through as
    // constructed, and the last test switches it off.
    test::GameNetwork m_network;
    UnlockAdapter_Wii m_unlock;
    QKTest::SongCatalogue m_songs;
};

// Each product's tabs by purchase and mode; every tab but the purchased one
// sorted by highlight (mojo products ranked by the unlockables by mode).
TEST_F(ShopManagerTest, TabsTakeProductsByPurchaseAndModeInHighlightOrder)
{
    QK_ShopProduct hard = dlc("Hard", SongGameMode_Classic, 3);
    // A classic song with this difficulty belongs to the alternate tab and no longer to the plain
    // songs. The next product gets there by its sub-flag instead.
    hard.m_difficulty = 4;
    QK_ShopProduct alternate = dlc("Alternate", SongGameMode_Classic, 2);
    alternate.m_songGameModeSubFlags = 1;
    // Sweat and OnStage are built without dlc(), so they are mojo products and carry no highlight
    // of their own. Their place comes from the rank of their mode.
    QK_ShopProduct sweat;
    sweat.m_title = "Sweat";
    sweat.m_songGameMode = SongGameMode_Sweat;
    QK_ShopProduct onStage;
    onStage.m_title = "OnStage";
    onStage.m_songGameMode = SongGameMode_OnStage;
    // The order of adding differs on purpose from the highlight order: Sweat is added first and
    // ends last in the highlights. A tab that skipped the sort would show it.
    for (const QK_ShopProduct& product :
         {sweat, dlc("Bought", SongGameMode_Classic, 5, 1, 0), dlc("Kept", SongGameMode_Classic, 1, 1, 1),
          dlc("Party", SongGameMode_PartyMaster, 0), dlc("Mash", SongGameMode_Mashup, 7), hard, alternate,
          dlc("Plain", SongGameMode_Classic, 4), onStage})
        shop().addProduct(product);
    // The tabs are filled by this call, so it has to follow the last addProduct and come before
    // the lists are read.
    shop().filterProducts();

    using Titles = std::vector<std::string>;
    // The values run 2, 3, 4, 5, 7, then the two mojo products by rank. Kept has highlight 1 and
    // would lead, but it is bought and already downloaded, so it is left out; Bought still has its
    // download to come and stays. Party is missing too.
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_Highlights)),
              (Titles{"Alternate", "Hard", "Plain", "Bought", "Mash", "OnStage", "Sweat"}));
    // Of the classic downloads only Plain is left: Hard and Alternate count as alternates, Bought
    // and Kept as purchased.
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_DlcSongs)), (Titles{"Plain"}));
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_Alternate)),
              (Titles{"Alternate", "Hard", "OnStage", "Sweat"}));
    // The party tab takes the mash-up, while the party master product stays out of it.
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_PartyMaps)), (Titles{"Mash"}));
    // Sorted by highlight, Kept (1) would come before Bought (5). The order of adding shows that
    // this tab is not sorted.
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_Purchased)), (Titles{"Bought", "Kept"})) << "list order";
    // The end marker of the filters is no tab, and asking for it gives an empty list.
    EXPECT_EQ(shop().getProductList(EShopFilter_Max).size(), 0u);
    // Mojo products have no download id and carry -1. Sweat was added first, so a lookup by -1
    // stops there.
    EXPECT_STREQ(shop().getQKProductFromDlcID(-1)->m_title.cStr(), "Sweat") << "the first mojo product";
}

// Locked modes of the edition's songs become mojo products: a classic lock
// only for the alternate choreography, a dated mash-up free (no price text)
// and ranked by its month; available modes sell nothing.
TEST_F(ShopManagerTest, LockedModesBecomeMojoProducts)
{
    // Lock and AltLock have the same locked classic mode and differ only in the two extra
    // arguments. Lock gets no product, AltLock does, so six songs make five products.
    ASSERT_TRUE(m_songs.add("Lock", {{SongGameMode_Classic, SGM_Status_Locked}}));
    ASSERT_TRUE(m_songs.add("AltLock", {{SongGameMode_Classic, SGM_Status_Locked}}, 2, 1));
    ASSERT_TRUE(m_songs.add("SweatLock",
                            {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Sweat, SGM_Status_Locked}}));
    ASSERT_TRUE(m_songs.add("Monthly",
                            {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Mashup, SGM_Status_Locked}}));
    ASSERT_TRUE(m_songs.add("Mash",
                            {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Mashup, SGM_Status_Locked}}));
    ASSERT_TRUE(m_songs.add("PartyLock", {{SongGameMode_Classic, SGM_Status_Available},
                                          {SongGameMode_PartyMaster, SGM_Status_Locked}}));
    // Only Monthly gets a date; Mash is the same kind of lock without one. The pair shows what the
    // date changes: price 100 becomes 0, the price text becomes empty, and the highlight goes from
    // 1006 to 1010.
    m_config.m_monthlyMashUpDates[StringID("Monthly")] = 20260315;
    // Products are made from the locks first and sorted into tabs second. Swapped, the tabs would
    // be filled from a list without these products.
    shop().updateMojoProduct();
    shop().filterProducts();

    struct Expected
    {
        const char* title;
        s32 mode;
        s32 price;
        const char* priceText;
        s32 highlight;
    };
    const Expected expected[] = {
            {"AltLock", SongGameMode_Classic, 300, "x300", 1003},
            {"SweatLock", SongGameMode_Sweat, 150, "x150", 1002},
            {"Monthly", SongGameMode_Mashup, 0, "", 1010},
            {"Mash", SongGameMode_Mashup, 100, "x100", 1006},
            {"PartyLock", SongGameMode_PartyMaster, 0, "x0", 1005},
    };
    // Checked before the loop because the lookups below go song by song and would not notice a
    // sixth product, such as one for Lock.
    ASSERT_EQ(shop().getProductCount(), std::size(expected));
    EXPECT_TRUE(shop().m_isUlcListInit);
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.title);
        vector<QK_ShopProduct*> found;
        // Asked for in lower case here and in the song's own case in the purchase test. Both find
        // the product, so the lookup does not depend on case.
        shop().getProductListRelatedToSong(String8(e.title).toLower(), found);
        ASSERT_EQ(found.size(), 1u);
        const QK_ShopProduct& product = *found[0];
        EXPECT_EQ(product.m_songGameMode, e.mode);
        EXPECT_EQ(product.m_price, e.price);
        EXPECT_STREQ(product.m_priceStr.cStr(), e.priceText);
        EXPECT_EQ(product.m_highlightValue, e.highlight);
        EXPECT_FALSE(product.m_isDlc);
        EXPECT_EQ(product.m_index, -1);
    }
    // In rank order: 1002, 1003, 1006, 1010. PartyLock has 1005 and would stand between AltLock
    // and Mash if the tab took it.
    EXPECT_EQ(titlesOf(shop().getProductList(EShopFilter_Highlights)),
              (std::vector<std::string>{"SweatLock", "AltLock", "Mash", "Monthly"}))
            << "party master in no tab";
}

// Too little mojo changes nothing but the counter; enough pays, opens the
// mode, and has both lists built again. The month's free mash-up brings its
// calendar avatar (at 0 mojo it is always paid).
TEST_F(ShopManagerTest, MojoPurchasePaysOpensTheModeAndBringsTheMonthlyAvatar)
{
    QK_SongDatabaseEntry* sweat = m_songs.add(
            "SweatLock", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Sweat, SGM_Status_Locked}});
    QK_SongDatabaseEntry* monthly = m_songs.add(
            "Monthly", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_Mashup, SGM_Status_Locked}});
    ASSERT_TRUE(sweat && monthly);
    // A date may also be written without its year: 315 is 15 March, as 20260315 is in the test
    // above.
    m_config.m_monthlyMashUpDates[StringID("Monthly")] = 315;
    m_config.m_monthlyMashUpAvatars[StringID("Monthly")] = 9;
    QK_AvatarDatabase::create();
    QK_AvatarDatabase& avatars = *QK_AvatarDatabase::s_instance;
    // The version given here has to match the one in the avatar's template. The id made below is
    // for the current version, and it must lead to the registered entry.
    avatars.init(Path::EmptyPath, 5);
    QK_AvatarDescTemplate avatarTemplate;
    avatarTemplate.m_QKVersion = 5;
    avatarTemplate.m_avatarID = 9;
    avatarTemplate.m_status = StatusLocked;
    QK_AvatarDescComponent avatarComponent;
    avatarComponent.setTemplate(&avatarTemplate);
    // The database is given the address of a local component, so the component has to be
    // unregistered before this test returns.
    avatars.registerAvatarDesc(&avatarComponent);
    const u64 avatarId = avatars.makeCurrentQKAvatarUniqueID(9);

    shop().updateMojoProduct();
    shop().filterProducts();
    vector<QK_ShopProduct*> products;
    shop().getProductListRelatedToSong("SweatLock", products);
    ASSERT_EQ(products.size(), 1u);
    QK_MojoManager& mojo = *QK_MojoManager::getptr();
    // One short of the price of 150, the closest amount that must still be refused.
    mojo.addMojo(149, eMojoGainType_NonSpecified, PLAYER_0);
    EXPECT_FALSE(shop().buyULC(products[0]));
    EXPECT_EQ(mojo.getCurrentMojoAmount(), 149u);
    EXPECT_EQ(sweat->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Locked);
    EXPECT_TRUE(shop().m_isUlcListInit) << "nothing bought, nothing rebuilt";

    // Now 149 + 51 = 200, and the purchase takes 150, which leaves 50.
    mojo.addMojo(51, eMojoGainType_NonSpecified, PLAYER_0);
    EXPECT_TRUE(shop().buyULC(products[0]));
    EXPECT_EQ(mojo.getCurrentMojoAmount(), 50u);
    EXPECT_EQ(sweat->getGameModeStatus(SongGameMode_Sweat), SGM_Status_Available);
    // A purchase empties the product list and clears the flag, so the list has to be built again
    // before the next lookup.
    EXPECT_FALSE(shop().m_isUlcListInit);
    EXPECT_EQ(shop().getProductCount(), 0u);

    // The free mash-up before its month: bought, no avatar; in its month the
    // avatar comes with it.
    shop().updateMojoProduct();
    // The pointers held here came from the list that the purchase has just emptied. They are
    // dropped and fetched anew from the rebuilt one.
    products.clear();
    shop().getProductListRelatedToSong("Monthly", products);
    ASSERT_EQ(products.size(), 1u);
    // A copy, since a purchase empties the list and a pointer into it should not be relied on
    // across the steps below.
    QK_ShopProduct early = *products[0];
    EXPECT_FALSE(shop().isProductAtReleaseDate(&early)) << "unlockables not ready";
    // A second locked mash-up, but without a date. The free list must still name Monthly alone.
    ASSERT_TRUE(m_songs.add("Other", {{SongGameMode_Mashup, SGM_Status_Locked}}));
    // 20 March lies in Monthly's window, which runs from 15 March to 15 April.
    refreshOn(3, 20);
    ASSERT_EQ(freeMashups(), (std::vector<std::string>{"Monthly"}));
    EXPECT_TRUE(shop().isProductAtReleaseDate(&early));
    // Reaching the release date does not unlock the avatar by itself; it is still locked until the
    // purchase below.
    EXPECT_EQ(avatars.getAvatarDbEntry(avatarId)->m_avatarStatus, StatusLocked);
    EXPECT_TRUE(shop().buyULC(&early));
    EXPECT_EQ(monthly->getGameModeStatus(SongGameMode_Mashup), SGM_Status_Available);
    EXPECT_EQ(avatars.getAvatarDbEntry(avatarId)->m_avatarStatus, StatusUnlocked);
    // Done while the component and its template still exist and before the database goes.
    avatars.unregisterAvatarDesc(&avatarComponent);
    QK_AvatarDatabase::destroy();
}

// A downloadable song goes to the connection only while it rests; the
// purchase is tracked once the rebuilt list shows the pack bought (a second
// purchase of a song already bought as a download again), and not at all
// when the purchase bought nothing.
TEST_F(ShopManagerTest, ASongSentToTheConnectionIsTrackedOnceTheListShowsItBought)
{
    QANTest::CapturingAdapter adapter;
    TrackingAdapter* previous = Singletons::get()->m_trackingAdapter;
    // The shop's tracking goes through this global slot, so a capturing adapter is put in to
    // record the tags. The former one is put back at the end, because this adapter is a local.
    Singletons::get()->m_trackingAdapter = &adapter;
    QK_TrackingTagsCollection tags;
    QK_TrackingManager tracking;
    QK_ConnectionManager_Wii::create();
    QK_ConnectionManager_Wii& connection = *QK_ConnectionManager_Wii::getptr();

    struct Case
    {
        const char* name;
        s32 boughtBefore, boughtAfter;
        const char* action; // none: nothing tracked
    };
    // The action follows from the pair of states: 0 to 1 is a purchase, 1 to 1 a repeated
    // download, and 0 to 0 a purchase that did not go through.
    const Case cases[] = {
            {"first purchase", 0, 1, "PURCHASE"},
            {"download again", 1, 1, "REDOWNLOAD"},
            {"cancelled", 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        adapter.m_sent.clear();
        // The previous case leaves its product in the list. Without emptying it, the lookup by id
        // 0 could find that one instead.
        shop().destroyInternal();
        QK_ShopProduct song = dlc("Song", SongGameMode_Classic, 1, c.boughtBefore);
        // Gives the song a download id of its own, apart from the -1 of mojo products, so it can
        // be found again by id 0.
        song.m_index = 0;
        song.m_price = 200;
        song.m_mapName = "SongMap";
        // A download in progress makes the connection refuse. The refusal must leave no selected
        // product behind, or a later call could track a purchase that never started.
        connection.ChangeState(QK_ConnectionManager_Wii::State_DownloadContent_Do);
        EXPECT_FALSE(shop().buyDLC(shop().addProduct(song), false)) << "the connection is busy";
        EXPECT_EQ(shop().m_lastSelectedDLCPid, -1);
        connection.ChangeState(QK_ConnectionManager_Wii::State_Ready_Do);
        ASSERT_TRUE(shop().buyDLC(shop().getQKProductFromDlcID(0), true));
        // Nothing updates the connection in this test, so it is still in the state that buyDLC put
        // it in.
        EXPECT_EQ(connection.getState(), QK_ConnectionManager_Wii::State_DownloadContent_Entry);
        EXPECT_EQ(shop().getProductCount(), 0u) << "the list is built again after the purchase";

        // Stands for the list as rebuilt after the purchase: the same song and id, with the
        // purchase state the case calls for. Tracking compares it with the state at the time of
        // buying.
        song.m_isPurchased = c.boughtAfter;
        shop().addProduct(song);
        shop().trackDlcPurchase();
        const std::vector<QANTest::SentTag> sent = adapter.named("SHOP_ACTION");
        if (!c.action)
        {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["ACTION"], c.action);
        EXPECT_EQ(sent[0]["PRICE"], "200");
        EXPECT_EQ(sent[0]["MAPNAME"], "SongMap");
        // The first call used up the remembered purchase, so a second one finds nothing to send.
        shop().trackDlcPurchase();
        EXPECT_EQ(adapter.named("SHOP_ACTION").size(), 1u) << "tracked once";
    }
    QK_ConnectionManager_Wii::destroy();
    Singletons::get()->m_trackingAdapter = previous;
}

// The month's free mash-ups on the online date: a date's window runs to the
// same day of the next month, both ends included, across the new year; no
// date, a date of 0 or an open mash-up never enters; no network, no refresh.
TEST_F(ShopManagerTest, FreeMashupsOfTheMonthOnThePinnedOnlineDate)
{
    for (const char* name : {"Dec", "Jan", "Undated", "Zero"})
        ASSERT_TRUE(m_songs.add(name, {{SongGameMode_Mashup, SGM_Status_Locked}}));
    ASSERT_TRUE(m_songs.add("Open", {{SongGameMode_Mashup, SGM_Status_Available}}));
    // The year in a date plays no part: the cases run in 2026, and 1 January 2026 still counts as
    // inside the window that opens on 15 December.
    m_config.m_monthlyMashUpDates[StringID("Dec")] = 20261215;
    // 31 January has no same day in February. The window still holds on 28 February and is over on
    // 1 March.
    m_config.m_monthlyMashUpDates[StringID("Jan")] = 131;
    m_config.m_monthlyMashUpDates[StringID("Zero")] = 0;
    // The same day as Dec, but the mode is already available. If open mash-ups were taken, Open
    // would show up beside Dec on 15 December.
    m_config.m_monthlyMashUpDates[StringID("Open")] = 1215;

    QK_ShopProduct march;
    march.m_songGameMode = SongGameMode_Mashup;
    march.m_releaseDate = "20260315";
    // The rank comes from the product's own release date, so it needs no refreshed list. March
    // gives 1010, as for Monthly in the mojo product test.
    EXPECT_EQ(unlockables().getSKUItemHighlightPosition(&march), 1010) << "before the first refresh";

    using Names = std::vector<std::string>;
    struct Case
    {
        s32 month, day;
        Names free;
    };
    // Dec is tried a day before it opens, on both end days and a day after it closes. 4 July lies
    // in no window and must give an empty list, not the last one found.
    const Case cases[] = {
            {12, 14, {}},     {12, 15, {"Dec"}}, {1, 1, {"Dec"}}, {1, 15, {"Dec"}}, {1, 16, {}},
            {1, 31, {"Jan"}}, {2, 28, {"Jan"}},  {3, 1, {}},      {7, 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day));
        refreshOn(c.month, c.day);
        EXPECT_TRUE(unlockables().isReady());
        EXPECT_EQ(freeMashups(), c.free);
    }

    // Without a network a refresh waits, and the last list stays meanwhile.
    refreshOn(12, 20);
    ASSERT_EQ(freeMashups(), Names{"Dec"});
    m_network.setRunning(false);
    // No date here covers 20 March, so a refresh that went through would empty the list. Dec still
    // being there shows that the old list was kept.
    refreshOn(3, 20);
    EXPECT_EQ(unlockables().m_CurrentState, QK_UnlockablesManager::State_Refresh_Entry);
    EXPECT_EQ(freeMashups(), Names{"Dec"});
}

} // namespace
