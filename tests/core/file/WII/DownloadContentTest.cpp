#include "core/file/WII/DownloadContentRouter.h"

#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/file/WII/ConsoleStorageSupport.h"
#include "core/file/WII/DLCFile.h"
#include "core/file/WII/DVDFile.h"
#include "core/file/WII/hwFile.h"
#include "core/misc/Platform.h"
#include "platform/cnt/cnt.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace QAN;

namespace
{
constexpr u64 TitleId = 0x00010005514B4145ull;
const std::string ContentFolder = "save/nand/title/00010005/514b4145/content/";

DownloadContentRouter* s_router = nullptr;

bool routeThroughTestRouter(const Path& path, String8& contentPath, u32* contentIndex)
{
    return s_router->prepareDownloadContentFile(path, contentPath, contentIndex);
}

std::string textOf(const Path& path) { return path.toString8().cStr(); }

class DownloadContentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_three = test::patternBytes(10000, 3);
        m_seven = test::patternBytes(300, 7);
        m_dir.writeFile(ContentFolder + "00000003/x.bin", m_three);
        m_dir.writeFile(ContentFolder + "00000007/x.bin", m_seven);
        m_dir.writeFile("outside.bin", m_seven);
        m_dir.writeFile("data/disc.bin", {1, 2, 3});
        ASSERT_EQ(cnt::init((m_dir.path() + "/save").c_str()), cnt::Result_Ok);
        ASSERT_TRUE(dvd::init((m_dir.path() + "/data").c_str()));
        m_server.setDataRoot("/");
        m_server.rebuildCookDepot(Platform::current());
        DLCFile::setShopTitleId(TitleId);
        s_router = &m_router;
        hwFile::setPrepareDownloadContentFileFunction(routeThroughTestRouter);
    }

    void TearDown() override
    {
        hwFile::setPrepareDownloadContentFileFunction(nullptr);
        s_router = nullptr;
        DLCFile::setShopTitleId(0);
        cnt::clearFaults();
        cnt::shutdown();
        dvd::shutdown();
    }

    test::TempDir m_dir;
    FileServer m_server;
    DownloadContentRouter m_router;
    std::vector<u8> m_three;
    std::vector<u8> m_seven;
};

// A shop library whose answers a test sets.
struct FakeShop
{
    s32 initResult = 0;
    s32 countResult = 0;
    s32 readResult = 0;
    std::vector<ECContentInfo> records;
};
FakeShop* s_shop = nullptr;

ShopContentLibrary fakeShopLibrary()
{
    return ShopContentLibrary{
        [] { return s_shop->initResult; },
        [](u64 titleId, ECContentInfo* infos, u32* count) -> s32 {
            EXPECT_EQ(titleId, TitleId);
            if (!infos)
            {
                *count = static_cast<u32>(s_shop->records.size());
                return s_shop->countResult;
            }
            *count = std::min<u32>(*count, static_cast<u32>(s_shop->records.size()));
            std::copy(s_shop->records.begin(), s_shop->records.begin() + *count, infos);
            return s_shop->readResult;
        }};
}
} // namespace

