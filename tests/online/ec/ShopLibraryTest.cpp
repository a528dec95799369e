#include "online/network/OnlineTestServer.h"
#include "online/network/ShopCatalogFixture.h"
#include "platform/cnt/cnt.h"
#include "platform/ec/ec.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{

constexpr u64 TITLE = 0x0001000573514b45ull;
const std::string CONTENTS = "/save/nand/title/00010005/73514b45/content/";

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The server with a catalogue of two songs (item 11: content 1 for 200
// points; item 12: contents 2 and 3 for 500) and a save root for downloads.
class ShopLibrary : public ::testing::Test
{
protected:
    void start(const std::vector<std::string>& switches = {}, u32 contentBytes = 40000)
    {
        char pattern[] = "/tmp/qk_shoplib_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        QANTest::writeShopCatalog(m_dir + "/catalog", TITLE, 1000,
                                  {{11, 200, {1}, {{"name", "First"}}}, {12, 500, {2, 3}, {{"name", "Second"}}}},
                                  contentBytes);
        fs::create_directories(m_dir + "/save/nand");
        std::vector<std::string> args = {"--shop-catalog", m_dir + "/catalog", "--shop-state", m_dir + "/state.json"};
        for (const std::string& s : switches)
        {
            args.push_back("--shop-fail");
            args.push_back(s);
        }
        m_server = std::make_unique<QANTest::OnlineTestServer>(args);
        ASSERT_TRUE(QANTest::goOnline(*m_server));
        ASSERT_EQ(cnt::init((m_dir + "/save").c_str()), cnt::Result_Ok);
        ASSERT_EQ(ec::EC_Init(), ec::EC_ERROR_OK);
    }
    void TearDown() override
    {
        ec::EC_Shutdown();
        cnt::shutdown();
        QANTest::goOffline();
        m_server.reset();
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Polls the operation to its end (real time, generous for a loaded host).
    static s32 finish(s32 op, ec::ECProgress* progress = nullptr)
    {
        EXPECT_GT(op, 0);
        ec::ECProgress local;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        s32 r = ec::EC_ERROR_NOT_DONE;
        while ((r = ec::EC_GetProgress(op, progress ? progress : &local)) == ec::EC_ERROR_NOT_DONE &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return r;
    }
    s32 connect()
    {
        return finish(ec::EC_Connect());
    }
    s32 balance() const
    {
        s32 b = -1;
        ec::EC_GetCachedBalance(&b);
        return b;
    }
    bool installed(u32 index) const
    {
        char name[9];
        std::snprintf(name, sizeof(name), "%08x", index);
        return fs::exists(m_dir + CONTENTS + name + "/song.bin");
    }
    bool sameAsServer(u32 index) const
    {
        char name[9];
        std::snprintf(name, sizeof(name), "%08x", index);
        const std::string ours = readAll(m_dir + CONTENTS + name + "/song.bin");
        return !ours.empty() && ours == readAll(m_dir + "/catalog/content/" + std::to_string(index) + "/song.bin") &&
               readAll(m_dir + CONTENTS + name + "/menu/cover.txt") ==
                   readAll(m_dir + "/catalog/content/" + std::to_string(index) + "/menu/cover.txt");
    }
    // Nothing half-written is left beside the contents.
    bool noLeftovers() const
    {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m_dir + CONTENTS, ec))
            if (e.path().filename().string().rfind(".tmp-", 0) == 0)
                return false;
        return true;
    }

    std::string m_dir;
    std::unique_ptr<QANTest::OnlineTestServer> m_server;
};

} // namespace

TEST_F(ShopLibrary, BuysDownloadsAndInstallsASongWhole)
{
    start();
    ASSERT_EQ(connect(), ec::EC_ERROR_OK);
    EXPECT_EQ(balance(), 1000);

    std::vector<ec::ECContentCatalogInfo> sets;
    ASSERT_EQ(finish(ec::EC_ListContentSets(0, {"name", "artist"}, {"PricingSelection", "RELEASED"}, TITLE, 100, &sets)),
              ec::EC_ERROR_OK);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].contentIndexes, (std::vector<u16>{2, 3}));
    ASSERT_EQ(sets[0].attributes.size(), 1u);
    EXPECT_EQ(sets[0].attributes[0].value, "First");

    ec::ECResourceRequirement need;
    const u16 second[] = {2, 3};
    ASSERT_EQ(finish(ec::EC_GetContentsResourceRequirement(TITLE, second, 2, 17, &need)), ec::EC_ERROR_OK);
    EXPECT_EQ(need.userBlocks, 2 * 4); // 40,000 bytes and a small file each
    EXPECT_EQ(need.userInodes, 2 * 3); // two files and their folder each

    // Without a licence the contents are refused, with the shop's code.
    EXPECT_EQ(finish(ec::EC_DownloadContents(TITLE, second, 2)), ec::EC_ERROR_NO_LICENCE);
    EXPECT_EQ(ec::EC_GetCustomerSupportCode(ec::EC_ERROR_NO_LICENCE), 204079);
    EXPECT_FALSE(installed(2));

    ASSERT_EQ(finish(ec::EC_PurchaseDataTitle(TITLE, 12, 500)), ec::EC_ERROR_OK);
    EXPECT_EQ(balance(), 500);
    EXPECT_NE(readAll(m_dir + "/state.json").find("\"licences\": [12]"), std::string::npos)
        << readAll(m_dir + "/state.json");

    u32 count = 0;
    EXPECT_EQ(ec::EC_GetContentInfos(TITLE, nullptr, &count), ec::EC_ERROR_NO_TITLE);
    ASSERT_EQ(finish(ec::EC_DownloadTitle(TITLE, 0)), ec::EC_ERROR_OK);
    ec::ECProgress progress;
    ASSERT_EQ(finish(ec::EC_DownloadContents(TITLE, second, 2), &progress), ec::EC_ERROR_OK);
    EXPECT_EQ(progress.downloadedSize, progress.totalSize);
    EXPECT_GT(progress.totalSize, 80000u);
    for (const u32 index : {0u, 2u, 3u})
        EXPECT_TRUE(sameAsServer(index)) << index;
    EXPECT_FALSE(installed(1));
    EXPECT_TRUE(noLeftovers());

    ASSERT_EQ(ec::EC_GetContentInfos(TITLE, nullptr, &count), ec::EC_ERROR_OK);
    ASSERT_EQ(count, 3u);
    ec::ECContentInfo infos[3];
    ASSERT_EQ(ec::EC_GetContentInfos(TITLE, infos, &count), ec::EC_ERROR_OK);
    EXPECT_EQ(infos[1].index, 2);
    EXPECT_EQ(infos[1].flags, 3u);
    EXPECT_EQ(infos[1].size, 40000u + 8u);
}

