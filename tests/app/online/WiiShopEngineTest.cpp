/*
 * Runs the shop against a local test server and a scratch save tree, at rising levels: the engine,
 * the facade that polls it, the shop front with its flat functions, and the connection manager on
 * top. Work is done in chains of tasks that advance when polled, so the tests loop over the update
 * calls until a level comes to rest or a deadline passes. Title id, shared shop data, storage
 * layer and card faults belong to the process; start() sets them up and TearDown() takes them
 * down. Outcomes are read from the error manager, the server's log and state file, and the
 * installed files.
 */
#include "app/online/ShopButtonHolds.h"
#include "core/file/WII/DLCFile.h"
#include "engine/file/ContentAccessPolicy.h"
#include "online/network/OnlineTestServer.h"
#include "online/network/ShopCatalogFixture.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/shop/Wii/SHO.h"
#include "online/shop/Wii/SHO_Interface.h"
#include "online/shop/Wii/WiiShopEngine.h"
#include "online/shop/Wii/WiiShopInterface.h"
#include "platform/cnt/cnt.h"
#include "platform/cnt/cntsd.h"
#include "platform/ec/ec.h"
#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

// A data title of the region whose game code ends in 'E'.
constexpr u64 TITLE = 0x0001000573514b45ull;
// The two folder names are the upper and lower half of TITLE in hex, so this path has to change
// together with it.
const std::string CONTENTS = "save/nand/title/00010005/73514b45/content/";

std::string contentDirName(u32 index)
{
    // Eight hex digits and the terminator fill the nine bytes; index 10 becomes "0000000a".
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", index);
    return text;
}

// The item number is what the server later lists as a licence, and the contents are the indexes of
// the folders the song installs. Index 0 is left to the title's own base content.
QANTest::ShopSong song(s32 item, s32 price, std::vector<u16> contents, const char* name)
{
    return {item, price, std::move(contents), {{"name", name}, {"artist", "Band"}}};
}

// The engine over the storage layer on a scratch save root, against the
// online server's song shop with the test's catalogue.
class ShopEngine : public ::testing::Test
{
protected:
    // Each entry of switches becomes its own --shop-fail argument, which makes the server
    // misbehave in that way. The card folder is created just for the tests that need a card.
    void start(const std::vector<QANTest::ShopSong>& songs, const std::vector<std::string>& switches = {},
               s32 balance = 1000, u32 contentBytes = 40000, bool card = false)
    {
        DLCFile::setShopTitleId(TITLE);
        tree().makeDir("save/nand");
        if (card)
            tree().makeDir("save/sd");
        // The catalogue has to be on disk before the server starts, since the server gets its path
        // as an argument.
        QANTest::writeShopCatalog(tree().path("catalog"), TITLE, balance, songs, contentBytes);
        std::vector<std::string> args = {"--shop-catalog", tree().path("catalog"), "--shop-state",
                                         tree().path("state.json")};
        for (const std::string& s : switches)
        {
            args.push_back("--shop-fail");
            args.push_back(s);
        }
        m_server = std::make_unique<QANTest::OnlineTestServer>(args);
        ASSERT_TRUE(QANTest::goOnline(*m_server));
        ASSERT_EQ(cnt::init(tree().path("save").c_str()), cnt::Result_Ok);
        // The shared data is global, so it starts fresh here; otherwise a balance or last purchase
        // from an earlier test could satisfy a check.
        g_wiiShopData = WiiShopSharedData();
        m_engine = std::make_unique<WiiShopEngine>();
        DLC_SetWatcherDelay(0);
    }
    void TearDown() override
    {
        // Goes from the top layer down: engine, shop front and facade are destroyed while storage
        // and server still exist, and the server stops last. The two Destroy calls also run after
        // tests that never made a front or a facade.
        m_engine.reset();
        SHO::Destroy();
        WiiShopInterface::DestroyInstance();
        DLC_ExtShutdown();
        cnt::sd::clearFaults();
        cnt::sd::forgetRoot();
        cnt::shutdown();
        QANTest::goOffline();
        m_server.reset();
        DLCFile::setShopTitleId(0);
        g_wiiShopData = WiiShopSharedData();
    }

