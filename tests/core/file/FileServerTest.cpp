/*
 * Checks how a FileServer turns source paths into cooked paths and converts between paths and
 * platform text. Each test gets its own server, whose cook folder the fixture builds before the
 * body runs. Cooked names depend on that folder, platform texts on the data root set last. A newly
 * built server also takes over the shared getptr() registration, so tests that build a second one
 * register m_server again before they end.
 */
#include "core/file/FileServer.h"

#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"

#include <gtest/gtest.h>

#include <string>

using namespace QAN;

namespace
{
// Copies the characters, so the result does not point into the String8.
std::string textOf(const Path& path) { return path.toString8().cStr(); }

class FileServerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_server.rebuildCookDepot(Platform::current()); }
    FileServer m_server;
};
} // namespace

TEST_F(FileServerTest, IsTheInstanceWhileItLives)
{
    EXPECT_EQ(FileServer::getptr(), &m_server);
    EXPECT_EQ(m_server.isBinaryMode(), 1);
    EXPECT_EQ(m_server.isModeFinal(), 0);
    EXPECT_EQ(m_server.getAddVersionExtension(), nullptr);
    m_server.setModeFinal(1);
    EXPECT_EQ(m_server.isModeFinal(), 1);
    {
        FileServer second;
        EXPECT_EQ(FileServer::getptr(), &second);
    }
    // Destroying the registered second leaves null instead of falling back to m_server, which
    // therefore has to register again.
    EXPECT_EQ(FileServer::getptr(), nullptr);
    m_server.become_singleton();
}

TEST_F(FileServerTest, CookedNames)
{
    EXPECT_EQ(textOf(m_server.getCookPath()), "cache/qan_cooked/wii/");
    EXPECT_EQ(m_server.getCurrentCookPlatform().getId(), Platform::WII);

    // A source path is lowercased, put behind the cook folder and given .ckd; a path already in
    // that folder is only lowercased. In the long case 58 digits, .tga and .ckd make 66
    // characters, so the last two are cut.
    const struct
    {
        const char* source;
        const char* cooked;
    } cases[] = {
        {"world/maps/Town.isc", "cache/qan_cooked/wii/world/maps/town.isc.ckd"},
        {"a/b.tga", "cache/qan_cooked/wii/a/b.tga.ckd"},
        {"x.tga", "cache/qan_cooked/wii/x.tga.ckd"},
        {"cache/qan_cooked/wii/a/b.tga.ckd", "cache/qan_cooked/wii/a/b.tga.ckd"},
        {"CACHE/QAN_COOKED/WII/a.tga", "cache/qan_cooked/wii/a.tga"},
        // The base name keeps at most 64 characters.
        {"d/0123456789012345678901234567890123456789012345678901234567.tga",
         "cache/qan_cooked/wii/d/0123456789012345678901234567890123456789012345678901234567.tga.c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(m_server.getCookedName(Path(c.source))), c.cooked) << c.source;

    EXPECT_EQ(textOf(m_server.getCookedNamePlatform(Path("a/b.tga"), Platform(Platform::PC))),
              "cache/qan_cooked/pc/a/b.tga.ckd");
    EXPECT_EQ(std::string(FileServer::getBaseName(Path("a/b.tga"), 0, Platform::current(), String8("ckd")).cStr()),
              "b.tga.ckd");
}

TEST_F(FileServerTest, DirectoryFromCookedFolderLeavesCookedPathsAlone)
{
    Path out("keep/me.txt");
    EXPECT_FALSE(m_server.getDirectoryFromCookedFolder(out, Path("cache/qan_cooked/wii/a/b.ckd")));
    EXPECT_EQ(textOf(out), "keep/me.txt");
    EXPECT_TRUE(m_server.getDirectoryFromCookedFolder(out, Path("sound/music/song.wav")));
    EXPECT_EQ(textOf(out), "cache/qan_cooked/wii/sound/music/");
    // Asked for another platform, the server treats the wii path as a source and puts its whole
    // directory behind the pc folder.
    EXPECT_TRUE(m_server.getDirectoryFromCookedFolderPlatform(out, Path("cache/qan_cooked/wii/a/b.ckd"),
                                                              Platform(Platform::PC)));
    EXPECT_EQ(textOf(out), "cache/qan_cooked/pc/cache/qan_cooked/wii/a/");

    FileServer noDepot; // no cook folder yet: every path counts as cooked
    EXPECT_EQ(textOf(noDepot.getCookedName(Path("a/b.tga"))), "a/b.tga");
    // noDepot still lives here; once m_server has the registration back, destroying noDepot no
    // longer clears it.
    m_server.become_singleton();
}

TEST_F(FileServerTest, PlatformTextsAndBack)
{
    m_server.setDataRoot(String8("/"));
    EXPECT_STREQ(m_server.platformString8FromPath(Path("world/x.isc")).cStr(), "/world/x.isc");
    EXPECT_STREQ(m_server.platformString8FromPath(Path("/dlc/7/x.isc", Path::FLAG_NO_DATA_ROOT)).cStr(),
                 "/dlc/7/x.isc");

    m_server.setDataRoot(String8("D:\\Data\\"));
    EXPECT_STREQ(m_server.platformString8FromPath(Path("world/x.isc")).cStr(), "d:/data/world/x.isc");

    // The way back strips the data root, ignoring case and slash direction. Text outside the root
    // keeps its full form and gets FLAG_NO_DATA_ROOT, which stops platformString8FromPath from
    // putting the root in front of it.
    const struct
    {
        const char* root;
        const char* text;
        const char* path;
        bool outsideRoot;
    } cases[] = {
        {"/", "/WORLD/x.isc", "world/x.isc", false},
        {"/data/", "/DATA/world/x.isc", "world/x.isc", false},
        {"/data/", "\\data\\world\\x.isc", "world/x.isc", false},
        {"\\data\\", "/data/world/x.isc", "world/x.isc", false},
        {"/data/", "/save/x.sav", "/save/x.sav", true},
        {"", "/save/x.sav", "/save/x.sav", true},
    };
    for (const auto& c : cases)
    {
        m_server.setDataRoot(String8(c.root));
        const Path path = m_server.pathFromPlatformString8(String8(c.text));
        EXPECT_EQ(textOf(path), c.path) << c.root << " " << c.text;
        EXPECT_EQ((path.getFlags() & Path::FLAG_NO_DATA_ROOT) != 0, c.outsideRoot) << c.root << " " << c.text;
    }

    m_server.setDataRoot(String8());
    EXPECT_STREQ(m_server.platformString8FromPath(Path("world/x.isc")).cStr(), "world/x.isc");
}