TEST_F(ShopLibrary, TheServersRefusalsAndSwitchesReachTheCaller)
{
    start({"purchase:1:code=-4012/204080", "connect:2:sync"});
    ASSERT_EQ(connect(), ec::EC_ERROR_OK);
    EXPECT_EQ(ec::EC_GetIsSyncNeeded(), 0);
    EXPECT_EQ(finish(ec::EC_PurchaseDataTitle(TITLE, 11, 200)), ec::EC_ERROR_SERVER);
    EXPECT_EQ(ec::EC_GetCustomerSupportCode(ec::EC_ERROR_SERVER), 204080);
    EXPECT_EQ(balance(), 1000);
    // A price that is not the item's is refused by the server, and nothing is debited.
    EXPECT_EQ(finish(ec::EC_PurchaseDataTitle(TITLE, 11, 199)), ec::EC_ERROR_SERVER);
    EXPECT_EQ(ec::EC_GetCustomerSupportCode(ec::EC_ERROR_SERVER), 204500);
    EXPECT_EQ(balance(), 1000);
    // The library's own codes for results the server gave no code with.
    EXPECT_EQ(ec::EC_GetCustomerSupportCode(ec::EC_ERROR_NET), 204011);

    EXPECT_EQ(connect(), ec::EC_ERROR_OK);
    EXPECT_EQ(ec::EC_GetIsSyncNeeded(), ec::EC_ERROR_SYNC_NEEDED);
}

TEST_F(ShopLibrary, ACutOrCancelledDownloadInstallsNothing)
{
    start({"file:2:cut", "file:4:slow=200"}, 400000);
    ASSERT_EQ(connect(), ec::EC_ERROR_OK);
    // The second file of the title breaks off half-way.
    EXPECT_EQ(finish(ec::EC_DownloadTitle(TITLE, 0)), ec::EC_ERROR_NET);
    EXPECT_FALSE(installed(0));
    EXPECT_TRUE(noLeftovers());

    ASSERT_EQ(finish(ec::EC_PurchaseDataTitle(TITLE, 11, 200)), ec::EC_ERROR_OK);
    const u16 first[] = {1};
    const s32 op = ec::EC_DownloadContents(TITLE, first, 1);
    ec::ECProgress progress;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ec::EC_GetProgress(op, &progress) == ec::EC_ERROR_NOT_DONE && progress.downloadedSize == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ec::EC_CancelOperation(op), ec::EC_ERROR_OK);
    EXPECT_EQ(finish(op), ec::EC_ERROR_CANCELED);
    EXPECT_FALSE(installed(1));
    EXPECT_TRUE(noLeftovers());
    // An operation that ended is forgotten; a purchase is never cancelled.
    EXPECT_EQ(ec::EC_CancelOperation(op), ec::EC_ERROR_NOT_CANCELLABLE);
    const s32 purchase = ec::EC_PurchaseDataTitle(TITLE, 12, 500);
    EXPECT_EQ(ec::EC_CancelOperation(purchase), ec::EC_ERROR_NOT_CANCELLABLE);
    EXPECT_EQ(finish(purchase), ec::EC_ERROR_OK);
}

TEST_F(ShopLibrary, TheParentalCodeStaysInMemory)
{
    start();
    ASSERT_EQ(connect(), ec::EC_ERROR_OK);
    const std::string code = "8642";
    ASSERT_EQ(ec::EC_SetParameter("PCPW", code.c_str()), ec::EC_ERROR_OK);
    EXPECT_EQ(ec::parameter("PCPW"), "*");
    EXPECT_EQ(ec::EC_SetParameter("PCPW", "12\n34"), ec::EC_ERROR_INVALID);
    EXPECT_EQ(ec::EC_SetParameter("NotAParameter", "x"), ec::EC_ERROR_INVALID);
    ASSERT_EQ(finish(ec::EC_PurchaseDataTitle(TITLE, 11, 200)), ec::EC_ERROR_OK);
    // The purchase used it up; nothing the server or the console keeps holds it.
    EXPECT_EQ(ec::parameter("PCPW"), "");
    m_server->stop();
    for (const auto& e : fs::recursive_directory_iterator(m_dir))
    {
        if (e.is_regular_file())
        {
            EXPECT_EQ(readAll(e.path()).find(code), std::string::npos) << e.path();
        }
    }
    for (const std::string& line : m_server->log())
        EXPECT_EQ(line.find(code), std::string::npos) << line;
}