    // Polls and finishes tasks as the facade does once a frame, until the
    // chain stops; the last finish's answer.
    bool run()
    {
        // Stays true when there is no task to run, so a chain that has already stopped counts as
        // finished.
        bool finished = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (m_engine->GetTask() != TASK_NONE && std::chrono::steady_clock::now() < until)
        {
            DLC_Update();
            // UpdateTask answers true when the current task has ended. FinishUpTask may then start
            // the next task of the chain, which is why the loop asks GetTask again instead of
            // stopping here.
            if (m_engine->UpdateTask())
                finished = m_engine->FinishUpTask();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(m_engine->GetTask(), TASK_NONE) << "the chain never ended";
        return finished;
    }
    // Two chains one after the other: the connection, then the catalogue. The first has to run out
    // before the second is started.
    void connectAndRead()
    {
        ASSERT_TRUE(m_engine->Init());
        ASSERT_TRUE(run());
        ASSERT_TRUE(m_engine->GetContentSets(0));
        ASSERT_TRUE(run());
    }
    // The purchase comes after a finished measuring of the same song, so the engine knows the
    // space it needs before it buys.
    void measureAndBuy(s32 index)
    {
        ASSERT_TRUE(m_engine->GetRequirement(index));
        ASSERT_TRUE(run());
        ASSERT_TRUE(m_engine->PurchaseContent(index));
        ASSERT_TRUE(run());
    }
    s32 reason() const { return m_engine->GetErrorManager().errorReason().mi_Code; }
    bool installed(u32 index) const { return tree().exists(CONTENTS + contentDirName(index) + "/song.bin"); }
    // The installed files are the server's, byte for byte.
    bool sameAsServer(u32 index) const
    {
        // cmp answers 0 for identical files alone. A missing file also makes it fail, so this
        // check proves the installation as well as the bytes.
        for (const char* file : {"/song.bin", "/menu/cover.txt"})
        {
            const std::string command = "cmp -s '" + tree().path(CONTENTS + contentDirName(index) + file) + "' '" +
                                        tree().path("catalog/content/" + std::to_string(index) + file) + "'";
            if (std::system(command.c_str()) != 0)
                return false;
        }
        return true;
    }
    u32 requests(const std::string& path) const
    {
        u32 n = 0;
        // The closing quote is part of the search text, so a longer path that merely begins the
        // same way is not counted.
        for (const std::string& line : m_server->log())
            if (line.find("\"path\": \"" + path + "\"") != std::string::npos)
                ++n;
        return n;
    }
    std::string state() const
    {
        const std::vector<u8> bytes = tree().read("state.json");
        return std::string(bytes.begin(), bytes.end());
    }

    // Declared before the server and the engine, so the scratch folder outlives both when the
    // members are destroyed in reverse order.
    TempTree m_tree;
    TempTree& tree() { return m_tree; }
    const TempTree& tree() const { return m_tree; }
    std::unique_ptr<QANTest::OnlineTestServer> m_server;
    std::unique_ptr<WiiShopEngine> m_engine;
};

} // namespace

TEST_F(ShopEngine, BuysSongsThroughTheWholeChain)
{
    start({song(11, 200, {1}, "First"), song(12, 500, {2, 3}, "Second")});
    connectAndRead();
    EXPECT_EQ(g_wiiShopData.WiiPointsBalance, 1000);
    // The application's id differs from TITLE in two places: the upper half ends in 0 instead of
    // 5, and the first letter of the game code is 53 hex instead of 73.
    EXPECT_EQ(ec::parameter("AppId"), "0001000053514b45");
    ASSERT_EQ(m_engine->GetCatalog().Count(), 2u);
    EXPECT_EQ(m_engine->GetCatalog().item(1)->name, "Second");
    // The data title was missing: the catalogue's end fetched it.
    EXPECT_TRUE(sameAsServer(0));

    measureAndBuy(0);
    EXPECT_EQ(reason(), SHO_C_NoError);
    // 1000 - 200 leaves 800; the second song at 500 then leaves 300.
    EXPECT_EQ(g_wiiShopData.WiiPointsBalance, 800);
    EXPECT_EQ(g_wiiShopData.lastDLCindexPurchased, 0);
    EXPECT_TRUE(sameAsServer(1));
    // The purchase flag drops when the chain ends, but the flag for a transfer after a purchase
    // stays set. The facade's pulled-card test relies on that.
    EXPECT_FALSE(m_engine->IsInAPurchaseProcess());
    EXPECT_TRUE(m_engine->IsInATransfertAfterPurchaseProcess());

    // A song of two contents brings both.
    measureAndBuy(1);
    EXPECT_EQ(reason(), SHO_C_NoError);
    EXPECT_EQ(g_wiiShopData.WiiPointsBalance, 300);
    EXPECT_TRUE(sameAsServer(2));
    EXPECT_TRUE(sameAsServer(3));
    EXPECT_NE(state().find("\"balance\": 300, \"licences\": [11, 12]"), std::string::npos) << state();

    // These figures belong to the last measuring, the song with contents 2 and 3. Its two contents
    // take 4 blocks each, and useBlock adds 2 for the base content, 10 in all.
    const ec::ECResourceRequirement& need = m_engine->GetRequirementManager().contentsReq;
    EXPECT_EQ(need.userBlocks, 2 * 4); // 3 blocks of sound and 1 of cover each
    EXPECT_EQ(m_engine->GetRequirementManager().useBlock, 8u + 2u); // and the title's base content
}

TEST_F(ShopEngine, TheBalanceMustCoverThePrice)
{
    // The prices sit on both sides of the limit with a balance of 1000: 1001 is refused, and 1000
    // passes and leaves 0.
    start({song(11, 1001, {1}, "Dear"), song(12, 1000, {2}, "Exact")});
    connectAndRead();
    ASSERT_TRUE(m_engine->GetRequirement(0));
    ASSERT_TRUE(run());
    EXPECT_FALSE(m_engine->PurchaseContent(0));
    EXPECT_EQ(reason(), SHO_C_InsufficientWiiPoints);
    // The refusal is made on this side; no purchase request reaches the server.
    EXPECT_EQ(requests("/shop/purchase"), 0u);

    // Clears the first song's refusal, so that the NoError below speaks for the second purchase.
    m_engine->GetErrorManager().Clear();
    measureAndBuy(1);
    EXPECT_EQ(reason(), SHO_C_NoError);
    EXPECT_EQ(g_wiiShopData.WiiPointsBalance, 0);
    EXPECT_TRUE(sameAsServer(2));
}

// Catalogue sizes and the batch requests they take; each case a server of its own.
struct CatalogueBatches
{
    u32 songs;
    u32 batches;
};

class ShopCatalogueBatches : public ShopEngine, public ::testing::WithParamInterface<CatalogueBatches>
{
};

