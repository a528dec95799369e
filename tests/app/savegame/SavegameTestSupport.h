/*
 * Gives each save test its own internal memory, a recorder in place of the system messages, and
 * helpers that start, save, load and touch files. The SavegameTest constructor mounts the memory
 * and then installs the recorder; boot() builds an adapter on top, and save() and load() step it
 * with runUntilIdle(). readFile() and writeFile() go past the adapter straight to the memory, so a
 * test can inspect or damage what was stored. The destructor undoes this in reverse, adapter first
 * and memory last.
 */
#pragma once

// The save adapter's test bed: internal memory mounted in a fresh folder per
// test, the real adapter started as the game starts it, and the system
// messages it raises recorded.

#include "adapters/Adapter_Savegame_WII/Adapter_Savegame_WII.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/file/WII/hwFile.h"
#include "core/misc/CRC.h"
#include "core/strings/String8.h"
#include "platform/nand/nand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace QAN
{
namespace
{


// The console's system messages as the save adapter reaches them: the real
// space and I/O checks, with every box it raises recorded and the
// internal-memory lock's depth watched.
template <typename Base>
class RecordingTRCOf : public Base
{
public:
    RecordingTRCOf() { TRCManagerAdapter::init(); }
    // The context is noted and no message is built; the caller gets null.
    TRCMessage_Base* internal_buildAndAddMessage(ErrorContext context) override
    {
        raised.push_back(context);
        return nullptr;
    }
    void disableRESETandPOWER() override
    {
        // The count goes up after the base call and comes down before its counterpart, so 0 means
        // balanced calls and an extra enable would show as -1.
        Base::disableRESETandPOWER();
        ++lockDepth;
    }
    void enableRESETandPOWER() override
    {
        --lockDepth;
        Base::enableRESETandPOWER();
    }
    // Exactly one box must have been raised, so the same box shown twice fails too.
    bool raisedOnly(ErrorContext context) const { return raised.size() == 1 && raised[0] == context; }

    // Grows until a test clears it; boot() leaves it alone.
    std::vector<ErrorContext> raised;
    int lockDepth = 0;
};
using RecordingTRC = RecordingTRCOf<TRCManagerAdapter_WII>;

constexpr u32 MAX_DATA = 65536;

// Plain banner pictures: the art is not what is checked here.
inline bool savegameTestImages(Adapter_Savegame_WII::BannerImages& images)
{
    images.picture.assign(Adapter_Savegame_WII::BANNER_PICTURE_BYTES, 0x11);
    images.icons.assign(1, std::vector<u8>(Adapter_Savegame_WII::BANNER_ICON_BYTES, 0x22));
    return true;
}

inline u32 savegameTestCrc(const std::vector<u8>& data) { return CRC::compute32(data.data(), int(data.size())); }

inline std::vector<u8> savegameTestPayload(u32 size, u8 seed)
{
    std::vector<u8> data(size);
    // Bytes step by 7 and wrap at 256: seed 3 gives 3, 10, 17. As 7 is odd, 256 bytes in a row
    // hold each value once, so shifted data is noticed.
    for (u32 i = 0; i < size; ++i)
        data[i] = u8(seed + i * 7);
    return data;
}

class SavegameTest : public ::testing::Test
{
protected:
    // The current manager must be noted before the constructor body creates the recorder, so that
    // the destructor can make it the singleton again.
    SavegameTest() : savedTrc(TRCManagerAdapter::getptr())
    {
        root = ::testing::TempDir() + "/savegame_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        EXPECT_EQ(nand::init(root.c_str(), "SQKP"), nand::Result_Ok);
        home = hwFile::getNANDHomeDir().cStr();
        trc = new RecordingTRC();
    }
    ~SavegameTest() override
    {
        delete saves;
        delete trc;
        if (savedTrc)
            savedTrc->become_singleton();
        // Quota and faults belong to the nand namespace, not to the fixture, so they are reset
        // here even when a test stopped early at an ASSERT.
        nand::clearFaults();
        nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
        nand::shutdown();
    }

    // A fresh adapter through start-up, as the game's save manager runs it.
    Adapter_Savegame_WII& boot()
    {
        // References from an earlier boot() become invalid here. The files are kept.
        delete saves;
        saves = new Adapter_Savegame_WII();
        saves->setBannerSource(&savegameTestImages);
        saves->init();
        u32 maxData = MAX_DATA;
        saves->prepareInit(&maxData, 1, 0, "qk", "QK");
        return *saves;
    }

    // Runs updates until the adapter is idle again; the number run.
    int runUntilIdle(Adapter_Savegame_WII& a)
    {
        // At least one update runs. After 20 busy frames it sleeps 1 ms per frame to give the work
        // real time, and after 5000 it gives up, so a stuck adapter fails the test's checks
        // instead of hanging.
        int frames = 0;
        do
        {
            a.update();
            ++frames;
            if (a.getMainState() != Adapter_Savegame::State_Idle && frames > 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (a.getMainState() != Adapter_Savegame::State_Idle && frames < 5000);
        return frames;
    }

    void save(Adapter_Savegame_WII& a, const std::vector<u8>& data)
    {
        a.m_dataCRC = savegameTestCrc(data);
        ASSERT_EQ(a.startSave(0, 0, "qk", "Dancer", data.data(), u32(data.size()), 0), Adapter_Savegame::Error_Ok);
        runUntilIdle(a);
    }

    std::vector<u8> load(Adapter_Savegame_WII& a)
    {
        EXPECT_EQ(a.startLoad(0, 0, "qk", 0, 0), Adapter_Savegame::Error_Ok);
        runUntilIdle(a);
        // Returned by value, so the result outlives the adapter.
        return a.m_currentSavegame;
    }

    std::vector<u8> readFile(const std::string& path)
    {
        nand::FileInfo file;
        if (nand::open(path, file, nand::Access_Read) != nand::Result_Ok)
            return {};
        u32 length = 0;
        nand::getLength(file, length);
        std::vector<u8> bytes(length);
        EXPECT_EQ(nand::read(file, bytes.data(), length), s32(length));
        nand::close(file);
        return bytes;
    }

    void writeFile(const std::string& path, const std::vector<u8>& bytes)
    {
        // The result is ignored because the file may not exist yet. Starting from a new file keeps
        // the tail of a longer old one from surviving.
        nand::remove(path);
        ASSERT_EQ(nand::create(path, 0x34, 0), nand::Result_Ok);
        nand::FileInfo file;
        ASSERT_EQ(nand::open(path, file, nand::Access_Write), nand::Result_Ok);
        ASSERT_EQ(nand::write(file, bytes.data(), u32(bytes.size())), s32(bytes.size()));
        ASSERT_EQ(nand::close(file), nand::Result_Ok);
    }

    std::string savePath() const { return home + "/qk_0.sav"; }

    TRCManagerAdapter* savedTrc;
    std::string root;
    std::string home;
    RecordingTRC* trc = nullptr;
    Adapter_Savegame_WII* saves = nullptr;
};

inline u32 savegameTestBig32(const std::vector<u8>& b, u32 at)
{
    // Bytes 00 00 13 88 give 5000. The caller must make sure that at + 3 lies inside the vector.
    return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | u32(b[at + 3]);
}
} // namespace
} // namespace QAN
