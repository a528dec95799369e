/*
 * Gives each storage test its own directory tree, counters behind the console hooks, and helpers
 * that write contents straight to disk. A test installs its contents first and then calls start(),
 * which brings up the content library and the storage layer on top of it. From there nothing runs
 * by itself on the test's side: the wait helpers call DLC_Update until a condition holds. TearDown
 * takes the layers down again and resets the global settings.
 */
#pragma once

// A save root with the shop title's contents in internal memory and,
// optionally, a card; the storage layer brought up over it.

#include "core/file/WII/DLCFile.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "platform/cnt/cnt.h"
#include "platform/cnt/cntsd.h"
#include "platform/cnt/manifest.h"
#include "platform/os/os.h"
#include "platform/hostfs/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace QANTest
{

// The two paths below spell out the halves of this id in hex, so the three constants must change
// together.
inline constexpr u64 SHOP_TITLE = 0x0001000548454c4full;
inline const std::string NAND_CONTENTS = "save/nand/title/00010005/48454c4f/content/";
inline const std::string SD_CONTENTS = "save/sd/title/00010005/48454c4f/content/";

inline std::string contentName(u32 index)
{
    // Eight hex digits and the terminator: 511 becomes 000001ff.
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", index);
    return text;
}

inline std::vector<u8> songBytes(u32 size, u32 seed)
{
    std::vector<u8> bytes(size);
    // The same size and seed give the same bytes, so contents with different indexes can be told
    // apart. Unsigned arithmetic wraps by definition.
    u32 x = seed * 2654435761u + 1;
    for (u8& b : bytes)
    {
        x = x * 1664525u + 1013904223u;
        b = static_cast<u8>(x >> 24);
    }
    return bytes;
}

struct HookCounts
{
    int homeOff = 0, homeOn = 0, resetOff = 0, resetOn = 0, remotesOff = 0;
};

class DLCStorageFixture : public ::testing::Test
{
protected:
    // Static, so that the hook lambdas can reach the counters without capturing the fixture. SetUp
    // must reset them, as they outlive each test.
    static HookCounts& hooks()
    {
        static HookCounts counts;
        return counts;
    }

    void SetUp() override
    {
        hooks() = HookCounts();
        QAN::DLC_ConsoleHooks h;
        h.disableHomeButton = [] { ++hooks().homeOff; };
        h.enableHomeButton = [] { ++hooks().homeOn; };
        h.disableResetAndPower = [] { ++hooks().resetOff; };
        h.enableResetAndPower = [] { ++hooks().resetOn; };
        h.disableRemotes = [] { ++hooks().remotesOff; };
        QAN::DLC_SetConsoleHooks(h);
        QAN::DLCFile::setShopTitleId(SHOP_TITLE);
        m_tree.makeDir("save/nand");
    }

    void TearDown() override
    {
        // The storage layer goes before the library it runs on, and the hooks are replaced only
        // after both are down.
        QAN::DLC_ExtShutdown();
        cnt::sd::clearFaults();
        cnt::sd::forgetRoot();
        cnt::shutdown();
        QAN::DLC_SetConsoleHooks(QAN::DLC_ConsoleHooks());
        QAN::DLCFile::setShopTitleId(0);
    }

    // A content of `size` bytes in one file plus a small one in a folder.
    void installNand(u32 index, u32 size) { install(NAND_CONTENTS, index, size); }
    // A card copy comes with its manifest, as a backup leaves it.
    void installCard(u32 index, u32 size)
    {
        install(SD_CONTENTS, index, size);
        seal(SD_CONTENTS, index);
    }
    void seal(const std::string& where, u32 index)
    {
        // The manifest describes the files found on disk, so this must follow install(). It is
        // written beside the content folder, not in it, and so does not list itself.
        std::vector<cnt::ManifestEntry> entries;
        ASSERT_EQ(cnt::buildManifest(m_tree.path(where + contentName(index)), entries), cnt::Manifest_Ok);
        const std::string text = cnt::formatManifest(entries);
        m_tree.write(where + contentName(index) + ".manifest", std::vector<u8>(text.begin(), text.end()));
    }
    void install(const std::string& where, u32 index, u32 size)
    {
        m_tree.write(where + contentName(index) + "/song.bin", songBytes(size, index));
        m_tree.write(where + contentName(index) + "/menu/cover.txt", {'c', static_cast<u8>('0' + index % 10)});
    }
    bool onNand(u32 index) const { return m_tree.exists(NAND_CONTENTS + contentName(index) + "/song.bin"); }
    bool onCard(u32 index) const { return m_tree.exists(SD_CONTENTS + contentName(index) + "/song.bin"); }
    std::vector<u8> nandBytes(u32 index) const { return m_tree.read(NAND_CONTENTS + contentName(index) + "/song.bin"); }
    std::vector<u8> cardBytes(u32 index) const { return m_tree.read(SD_CONTENTS + contentName(index) + "/song.bin"); }

    // Brings the layer up; with a card, waits until the watcher has read it.
    void start(bool card)
    {
        if (card)
            m_tree.makeDir("save/sd");
        // The tree must be complete before this call. The assertions leave only start(), not the
        // test that called it.
        ASSERT_EQ(cnt::init(m_tree.path("save").c_str()), cnt::Result_Ok);
        ASSERT_TRUE(QAN::DLC_ExtInit());
        QAN::DLC_SetWatcherDelay(0);
        if (card)
            waitReady();
    }

    template <typename Done>
    static bool pump(Done done)
    {
        // The condition is tested before each update, so pump() stops at the first state that
        // satisfies it and makes no update if it already holds. The time limit turns a hang into a
        // failure.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            QAN::DLC_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    static void waitReady() { ASSERT_TRUE(pump([] { return QAN::DLC_SDIsPresent(); })); }
    static void waitTransfer() { ASSERT_TRUE(pump([] { return !QAN::DLC_ExtIsTransfer(); })); }

    TempTree m_tree;
};

} // namespace QANTest