// Reading goes on until a batch comes back empty. 150 songs take three requests (100, 50, 0), 100
// songs take two (100, 0), and an empty shop takes one.
TEST_P(ShopCatalogueBatches, ArriveInBatchesOfAHundred)
{
    const CatalogueBatches c = GetParam();
    std::vector<QANTest::ShopSong> songs;
    // Contents start at k + 1 because 0 is the base content. Ten bytes per content keep the
    // largest catalogue small on disk.
    for (u32 k = 0; k < c.songs; ++k)
        songs.push_back(song(static_cast<s32>(100 + k), 10, {static_cast<u16>(k + 1)}, "Song"));
    start(songs, {}, 1000, 10);
    connectAndRead();
    EXPECT_EQ(m_engine->GetCatalog().Count(), c.songs);
    EXPECT_EQ(requests("/shop/sets"), c.batches);
    if (c.songs == 0)
    {
        // Nothing sold: the title's contents are asked, then the player is told.
        EXPECT_EQ(requests("/shop/titlecontents"), 1u);
        EXPECT_EQ(reason(), SHO_C_NoAocAvailable);
        EXPECT_EQ(m_engine->GetErrorManager().errorReason().mi_CustomerErrorCode, 206710);
    }
    else
        EXPECT_EQ(reason(), SHO_C_NoError);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShopCatalogueBatches,
                         ::testing::Values(CatalogueBatches{150, 3}, CatalogueBatches{100, 2}, CatalogueBatches{0, 1}));

TEST_F(ShopEngine, AMissingDataTitleIsFetchedOnceThroughTheCardPath)
{
    start({song(11, 200, {1}, "First")});
    ASSERT_TRUE(m_engine->Init());
    ASSERT_TRUE(run());
    // Asked straight after the connection, without reading the catalogue. The scratch NAND holds
    // no data title yet, so the question itself starts the download.
    ASSERT_TRUE(m_engine->GetContentInfos());
    EXPECT_EQ(m_engine->GetTask(), TASK_DOWNLOADTITLE_IN_CNTSD);
    EXPECT_EQ(ec::parameter("SPACE_CHECK_POLICY"), "SPACE_CHECK_ENTIRE_FS");
    const s32 op = m_engine->GetOperationId();
    // A second miss before that download ends starts nothing.
    EXPECT_TRUE(m_engine->GetContentInfos());
    // An unchanged operation id shows that the second call joined the running download; the single
    // manifest request below confirms it.
    EXPECT_EQ(m_engine->GetOperationId(), op);
    ASSERT_TRUE(run());
    EXPECT_EQ(requests("/shop/manifest"), 1u);
    EXPECT_TRUE(sameAsServer(0));
    EXPECT_EQ(reason(), SHO_C_NoError);
}

TEST_F(ShopEngine, SpaceIsComparedInPlayerBlocks)
{
    // Each content needs two FS blocks (a small song and its cover), so
    // the song with the title's base content needs 4: one player block.
    start({song(11, 200, {1}, "Small")}, {}, 1000, 100);
    connectAndRead();
    ASSERT_TRUE(m_engine->GetRequirement(0));
    ASSERT_TRUE(run());
    // The blocks already in use are read first, so that a quota of used plus 7 or 8 leaves exactly
    // that many free.
    u32 used = 0;
    ASSERT_EQ(cnt::sd::userAvailableArea(&used, nullptr, nullptr, nullptr), 0);
    struct Case
    {
        u32 freeBlocks;
        bool fits;
    };
    // A player block is 8 FS blocks. 7 free blocks make no whole player block, so the song is
    // refused although it needs just 4; 8 free blocks make one, and it fits.
    for (const Case c : {Case{7, false}, Case{8, true}})
    {
        SCOPED_TRACE(c.freeBlocks);
        cnt::sd::setNandQuota(used + c.freeBlocks, 4096);
        m_engine->GetErrorManager().Clear();
        EXPECT_EQ(m_engine->CheckRequirement(), c.fits);
        if (!c.fits)
        {
            const ErrorReason r = m_engine->GetErrorManager().errorReason();
            EXPECT_EQ(r.mi_Code, SHO_C_CondStorageMediaFullSpaceForDLC);
            ASSERT_EQ(r.mv_Args.size(), 1u);
            EXPECT_EQ(r.mv_Args[0], "1");
        }
    }
}

