/*
 * Runs the clip slot manager over a real save adapter: a clip is saved, enumerated by a second
 * manager and loaded back byte for byte, slot heads with impossible sizes are turned down at load,
 * and requests made at a wrong moment get their error code. The fixture swaps its own adapter and
 * persistent folder into process-wide state and puts the earlier ones back at the end. Requests
 * only start work, so settle() has to drive the adapter and the manager together before an outcome
 * can be read.
 */
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "app/savegame/SavegameTestSupport.h"
#include "core/file/PersistentFileMemory.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// A file that cannot be opened gives an empty vector, as the stream iterator then starts at its
// end. Two unreadable files would compare equal, so the size check on the source clip is what
// gives the later comparison its worth.
std::vector<u8> ugcReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<u8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Clip slots over the real save adapter, with the persistent files (the
// clips to save, the thumbnails and videos handed out) in a folder of the test.
class UGCSaveManagerTest : public SavegameTest
{
protected:
    UGCSaveManagerTest()
    {
        // Both old values are taken before anything is replaced, because the destructor needs them
        // to undo the swap.
        savedAdapter = Singletons::get()->m_Adapter_Savegame;
        savedRoot = PersistentFileMemory::getStorageRoot();
        persistent = root + "/persistent";
        std::filesystem::create_directories(persistent + "/in");
        PersistentFileMemory::setStorageRoot(String8(persistent.c_str()));
        saves = new Adapter_Savegame_WII();
        saves->setBannerSource(&savegameTestImages);
        saves->init();
        u32 maxData = MAX_DATA;
        saves->prepareInit(&maxData, 1, 0, "QKSave", "QK5");
        Singletons::get()->m_Adapter_Savegame = saves;
    }
    // This body runs before the base fixture's destructor, so the singleton no longer points at
    // the test's adapter when the base part is torn down.
    ~UGCSaveManagerTest() override
    {
        Singletons::get()->m_Adapter_Savegame = savedAdapter;
        PersistentFileMemory::setStorageRoot(savedRoot);
    }

    // The adapter moves first, so the manager can notice a finished operation in the same round.
    // Rounds 0 to 20 run without a pause; from 21 on each sleeps 1 ms, so a stuck request fails
    // after roughly five seconds instead of hanging. The final assertion only leaves this helper,
    // and the calling test goes on.
    void settle(QK_UGC_SaveManager& clips)
    {
        for (int i = 0; i < 5000 && clips.isBusy(); ++i)
        {
            saves->update();
            clips.update();
            if (i > 20)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(clips.isBusy());
    }

    // The host file behind a persistent path.
    std::string host(const Path& path) const { return persistent + "/" + path.toString8().cStr(); }

    // A slot written straight through the adapter with the given head.
    void plantSlot(u32 adapterSlot, const QK_UGC_SaveManager::Metadata& head, u32 videoBytes)
    {
        // The head is written over the start of the filler, and its sizes need not agree with
        // videoBytes; that is how a damaged slot is made. The buffer stays alive through
        // runUntilIdle(), so it outlasts the write.
        std::vector<u8> data(QK_UGC_SaveManager::HEAD_BYTES + videoBytes, 0x33);
        head.encode(data.data());
        ASSERT_EQ(saves->startSave(0, adapterSlot, "QKSave", "planted", data.data(), u32(data.size()), 0),
                  Adapter_Savegame::Error_Ok);
        runUntilIdle(*saves);
    }

    Adapter_Savegame* savedAdapter = nullptr;
    String8 savedRoot;
    std::string persistent;
};

} // namespace

TEST_F(UGCSaveManagerTest, AClipSavedEnumeratedAndLoadedComesBackWhole)
{
    // Needs ffmpeg with libvpx on the machine: it encodes one second of a 64x48 test pattern at 10
    // frames per second.
    const std::string clip = persistent + "/in/clip.webm";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 -c:v libvpx -b:v 100k " +
                                clip;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The temporary stream closes at the end of the statement, so the single byte is on disk
    // before the save reads it.
    std::ofstream(persistent + "/in/thumb.jpg", std::ios::binary) << "J";
    const std::vector<u8> video = ugcReadHost(clip);
    ASSERT_GT(video.size(), 100u);

    QK_UGC_SaveManager clips(2);
    clips.init();
    ASSERT_EQ(clips.startEnumeration(0), Adapter_Savegame::Error_Ok);
    settle(clips);
    ASSERT_TRUE(clips.haveEnumerated());
    ASSERT_EQ(clips.startSave(0, "QKSave", "My dance", Path("in/clip.webm"), Path("in/thumb.jpg"),
                              0xABCD000000000042ull, 77),
              Adapter_Savegame::Error_Ok);
    settle(clips);
    EXPECT_EQ(clips.getResult(), Adapter_Savegame::Error_Ok);

    // The next start: a new manager finds the clip in its slot.
    QK_UGC_SaveManager again(2);
    again.init();
    ASSERT_EQ(again.startEnumeration(0), Adapter_Savegame::Error_Ok);
    settle(again);
    String8 name;
    Path thumbnail;
    u64 id = 0;
    u32 song = 0;
    bool empty = false;
    // Two answers pass for the unsaved slot: a refusal, or a success that marks it empty. Only an
    // unsaved slot shown as filled fails.
    EXPECT_FALSE(again.getContentInfo(1, name, thumbnail, id, song, empty) && !empty);  // slot 1 was never saved
    ASSERT_TRUE(again.getContentInfo(0, name, thumbnail, id, song, empty));
    EXPECT_STREQ(name.cStr(), "My dance");
    // Only the low 32 bits of the id come back: 0xABCD000000000042 was saved and 0x42 is read.
    EXPECT_EQ(id, 0x42u);
    EXPECT_EQ(song, 77u);
    EXPECT_FALSE(empty);
    EXPECT_EQ(std::string(thumbnail.toString8().cStr()).substr(std::string(thumbnail.toString8().cStr()).size() - 9),
              "slot0.jpg");
    EXPECT_EQ(ugcReadHost(host(thumbnail)), std::vector<u8>({'J'}));
    // Starts at 9, which is no slot of a two-slot manager, so the 0 below must have been written
    // by the lookup.
    u32 slot = 9;
    EXPECT_TRUE(again.getContentIndex(0x0000000100000042ull, slot));  // the high word does not count
    EXPECT_EQ(slot, 0u);

    ASSERT_EQ(again.startLoad(0), Adapter_Savegame::Error_Ok);
    // The busy code also covers a load in progress. The refused call leaves the first load intact,
    // which still delivers the whole clip.
    EXPECT_EQ(again.startLoad(0), Adapter_Savegame::Error_AlreadySaving);
    settle(again);
    EXPECT_EQ(ugcReadHost(host(again.getLastLoadedContentPath())), video);
    EXPECT_EQ(again.startLoad(1), Adapter_Savegame::Error_SavegameNotFound);
}

TEST_F(UGCSaveManagerTest, SlotsWithImpossibleSizesAreDamaged)
{
    struct Case
    {
        const char* what;
        u32 thumbnailSize;
        u32 videoSize;
        Adapter_Savegame::ErrorCode load;
    };
    // Each row plants the same ten video bytes, so only the sizes claimed in the head differ. 9u
    // << 20 claims 9,437,184 bytes.
    const Case cases[] = {
        {"whole", 1, 10, Adapter_Savegame::Error_Ok},
        {"thumbnail of 2 bytes", 2, 10, Adapter_Savegame::Error_IncorrectSavegameFormat},
        {"video of 9 MiB", 1, 9u << 20, Adapter_Savegame::Error_IncorrectSavegameFormat},
    };
    for (const Case& c : cases)
    {
        QK_UGC_SaveManager::Metadata head;
        head.contentId = 5;
        head.songId = 6;
        head.thumbnailSize = c.thumbnailSize;
        head.videoSize = c.videoSize;
        // Slot 1 of the adapter is slot 0 of the manager, so the load below asks for 0.
        plantSlot(1, head, 10);
        QK_UGC_SaveManager clips(1);
        clips.init();
        ASSERT_EQ(clips.startEnumeration(0), Adapter_Savegame::Error_Ok);
        settle(clips);
        EXPECT_EQ(clips.startLoad(0), c.load) << c.what;
        // The good row has a load under way, which must end before the next row writes over the
        // same slot.
        settle(clips);
    }
}

TEST_F(UGCSaveManagerTest, RequestsAreRefusedInTheirOrder)
{
    // The game's table: no slot at all.
    QK_UGC_SaveManager none;
    none.init();
    EXPECT_EQ(none.startLoad(0), Adapter_Savegame::Error_LoadSave_NoDevice);
    settle(none);
    ASSERT_EQ(none.startEnumeration(0), Adapter_Savegame::Error_Ok);
    // Being busy is checked before the slot number: slot 0 does not exist here, yet the answer is
    // the busy code.
    EXPECT_EQ(none.startLoad(0), Adapter_Savegame::Error_AlreadySaving);
    none.update();
    EXPECT_TRUE(none.haveEnumerated());
    EXPECT_FALSE(none.isBusy());
    EXPECT_EQ(none.startSave(0, "QKSave", "x", Path("in/none.webm"), Path(), 1, 1), Adapter_Savegame::Error_Internal);
    settle(none);
    // The console cannot delete a slot.
    QK_UGC_SaveManager one(1);
    one.init();
    ASSERT_EQ(one.startEnumeration(0), Adapter_Savegame::Error_Ok);
    settle(one);
    EXPECT_EQ(one.startDelete(0), Adapter_Savegame::Error_NoImplemented);
    settle(one);
    // A clip whose files are missing saves an empty slot without thumbnail.
    ASSERT_EQ(one.startSave(0, "QKSave", "nothing", Path("in/none.webm"), Path("in/none.jpg"), 3, 4),
              Adapter_Savegame::Error_Ok);
    settle(one);
    String8 name;
    Path thumbnail;
    u64 id = 0;
    u32 song = 0;
    bool empty = true;
    EXPECT_TRUE(one.getContentInfo(0, name, thumbnail, id, song, empty));
    // A slot without a thumbnail still answers true, so a caller has to test the path before using
    // it.
    EXPECT_TRUE(thumbnail.isEmpty());
}