TEST(DownloadContentPath, RecognisesAndSplitsContentPaths)
{
    FileServer server;
    server.rebuildCookDepot(Platform::current());
    const struct
    {
        const char* path;
        bool isContent;
        const char* package; // null: the text does not split
        const char* inner;
    } cases[] = {
        {"dlc/12/a.png", true, "12", "a.png"},
        {"dlc/5/songs/x.tape", true, "5", "songs/x.tape"},
        {"cache/qan_cooked/wii/dlc/5/songs/x.tape.ckd", true, "5", "songs/x.tape.ckd"},
        {"mydlc/a.png", false, nullptr, nullptr},
        {"dlcx/a.png", false, nullptr, nullptr},
        {"cache/qan_cooked/wii/world/a.isc.ckd", false, nullptr, nullptr},
        // No package folder, or nothing inside it.
        {"dlc/a.png", true, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const Path path(c.path);
        EXPECT_EQ(DownloadContentRouter::isDownloadContentFile(path), c.isContent);
        if (!c.isContent)
            continue;
        String8 package;
        String8 inner;
        EXPECT_EQ(DownloadContentRouter::convertDownloadContentPath(path, package, inner), c.package != nullptr);
        if (c.package)
        {
            EXPECT_STREQ(package.cStr(), c.package);
            EXPECT_STREQ(inner.cStr(), c.inner);
        }
    }
    // The cooked name of a content file is content too.
    EXPECT_TRUE(DownloadContentRouter::isDownloadContentFile(server.getCookedName(Path("dlc/5/songs/x.tape"))));
}

TEST_F(DownloadContentTest, EnumeratedContentsReadThroughTheirPackages)
{
    vector<Path> roots;
    ASSERT_TRUE(m_router.enumerateDownloadContents(roots));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(textOf(roots[0]), "dlc/3");
    EXPECT_EQ(textOf(roots[1]), "dlc/7");
    u16 index = 0;
    EXPECT_TRUE(m_router.findPackage("3", index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(m_router.findPackage("7", index));
    EXPECT_EQ(index, 7);

    const struct
    {
        const char* path;
        const std::vector<u8>* bytes;
    } files[] = {{"dlc/3/x.bin", &m_three}, {"dlc/7/x.bin", &m_seven}};
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.path);
        hwFile file;
        ASSERT_TRUE(file.open(Path(f.path), FILE_ACCESS_READ, 0));
        ASSERT_NE(dynamic_cast<DLCFile*>(file.getImpl()), nullptr);
        ASSERT_EQ(file.getLength(), f.bytes->size());
        // In pieces that cross the 4 KiB blocks.
        std::vector<u8> out(f.bytes->size());
        u32 at = 0;
        while (at < out.size())
        {
            u32 count = 0;
            ASSERT_TRUE(file.read(out.data() + at, 1500, &count));
            ASSERT_GT(count, 0u);
            at += count;
        }
        EXPECT_EQ(out, *f.bytes);
        // Past the end a content file answers true with nothing.
        u32 count = 1;
        EXPECT_TRUE(file.read(out.data(), 10, &count));
        EXPECT_EQ(count, 0u);
    }

    // Package 9 was never enumerated: the path belongs to the disc, which
    // does not hold it either. Disc paths still open from the disc.
    hwFile missing;
    EXPECT_FALSE(missing.open(Path("dlc/9/x"), FILE_ACCESS_READ, 0));
    String8 inner;
    u32 contentIndex = 0;
    EXPECT_FALSE(m_router.prepareDownloadContentFile(Path("dlc/9/x.bin"), inner, &contentIndex));
    hwFile disc;
    ASSERT_TRUE(disc.open(Path("disc.bin"), FILE_ACCESS_READ, 0));
    EXPECT_NE(dynamic_cast<DVDFile*>(disc.getImpl()), nullptr);
    EXPECT_FALSE(hwFile::exists(Path("dlc/3/x.bin")));
}

TEST_F(DownloadContentTest, EnumerationKeepsOnlyUsableDownloadableContents)
{
    FakeShop shop;
    s_shop = &shop;
    m_router.setShopLibrary(fakeShopLibrary());
    shop.records = {
        {0x3, 3, 0x4000, 100}, // usable
        {0x1, 4, 0x4000, 100}, // on the device only
        {0x3, 5, 0x0001, 100}, // not a downloadable type
        {0x7, 7, 0xC000, 100}, // more bits set
    };
    shop.initResult = DownloadContentRouter::ShopAlreadyInitialised;
    vector<Path> roots;
    ASSERT_TRUE(m_router.enumerateDownloadContents(roots));
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(textOf(roots[0]), "dlc/3");
    EXPECT_EQ(textOf(roots[1]), "dlc/7");
    EXPECT_EQ(m_router.getPackageCount(), 2u);

    // Failures of the shop library end with false and keep what was known.
    const struct
    {
        s32 init;
        s32 count;
        s32 read;
        bool answer;
    } cases[] = {
        {-1, 0, 0, false},
        {0, -5, 0, false},
        {0, 0, -5, false},
    };
    for (const auto& c : cases)
    {
        shop.initResult = c.init;
        shop.countResult = c.count;
        shop.readResult = c.read;
        shop.records = {{0x3, 9, 0x4000, 1}};
        vector<Path> more;
        EXPECT_EQ(m_router.enumerateDownloadContents(more), c.answer);
        EXPECT_EQ(more.size(), 0u);
        EXPECT_EQ(m_router.getPackageCount(), 2u);
    }

    // A title without contents: true, nothing added.
    shop = FakeShop();
    vector<Path> none;
    EXPECT_TRUE(m_router.enumerateDownloadContents(none));
    EXPECT_EQ(none.size(), 0u);
    s_shop = nullptr;
}

TEST_F(DownloadContentTest, ContentReadFailureNeverGivesStaleBytes)
{
    DLCFile file(3, DLCFile::dlcNAND);
    ASSERT_TRUE(file.isInit());
    ASSERT_TRUE(file.open(Path("x.bin"), FILE_ACCESS_READ, 0));
    std::vector<u8> out(16, 0xEE);
    u32 count = 0;
    ASSERT_TRUE(file.read(out.data(), 16, &count));

    file.seek(8000, SEEKMODE_BEGIN);
    cnt::injectFault(cnt::Fault_Read, 1, cnt::Result_MediaError);
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_FALSE(file.read(out.data(), 16, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(out, std::vector<u8>(16, 0xEE));

    ASSERT_TRUE(file.read(out.data(), 16, &count));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), m_three.begin() + 8000));
}

TEST_F(DownloadContentTest, ContentPathsStayInsideTheirPackage)
{
    m_dir.makeLink(ContentFolder + "00000003/link.bin", m_dir.path() + "/outside.bin");
    m_dir.makeLink(ContentFolder + "00000003/up", m_dir.path());
    DLCFile file(3, DLCFile::dlcNAND);
    for (const char* inner : {"link.bin", "up/outside.bin", "../00000007/x.bin", "../../../../../../../outside.bin"})
    {
        SCOPED_TRACE(inner);
        EXPECT_FALSE(file.open(Path(inner), FILE_ACCESS_READ, 0));
    }

    // A package that is not installed, or one on the disc, never opens.
    for (const DLCFile::dlcAccessType type : {DLCFile::dlcNAND, DLCFile::dlcDVD})
    {
        DLCFile other(type == DLCFile::dlcNAND ? 9 : 3, type);
        EXPECT_FALSE(other.isInit());
        EXPECT_FALSE(other.open(Path("x.bin"), FILE_ACCESS_READ, 0));
        EXPECT_EQ(other.getLength(), 0u);
    }
}