TEST_F(ShopEngine, ACancelledDownloadEndsTheChainWithoutErrorAndForgetsTheCode)
{
    // The title's files come at once (twice: when the catalogue found it
    // missing and in the purchase), the song's sound file slowly.
    start({song(11, 200, {1}, "Slow")}, {"file:6:slow=100"}, 1000, 400000);
    connectAndRead();
    ASSERT_TRUE(m_engine->GetRequirement(0));
    ASSERT_TRUE(run());
    ASSERT_TRUE(m_engine->PurchaseContent(0));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polled by hand instead of through run(), to stop in the middle of the chain, as soon as the
    // contents download begins. TASK_NONE ends the loop if the chain stops early, and the ASSERT
    // below then reports it.
    while (m_engine->GetTask() != TASK_DOWNLOADCONTENTS && m_engine->GetTask() != TASK_NONE &&
           std::chrono::steady_clock::now() < until)
    {
        if (m_engine->UpdateTask())
            m_engine->FinishUpTask();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(m_engine->GetTask(), TASK_DOWNLOADCONTENTS);
    // A parental code is set just before the cancel so that its removal can be seen: PCPW has to
    // be empty once the chain has ended.
    ASSERT_EQ(m_engine->SetParentalCode("2468", true), 0);
    ASSERT_TRUE(m_engine->CancelTask());
    EXPECT_TRUE(m_engine->IsCancelling());
    // The cancel is just a request here. The task is still running and has to be polled to its end
    // before the flags are checked.
    run();
    EXPECT_EQ(reason(), SHO_C_NoError);
    EXPECT_EQ(ec::parameter("PCPW"), "");
    EXPECT_FALSE(m_engine->IsInAPurchaseProcess());
    EXPECT_FALSE(m_engine->IsCancelling());
    EXPECT_FALSE(installed(1));
    // Bought all the same: the licence stays, a later download brings it.
    EXPECT_EQ(g_wiiShopData.WiiPointsBalance, 800);
}

TEST_F(ShopEngine, ACutDownloadRecordsTheErrorAndInstallsNothing)
{
    start({song(11, 200, {1}, "Cut")}, {"file:6:cut"});
    connectAndRead();
    // The helper asserts what run() returns, so the last finish answers true even for this broken
    // download. The failure shows in the error manager alone.
    measureAndBuy(0);
    EXPECT_FALSE(installed(1));
    // The library's own code of a broken transfer, which no range names.
    EXPECT_EQ(m_engine->GetErrorManager().errorReason().mi_CustomerErrorCode, 204011);
    EXPECT_EQ(reason(), SHO_C_UnknownReason);
    EXPECT_EQ(m_engine->GetTask(), TASK_NONE);
}

TEST_F(ShopEngine, AMoveToTheCardIsCancelledAtOnce)
{
    start({song(11, 200, {1}, "Moved")}, {}, 1000, 400000, true);
    connectAndRead();
    measureAndBuy(0);
    ASSERT_TRUE(installed(1));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The card is noticed by the storage layer while it is polled, so the move has to wait until
    // it reports one. The same deadline of 20 seconds also covers the loop at the end of the test.
    while (!DLC_SDIsPresent() && std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Slows the copy down so that the move can't finish before it is cancelled.
    cnt::sd::setChunkDelay(50);
    const u32 before = static_cast<u32>(m_server->log().size());
    ASSERT_TRUE(m_engine->TransfertContent(0));
    ASSERT_EQ(m_engine->GetTask(), TASK_TRANSFERTCONTENT);
    // A move between NAND and card is local: it has no operation id, and the server's log must not
    // grow.
    EXPECT_EQ(m_engine->GetOperationId(), -1);
    EXPECT_TRUE(m_engine->CancelTask());
    EXPECT_EQ(m_engine->GetTask(), TASK_NONE);
    EXPECT_EQ(m_server->log().size(), before);
    // The engine is at rest at once, but the storage layer still has its transfer to wind down.
    // Without the delay that goes quickly, and the check below then finds the NAND copy whole.
    cnt::sd::setChunkDelay(0);
    while (DLC_ExtIsTransfer() && std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sameAsServer(1));
}

// The facade over the same engine, polled once a frame as the shop front does.
class ShopFacade : public ShopEngine
{
protected:
    void startFacade(const std::vector<QANTest::ShopSong>& songs, u32 contentBytes = 40000, bool card = false)
    {
        start(songs, {}, 1000, contentBytes, card);
        // start() made an engine of its own; it is dropped before the facade is created, because
        // the facade brings its engine with it.
        m_engine.reset();
        m_shop = WiiShopInterface::CreateInstance();
    }
    // Frames until the chain ends; the last Update's answer.
    bool frames(const std::function<void()>& each = {})
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (m_shop->GetState() == WiiShopInterface::STATE_BUSY && std::chrono::steady_clock::now() < until)
        {
            DLC_Update();
            if (each)
                each();
            if (m_shop->Update())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Chains that start others run to the last one's end.
    void settle()
    {
        // frames() returns at the end of a chain, and the shop may be busy again by then with a
        // chain that this one started. Ten rounds bound the loop.
        for (int i = 0; i < 10 && m_shop->GetState() == WiiShopInterface::STATE_BUSY; ++i)
            frames();
        EXPECT_NE(m_shop->GetState(), WiiShopInterface::STATE_BUSY);
    }
    // Not owned here: TearDown destroys the facade through DestroyInstance.
    WiiShopInterface* m_shop = nullptr;
};

TEST_F(ShopFacade, StatesFlagsAndPointsFollowTheChains)
{
    startFacade({song(11, 200, {1}, "First")});
    EXPECT_EQ(m_shop->GetState(), WiiShopInterface::STATE_OFFLINE);
    ASSERT_TRUE(m_shop->Init());
    EXPECT_EQ(m_shop->GetState(), WiiShopInterface::STATE_BUSY);
    EXPECT_EQ(m_shop->GetUserWiiPoints(), 0);
    ASSERT_TRUE(frames());
    EXPECT_TRUE(m_shop->bIsInit());
    EXPECT_TRUE(m_shop->IsIdle());
    EXPECT_EQ(m_shop->GetUserWiiPoints(), 1000);

    // The read ends by fetching the missing data title through the card path.
    ASSERT_TRUE(m_shop->GetContentSets());
    settle();
    EXPECT_TRUE(m_shop->bIsPopulated());
    // Reading the flag clears it, so the second question already answers false.
    EXPECT_TRUE(m_shop->bIsJustTMDUpdated());
    EXPECT_FALSE(m_shop->bIsJustTMDUpdated());
    EXPECT_EQ(m_shop->GetCatalogSize(), 1u);
    EXPECT_EQ(m_shop->GetTitle(0), "First");
    EXPECT_EQ(m_shop->GetPriceVal(0), 200);
    // An index past the end or below zero gives an empty title and a price of 0.
    EXPECT_EQ(m_shop->GetTitle(1), "");
    EXPECT_EQ(m_shop->GetPriceVal(-1), 0);

    ASSERT_TRUE(m_shop->GetRequirement(0));
    ASSERT_TRUE(frames());
    ASSERT_TRUE(m_shop->PurchaseContent(0));
    // Both conditions hold just for part of the chain, so they are sampled in every frame and kept
    // once seen. The sample is taken before Update, so the frame that ends the chain is included.
    bool sawPointsHidden = false, sawPurchasing = false;
    frames([&] {
        // While a purchase runs the points read 0, although the balance before it was 1000; the
        // real figure, 800, shows again afterwards.
        sawPointsHidden = sawPointsHidden || (m_shop->IsOnAPurchasingProcedure() && m_shop->GetUserWiiPoints() == 0);
        sawPurchasing = sawPurchasing || m_shop->IsPurchasingTitle();
    });
    settle();
    EXPECT_TRUE(sawPointsHidden);
    EXPECT_TRUE(sawPurchasing);
    EXPECT_TRUE(m_shop->IsIdle());
    EXPECT_FALSE(m_shop->HasError());
    EXPECT_EQ(m_shop->GetUserWiiPoints(), 800);
    EXPECT_TRUE(sameAsServer(1));
}

TEST_F(ShopFacade, ARecordedErrorLeavesItIdle)
{
    startFacade({}, 40000);
    ASSERT_TRUE(m_shop->Init());
    frames();
    ASSERT_TRUE(m_shop->GetContentSets());
    settle();
    // Nothing sold: told to the player, but the shop stays usable.
    EXPECT_TRUE(m_shop->IsIdle());
    EXPECT_TRUE(m_shop->HasError());
    EXPECT_FALSE(m_shop->HasFatalError());
    EXPECT_EQ(m_shop->errorReason().mi_Code, SHO_C_NoAocAvailable);
    // These questions sort an error code by itself, without looking at the shop's state: an empty
    // shop does not block the shop, a needed server sync does, and a WFC that is down calls for a
    // new connection.
    EXPECT_FALSE(WiiShopInterface::bIsErrorPrerequisiteForShop(SHO_C_NoAocAvailable));
    EXPECT_TRUE(WiiShopInterface::bIsErrorPrerequisiteForShop(SHO_C_ECommerceServerSyncNeed));
    EXPECT_TRUE(WiiShopInterface::bIsErrorNeedConnectionReset(SHO_C_WFCDown));
    m_shop->ClearErrorCode();
    EXPECT_FALSE(m_shop->HasError());
}

TEST_F(ShopFacade, ACardPulledWhileABoughtSongMovesIsFatal)
{
    startFacade({song(11, 200, {1}, "Moved")}, 400000, true);
    ASSERT_TRUE(m_shop->Init());
    frames();
    ASSERT_TRUE(m_shop->GetContentSets());
    settle();
    ASSERT_TRUE(m_shop->GetRequirement(0));
    frames();
    ASSERT_TRUE(m_shop->PurchaseContent(0));
    settle();
    // The flag left by the purchase makes the move below count as part of it, which is the
    // situation this test is about.
    ASSERT_TRUE(m_shop->engine().IsInATransfertAfterPurchaseProcess());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!DLC_SDIsPresent() && std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The card disappears 64 KiB into the move, well before the end of a sound file of 400000
    // bytes.
    cnt::sd::removeCardDuringTransfer(64 * 1024);
    ASSERT_TRUE(m_shop->engine().TransfertContent(0));
    ASSERT_TRUE(m_shop->IsTransferingContent());
    bool ended = false;
    // Polled by hand for one end of a chain, with 40 seconds added to the deadline that the wait
    // for the card has already used in part.
    while (!ended && std::chrono::steady_clock::now() < until + std::chrono::seconds(40))
    {
        DLC_Update();
        ended = m_shop->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(m_shop->GetState(), WiiShopInterface::STATE_ERROR);
    EXPECT_TRUE(m_shop->HasFatalError());
    EXPECT_EQ(m_shop->errorReason().mi_Code, SHO_C_SDCard_RemovedSDDuringMove);
    // The song stays where it was bought.
    EXPECT_TRUE(sameAsServer(1));
}

// The shop front's cart bought through, against the server.
TEST_F(ShopFacade, TheCartBuysItsFirstPackAndHoldsTheButtonsMeanwhile)
{
    // Created before the shop front so that it counts the button changes from the start.
    const QANTest::ShopButtonHolds holds;
    startFacade({song(11, 200, {1}, "First"), song(12, 300, {2}, "Second")});
    ASSERT_TRUE(m_shop->Init());
    frames();
    ASSERT_TRUE(m_shop->GetContentSets());
    settle();
    SHO front(*m_shop);
    ASSERT_TRUE(front.FillDatas());
    ASSERT_EQ(front.getProductListResultNb(), 2);
    ASSERT_TRUE(m_shop->GetRequirement(1));
    frames();
    // The order in the cart decides what is bought. Pack ids count from 1, so "2" is the song at
    // catalogue index 1, the one measured above, and it goes in first.
    ASSERT_TRUE(front.AddPackToCart(front.ul32_isValidID("2")));
    ASSERT_TRUE(front.AddPackToCart(front.ul32_isValidID("1")));
    ASSERT_EQ(front.StartPurchaseAction(), 1);
    EXPECT_EQ(holds.off(), 1);
    EXPECT_EQ(front.GetPurchaseTaskState(), 10);
    // A cancel during the purchase operation goes nowhere.
    EXPECT_EQ(front.TryCancelPurchaseAction(), 2);
    s32 r = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // 0 means that the purchase is still running; polling this function is also what moves it
    // forward.
    while ((r = front.TryEndPurchaseAction()) == 0 && std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(front.GetPurchaseState(), SHO::HistorySaved);
    // The buttons were switched off once and on once, so no hold is left behind.
    EXPECT_EQ(holds.on(), 1);
    EXPECT_EQ(holds.off(), 1);
    // The release takes two calls: the first answers 0, the second 1, and after that the cart is
    // empty.
    EXPECT_EQ(front.ReleasePurchaseAction(), 0);
    EXPECT_EQ(front.ReleasePurchaseAction(), 1);
    EXPECT_EQ(front.GetCartCount(), 0u);
    // Only the first pack of the cart was bought.
    EXPECT_EQ(m_shop->GetUserWiiPoints(), 700);
    EXPECT_TRUE(sameAsServer(2));
    EXPECT_FALSE(installed(1));
    EXPECT_TRUE(front.isPackAlreadyPurchased("2"));
    EXPECT_FALSE(front.isPackAlreadyPurchased("1"));
}

// A whole purchase as the game makes it: through the flat shop functions,
// the background step filling the list once a frame.
TEST_F(ShopFacade, TheShopFunctionsBuyASong)
{
    // The titles are out of alphabetical order, and one has a slash and a tag in it, so that both
    // the sorting and the cleaning of texts show up below.
    startFacade({song(11, 200, {1}, "One/Two<br>"), song(12, 300, {2}, "Alpha")});
    EXPECT_EQ(SHO_StoreInit(), 0);
    EXPECT_EQ(SHO_IsConnected(), 0); // the first poll only wakes the facade
    EXPECT_EQ(SHO_ProductListResultNbGet(), -1);
    EXPECT_EQ(SHO_RefreshProductListEnd(), 3);
    s32 listed = 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        SHO::GetInstance()->OneFrame();
        // The list can be read in either state: while the fill waits for the contents' update, or
        // when it is complete.
        if (SHO::GetInstance()->me_FillStatus == SHO::UpdateWait || SHO::GetInstance()->me_FillStatus == SHO::Full)
        {
            listed = SHO_ProductListEnd();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(listed, 3);
    ASSERT_EQ(SHO_ProductListResultNbGet(), 2);
    // Sorted by title: Alpha first; texts on screen made safe.
    EXPECT_EQ(SHO_ProductPackTitleGet(0), "Alpha");
    // The slash is doubled and the tag removed. The song comes second after sorting, although it
    // is first in the catalogue.
    EXPECT_EQ(SHO_ProductContentTitleGet(1, 0), "One//Two");
    EXPECT_EQ(SHO_ProductContentTitleGet(2, 0), "");
    EXPECT_EQ(SHO_ProductPackPriceGet(1), 200);
    EXPECT_EQ(SHO_UserBalanceGet(), 1000);

    // 2 means that the measuring could not begin yet, so the call is repeated.
    while (SHO_ProductPackListBegin(1) == 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s32 measured = 1;
    // 1 means that the measuring is still running and 3 that it is done.
    while ((measured = SHO_ProductPackListEnd(1)) == 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(measured, 3);
    EXPECT_GT(SHO_ProductPackPackSizeGet(1), 0u);

    ASSERT_TRUE(SHO_CartAddPack(1));
    ASSERT_EQ(SHO_PurchaseBegin(), 1);
    s32 end = 0;
    while ((end = SHO_PurchaseEnd()) == 0 && std::chrono::steady_clock::now() < until)
    {
        DLC_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(end, 1);
    EXPECT_EQ(SHO_PurchaseRelease(), 0);
    EXPECT_EQ(SHO_PurchaseRelease(), 1);
    EXPECT_EQ(SHO_UserBalanceGet(), 800);
    // The functions above take the place in the sorted list, this one the pack id. The song sold
    // as item 11 is pack "1", and it also stands at list index 1.
    EXPECT_TRUE(SHO_IsPackAlreadyPurchased("1"));
    EXPECT_TRUE(sameAsServer(1));
    EXPECT_NE(state().find("\"licences\": [11]"), std::string::npos) << state();
}

// A product list that fails in the background: a lost connection to the
// game's own shop (reason 4) moves the fill on as a finished list would,
// to wait for the contents' update; any other reason ends the fill.
TEST_F(ShopFacade, ALostShopConnectionDuringTheListMovesTheFillOn)
{
    const struct
    {
        s32 reason;
        SHO::FillState after;
    } cases[] = {{SHO_C_FailTLTConnection, SHO::UpdateWait}, {SHO_C_UnknownReason, SHO::Full}};
    startFacade({song(11, 200, {1}, "First")});
    // Both cases share one server and one facade. The error of the case before is cleared and the
    // front made anew, so that the fill starts from its beginning.
    for (const auto& c : cases)
    {
        m_shop->ClearErrorCode();
        ASSERT_EQ(SHO_StoreInit(), 0) << "a new front each time";
        SHO* front = SHO::GetInstance();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        // The fill has to be waiting for the list when the error is set, because that state is the
        // one that tells the two reasons apart.
        while (front->me_FillStatus != SHO::ProductListWait && std::chrono::steady_clock::now() < until)
        {
            DLC_Update();
            front->OneFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(front->me_FillStatus, SHO::ProductListWait) << c.reason;
        // The error is written straight into the engine's error manager, so no real connection has
        // to break; a single frame is then enough for the front to react.
        m_shop->engine().GetErrorManager().Set(1, 200000 + c.reason, c.reason);
        front->OneFrame();
        EXPECT_EQ(front->me_FillStatus, c.after) << c.reason;
    }
}

namespace
{

// The game's connection manager over the shop front, against the local
// server, stepped a frame at a time on a 1/60 s clock.
class ShopConnection : public ShopFacade
{
protected:
    void SetUp() override
    {
        // Counts the calls for a contents refresh, so that a test can ask for exactly one per
        // download.
        m_manager.m_refreshContents = [this] { ++m_refreshes; };
    }
    // Frames until the manager rests in `state` (or the time runs out).
    bool until(QK_ConnectionManager_Wii::State state, const std::function<void()>& each = {})
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < end)
        {
            DLC_Update();
            if (each)
                each();
            m_manager.Update(1.0f / 60.0f);
            if (m_manager.getState() == state)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Built together with the fixture, so it exists before startFacade() creates the facade.
    QK_ConnectionManager_Wii m_manager;
    u32 m_refreshes = 0;
};

TEST_F(ShopConnection, ConnectsListsAndBuysASongOnlyWhenReady)
{
    startFacade({song(11, 200, {1}, "Alpha")});
    using M = QK_ConnectionManager_Wii;
    EXPECT_EQ(m_manager.GetConnectionState(), M::SHOP_CONNECTION_STATE_WAITING);
    EXPECT_FALSE(m_manager.LaunchDownload(0)); // not connected yet: ignored
    EXPECT_EQ(m_manager.getState(), M::State_Initialized);
    // -1 stands for a price not known yet; 0 is kept for a song that has been bought.
    EXPECT_EQ(m_manager.GetPrice(0), -1);

    m_manager.ConnectSilently();
    // A step of zero seconds moves the state on without using up any waiting time.
    m_manager.Update(0.0f);
    EXPECT_EQ(m_manager.GetConnectionState(), M::SHOP_CONNECTION_STATE_CONNECTING);
    EXPECT_FALSE(m_manager.CanBePaused());
    ASSERT_TRUE(until(M::State_Ready_Do));
    EXPECT_TRUE(m_manager.IsConnected());
    EXPECT_TRUE(m_manager.CanBePaused());
    ASSERT_EQ(m_manager.GetNbDlcMapOnServer(), 1);
    const QK_ShopProduct product = m_manager.GetQKProduct(0);
    EXPECT_EQ(product.m_index, 0);
    EXPECT_EQ(product.m_isDlc, 1);
    EXPECT_EQ(product.m_isPurchased, 0);
    EXPECT_EQ(product.m_isDownloaded, 0);
    EXPECT_EQ(product.m_price, 200);
    EXPECT_EQ(product.m_songName, "Alpha");
    EXPECT_EQ(product.m_artist, "Band");

    ASSERT_TRUE(m_manager.LaunchDownload(0));
    EXPECT_FALSE(m_manager.LaunchDownload(0)); // busy: the second request is ignored
    EXPECT_FALSE(m_manager.GetPackDetails(0));
    ASSERT_TRUE(until(M::State_Ready_Do));
    EXPECT_EQ(m_manager.getLastDownloadOutcome(), M::Download_Bought);
    // One finished download asks for one refresh of the contents.
    EXPECT_EQ(m_refreshes, 1u);
    EXPECT_EQ(SHO_UserBalanceGet(), 800);
    EXPECT_TRUE(sameAsServer(1));
    // Bought: its price is now 0 and it says so.
    EXPECT_EQ(m_manager.GetPrice(0), 0);
    EXPECT_EQ(m_manager.GetQKProduct(0).m_isPurchased, 1);
}

// What the shop screens read of a pack: titles only once connected, the
// previews as the catalogue kept them (trimmed; an unsafe one dropped), the
// whole list as products, and the space a measured pack needs.
TEST_F(ShopConnection, PackDataForTheScreensComesOnceConnected)
{
    ContentAccessPolicy::setAllowedHosts("shop.example");
    QANTest::ShopSong alpha = song(11, 200, {1}, "Alpha");
    // Three previews for three outcomes: an https address on the allowed host with stray spaces, a
    // file address, and an https address on another host. The first comes back trimmed, the other
    // two as empty strings.
    alpha.attributes.insert(alpha.attributes.end(),
                            {{"longdesc", "A song"},
                             {"map_name", "AlphaMap"},
                             {"thumbnail", " https://shop.example/alpha.png  "},
                             {"videopreview", "file:///etc/passwd"},
                             {"avatarpreview", "https://elsewhere.example/a.png"}});
    startFacade({alpha, song(12, 300, {2}, "Beta")});
    using M = QK_ConnectionManager_Wii;
    EXPECT_EQ(m_manager.GetProductPackTitle(0), "") << "not connected";
    EXPECT_EQ(m_manager.GetDetail(0), "");
    m_manager.ConnectSilently();
    ASSERT_TRUE(until(M::State_Ready_Do));
    // The allowed hosts are global, so they are reset here. The previews were already filtered
    // while the catalogue was read, and the checks below still see them.
    ContentAccessPolicy::setAllowedHosts("");

    EXPECT_EQ(m_manager.GetProductPackTitle(0), "Alpha");
    EXPECT_EQ(m_manager.GetDetail(0), "A song");
    EXPECT_EQ(m_manager.GetArtistName(0), "Band");
    EXPECT_EQ(m_manager.GetSongName(0), "Alpha");
    EXPECT_EQ(m_manager.GetMapName(0), "AlphaMap");
    EXPECT_EQ(m_manager.GetCoverPreviewURL(0), "https://shop.example/alpha.png");
    EXPECT_EQ(m_manager.GetVideoPreviewURL(0), "");
    EXPECT_EQ(m_manager.GetAvatarPreviewURL(0), "");
    // The price as text stays empty although the pack costs 200; the number comes with the
    // product.
    EXPECT_EQ(m_manager.GetPriceAsString(0), "");
    EXPECT_EQ(m_manager.GetUserBalance(), 1000);
    EXPECT_EQ(m_manager.GetShopState(), 13) << "no transfer under way";

    vector<QK_ShopProduct> products;
    m_manager.GetQKProductList(products);
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].m_songName, "Alpha");
    EXPECT_EQ(products[0].m_coverURL, "https://shop.example/alpha.png");
    EXPECT_EQ(products[1].m_songName, "Beta");
    EXPECT_EQ(products[1].m_price, 300);
    EXPECT_EQ(products[1].m_index, 1);

    // Measured outside the state table: the pack's blocks and files come
    // with the answer 3.
    ASSERT_EQ(m_manager.PackListBeginDL(1), 3);
    s32 measured = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // 1 means that the measuring is still running. The manager is stepped as well, to show that it
    // stays in its resting state meanwhile.
    while ((measured = m_manager.PackListEndDL(1)) == 1 && std::chrono::steady_clock::now() < end)
    {
        DLC_Update();
        m_manager.Update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(measured, 3);
    EXPECT_GT(m_manager.GetContentSize(1), 0u);
    EXPECT_GT(m_manager.GetContentInodes(1), 0u);
    EXPECT_GT(m_manager.GetFreeBlocksNAND(), 0u);
    EXPECT_EQ(m_manager.getState(), M::State_Ready_Do) << "the manager stays at rest";
}

TEST_F(ShopConnection, AFailureWaitsTwoMinutesThenReconnectsSilently)
{
    startFacade({song(11, 200, {1}, "Alpha")});
    using M = QK_ConnectionManager_Wii;
    // A forced connection is not silent, which makes the change to silent after the error visible.
    m_manager.ConnectForce();
    EXPECT_EQ(m_manager.m_isSilent, 0);
    ASSERT_TRUE(until(M::State_Ready_Do));
    // A pack that is not in the list fails its measuring.
    ASSERT_TRUE(m_manager.GetPackDetails(7));
    ASSERT_TRUE(until(M::State_Error_PendingReconnect_Entry));
    EXPECT_EQ(m_manager.m_LastStateBeforeError, M::State_ObtainPackDetails_Do);
    // The two flags are read together: an answer has arrived, and it is a failure.
    EXPECT_EQ(m_manager.m_productDetailsAvailable, 1);
    EXPECT_EQ(m_manager.m_productDetailsRequestSuccess, 0);
    // On entering the error state the manager still reports that it is working; the error shows
    // one step later.
    EXPECT_EQ(m_manager.GetConnectionState(), M::SHOP_CONNECTION_STATE_WORKING);
    m_manager.Update(1.0f / 60.0f);
    EXPECT_EQ(m_manager.GetConnectionState(), M::SHOP_CONNECTION_STATE_ERROR_UNKNOWN);
    EXPECT_TRUE(m_manager.CanBePaused());
    EXPECT_FALSE(m_manager.LaunchDownload(0));
    // The wait is 120 seconds. This step brings it to 119.9, or about 119.92 with the short one
    // before, which is not enough; the next 0.2 carries it past the limit.
    m_manager.Update(119.9f);
    EXPECT_EQ(m_manager.getState(), M::State_Error_PendingReconnect_Do);
    m_manager.Update(0.2f);
    EXPECT_EQ(m_manager.getState(), M::State_ConnectToShop_Entry);
    EXPECT_EQ(m_manager.m_isSilent, 1);
    ASSERT_TRUE(until(M::State_Ready_Do));
    EXPECT_EQ(m_manager.GetConnectionState(), M::SHOP_CONNECTION_STATE_CONNECTED);
}

TEST_F(ShopConnection, ACancelledPurchaseIsReportedAsCancelledAndTheContentsAreStillRefreshed)
{
    // The song's sound file comes slowly, so the download can be cancelled.
    start({song(11, 200, {1}, "Slow")}, {"file:6:slow=100"}, 1000, 400000);
    m_engine.reset();
    m_shop = WiiShopInterface::CreateInstance();
    using M = QK_ConnectionManager_Wii;
    m_manager.ConnectSilently();
    ASSERT_TRUE(until(M::State_Ready_Do));
    ASSERT_TRUE(m_manager.LaunchDownload(0));
    // The cancel is repeated in each frame for as long as the manager is downloading, so it does
    // not depend on hitting one particular moment.
    ASSERT_TRUE(until(M::State_Ready_Do, [this] {
        if (m_manager.getState() == M::State_DownloadContent_Do)
            m_manager.CancelDownload();
    }));
    EXPECT_EQ(m_manager.getLastDownloadOutcome(), M::Download_Cancelled);
    // The contents are refreshed once even though nothing was installed.
    EXPECT_EQ(m_refreshes, 1u);
    EXPECT_FALSE(installed(1));
}

} // namespace
