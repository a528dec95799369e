/*
 * Drives the save adapter through start-up, saving, loading, banner building and the save manager,
 * then checks the files it leaves in internal memory. Most tests go through boot(), which starts
 * an adapter on whatever files are there, so a second call in one test acts as a restart. Results
 * are judged by return codes and state, by raw bytes read back, and by the contexts recorded in
 * trc->raised. That list, the quota and armed faults outlive a boot(), so tests reset them between
 * phases. The tests that need the disc's palette mount a disc folder and build their own adapter.
 */
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "TplPack.h"
#include "app/savegame/SavegameTestSupport.h"
#include "adapters/Adapter_Savegame_WII/Adapter_Savegame_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "adapters/Adapter_Savegame_WII/SaveImage.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "core/file/WII/hwFile.h"
#include "core/strings/String8.h"
#include "engine/singleton/Singletons.h"
#include "platform/dvd/dvd.h"
#include "platform/nand/nand.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

using namespace QAN;

namespace
{

TEST_F(SavegameTest, FirstRunCreatesTheThreeFilesAndTheSecondFindsThem)
{
    Adapter_Savegame_WII& first = boot();
    EXPECT_TRUE(trc->raised.empty());
    EXPECT_EQ(first.canUseSaveSystem(), 1);
    EXPECT_EQ(trc->lockDepth, 0);

    const std::vector<u8> image = readFile(savePath());
    // 65696 is the 160-byte header plus the 65536 data bytes of MAX_DATA. The file has this full
    // length even while it holds no save.
    ASSERT_EQ(image.size(), 65696u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data()), "empty");
    // The header's numbers are big-endian words: the empty flag at 128, the data size at 132 and
    // the data checksum at 140.
    EXPECT_EQ(savegameTestBig32(image, 128), 1u);  // empty
    EXPECT_EQ(savegameTestBig32(image, 132), 0u);
    EXPECT_EQ(savegameTestBig32(image, 136), 0u);
    EXPECT_EQ(savegameTestBig32(image, 140), 0u);
    EXPECT_EQ(readFile(home + "/dummy_ec.cfg"), std::vector<u8>(82, 0));
    const std::vector<u8> banner = readFile(home + "/banner.bin");
    ASSERT_EQ(banner.size(), 29344u);
    // The picture follows the banner's 160-byte header and takes 0x6000 bytes, so the icon starts
    // at 160 + 0x6000 = 0x60A0. The fills 0x11 and 0x22 come from savegameTestImages and tell the
    // two apart.
    EXPECT_EQ(banner[160], 0x11);
    EXPECT_EQ(banner[0x60A0], 0x22);
    // One icon at speed 2, the next two bits clear.
    EXPECT_EQ((u32(banner[8]) << 8) | banner[9], 0x0002u);
    std::vector<std::string> tmp;
    ASSERT_EQ(nand::listDir("/tmp", tmp), nand::Result_Ok);
    EXPECT_TRUE(tmp.empty());
    String8 name;
    String8 unused;
    int empty = 0;
    // Slot 0 takes its name from the header on file, which is why it reads "empty" here and not
    // the "qk" passed to prepareInit.
    first.getEnumeratedContent(0, 0, name, unused, empty);
    EXPECT_STREQ(name.cStr(), "empty");
    EXPECT_EQ(empty, 1);

    // boot() deletes the adapter it made before, so the reference first must not be used from here
    // on. The files stay, and no box may be raised on finding them.
    Adapter_Savegame_WII& second = boot();
    EXPECT_TRUE(trc->raised.empty());
    EXPECT_EQ(second.canUseSaveSystem(), 1);
    EXPECT_EQ(second.getHeaders().size(), 1u);
}

TEST_F(SavegameTest, TooLittleRoomForTheEightBlocksShowsTheSpaceBox)
{
    // 2 + 1 + 5 blocks are needed; one short of them leaves saving off.
    u32 freeBlocks = 0;
    u32 freeInodes = 0;
    ASSERT_EQ(nand::getFreeSpace(freeBlocks, freeInodes), nand::Result_Ok);
    nand::setQuota(u64(nand::FS_BLOCK_SIZE) * 7, nand::UNLIMITED_FILES);
    Adapter_Savegame_WII& a = boot();
    EXPECT_EQ(a.canUseSaveSystem(), 0);
    EXPECT_TRUE(trc->raisedOnly(Sav_NoEnoughSpace));
    // readFile() gives an empty vector for a file it can't open, so size 0 here stands for a save
    // file that is absent or has no bytes.
    EXPECT_EQ(readFile(savePath()).size(), 0u);
    EXPECT_EQ(trc->lockDepth, 0);

    // One more block is enough, and the same adapter recovers through recreate_files() without
    // another start-up.
    nand::setQuota(u64(nand::FS_BLOCK_SIZE) * 8, nand::UNLIMITED_FILES);
    trc->raised.clear();
    EXPECT_EQ(a.recreate_files(), 1);
    EXPECT_EQ(a.canUseSaveSystem(), 1);
    EXPECT_TRUE(trc->raised.empty());
}

TEST_F(SavegameTest, InconsistentFilesAtStartUpShowTheReadFilesBoxUntilRebuilt)
{
    struct Case
    {
        const char* what;
        std::string path;
        std::vector<u8> bytes;  // empty: remove the file
    };
    const std::string h = hwFile::getNANDHomeDir().cStr();
    // Each case breaks one thing: a save one byte short of 65696, a banner longer by one icon's
    // 4608 bytes, ec.cfg beside the placeholder that boot() made, or neither of the two.
    const Case cases[] = {
        {"short save file", h + "/qk_0.sav", std::vector<u8>(65695, 0)},
        {"long banner", h + "/banner.bin", std::vector<u8>(29344 + 4608, 0)},
        {"both shop files", h + "/ec.cfg", std::vector<u8>(50, 0)},
        {"neither shop file", h + "/dummy_ec.cfg", {}},
    };
    for (const Case& c : cases)
    {
        // This start must find sound files. The first pass creates them, and later passes rely on
        // the rebuild at the end of the pass before.
        boot();
        ASSERT_EQ(saves->canUseSaveSystem(), 1) << c.what;
        if (c.bytes.empty())
        {
            ASSERT_EQ(nand::remove(c.path), nand::Result_Ok);
        }
        else
            writeFile(c.path, c.bytes);
        trc->raised.clear();
        Adapter_Savegame_WII& a = boot();
        EXPECT_TRUE(trc->raisedOnly(Sav_ReadFiles)) << c.what;
        EXPECT_EQ(a.canUseSaveSystem(), 0) << c.what;
        EXPECT_TRUE(a.isInternallyDisabled()) << c.what;
        // A disabled adapter refuses the save at the call itself, so the null data pointer and
        // zero size do not matter here.
        EXPECT_EQ(a.startSave(0, 0, "qk", "x", nullptr, 0, 0), Adapter_Savegame::Error_Internal) << c.what;

        // The box's left button rebuilds the files; only ec.cfg is the shop's own.
        if (c.path == h + "/ec.cfg")
        {
            // The test takes ec.cfg away itself before the rebuild. Otherwise it could end up
            // beside the new dummy_ec.cfg, which is the very state this case reports as
            // inconsistent.
            ASSERT_EQ(nand::remove(c.path), nand::Result_Ok);
        }
        trc->raised.clear();
        EXPECT_EQ(a.recreate_files(), 1) << c.what;
        EXPECT_FALSE(a.isInternallyDisabled());
        EXPECT_EQ(readFile(h + "/qk_0.sav").size(), 65696u);
        EXPECT_EQ(readFile(h + "/banner.bin").size(), 29344u);
        EXPECT_EQ(readFile(h + "/dummy_ec.cfg").size(), 82u);
        EXPECT_TRUE(trc->raised.empty()) << c.what;
    }
}

TEST_F(SavegameTest, ASaveWritesOnTheEleventhUpdateUnderTheLockAndLoadsBackExactly)
{
    Adapter_Savegame_WII& a = boot();
    const std::vector<u8> data = savegameTestPayload(5000, 3);
    // The checksum is handed over through m_dataCRC before startSave(), and it comes back below as
    // the header word at 140.
    a.m_dataCRC = savegameTestCrc(data);
    ASSERT_EQ(a.startSave(0, 0, "qk", "Dancer", data.data(), u32(data.size()), 0), Adapter_Savegame::Error_Ok);
    // A load is refused as soon as a save has been accepted, even though nothing has been written
    // yet.
    EXPECT_EQ(a.startLoad(0, 0, "qk", 0, 0), Adapter_Savegame::Error_AlreadySaving);
    for (int frame = 1; frame <= 10; ++frame)
    {
        a.update();
        ASSERT_EQ(a.getMainState(), Adapter_Savegame::Save_CreatingContent) << frame;
        EXPECT_EQ(trc->lockDepth, 0);
    }
    // The eleventh update is the first to take the lock and enter the writing state. During the
    // ten before it the depth stays 0, so reset and power are not held off while the adapter
    // waits.
    a.update();
    EXPECT_EQ(a.getMainState(), Adapter_Savegame::Save_WritingFile);
    EXPECT_EQ(trc->lockDepth, 1);
    // Taken over no earlier than ten frames later.
    for (int frame = 1; frame <= 10; ++frame)
    {
        a.update();
        ASSERT_EQ(a.getMainState(), Adapter_Savegame::Save_WritingFile) << frame;
    }
    runUntilIdle(a);
    EXPECT_EQ(trc->lockDepth, 0);
    EXPECT_TRUE(trc->raised.empty());

    const std::vector<u8> image = readFile(savePath());
    ASSERT_EQ(image.size(), 65696u);
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data()), "Dancer");
    EXPECT_EQ(savegameTestBig32(image, 128), 0u);
    // The header records the payload's 5000 bytes, not the 65536 reserved for it. A load relies on
    // this size to return exactly what was saved.
    EXPECT_EQ(savegameTestBig32(image, 132), 5000u);
    EXPECT_EQ(savegameTestBig32(image, 140), savegameTestCrc(data));
    EXPECT_EQ(std::memcmp(image.data() + 160, data.data(), data.size()), 0);

    EXPECT_EQ(load(a), data);
    EXPECT_EQ(a.getLastLoadedDataIsEmpty(0), 0);
    // A later start-up sees the same save.
    Adapter_Savegame_WII& again = boot();
    EXPECT_EQ(again.getLastLoadedDataIsEmpty(0), 0);
    EXPECT_EQ(load(again), data);

    // An empty save: the header says so and the load holds nothing.
    save(again, {});
    EXPECT_EQ(load(again), std::vector<u8>());
    EXPECT_EQ(again.getLastLoadedDataIsEmpty(0), 1);
    EXPECT_TRUE(trc->raised.empty());
}

TEST_F(SavegameTest, AFailedWriteLeavesTheOldSaveLoadableAndTellsThePlayer)
{
    struct Case
    {
        const char* what;
        int cutAfter;  // -1: no cut
        nand::Result cutResult;
        bool commitFault;
        bool full;
        ErrorContext raised;
    };
    // The cuts count bytes of the write, and the image is 65696 bytes long whatever the payload.
    // That is why 32000 and 65000 still fall inside it although the new save holds just 4000
    // bytes. A cut at 160 ends exactly after the header, and the short count pairs a cut with
    // Result_Ok, so the missing bytes are the sole sign of failure.
    const Case cases[] = {
        {"nothing written", 0, nand::Result_MediaError, false, false, Sav_ErrorDuringSave},
        {"inside the header", 100, nand::Result_Unknown, false, false, Sav_ErrorDuringSave},
        {"header only", 160, nand::Result_Corrupt, false, false, Sav_ErrorDuringSave},
        {"half the data", 32000, nand::Result_MediaError, false, false, Sav_ErrorDuringSave},
        {"short count", 65000, nand::Result_Ok, false, false, Sav_ErrorDuringSave},
        {"at the rename", -1, nand::Result_Ok, true, false, Sav_ErrorDuringSave},
        {"full", 0, nand::Result_NoSpace, false, true, Sav_NoEnoughSpace},
    };
    const std::vector<u8> good = savegameTestPayload(3000, 9);
    for (const Case& c : cases)
    {
        Adapter_Savegame_WII& a = boot();
        // The good save must be finished before a fault is armed or the quota lowered, or the
        // fault would strike this write and leave no old save to fall back on.
        save(a, good);
        ASSERT_TRUE(trc->raised.empty()) << c.what;
        // A cut of 0 is a real case that fails before the first byte, so -1 marks "no cut". The
        // full case arms a cut at 0 with Result_NoSpace as well as lowering the quota.
        if (c.cutAfter >= 0)
            nand::failNextWriteAfter(u32(c.cutAfter), c.cutResult);
        if (c.commitFault)
            nand::injectFault(nand::Fault_Commit, 1, nand::Result_Fatal);
        if (c.full)
        {
            u32 freeBlocks = 0;
            u32 freeInodes = 0;
            ASSERT_EQ(nand::getFreeSpace(freeBlocks, freeInodes), nand::Result_Ok);
            // Exactly what is stored now: no room for the new copy.
            nand::setQuota(u64(8) * nand::FS_BLOCK_SIZE, nand::UNLIMITED_FILES);
        }
        save(a, savegameTestPayload(4000, 1));
        EXPECT_TRUE(trc->raisedOnly(c.raised)) << c.what << " raised " << trc->raised.size();
        EXPECT_EQ(trc->lockDepth, 0) << c.what;
        // Faults and quota are lifted before the load and the next save, so that those run on
        // healthy memory and a fault that was not used up can't reach them.
        nand::clearFaults();
        nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
        trc->raised.clear();

        // The old save is whole, now and after a restart that sweeps leftovers.
        EXPECT_EQ(load(a), good) << c.what;
        Adapter_Savegame_WII& after = boot();
        EXPECT_EQ(load(after), good) << c.what;
        EXPECT_TRUE(trc->raised.empty()) << c.what;
        // And the next save goes through.
        const std::vector<u8> next = savegameTestPayload(10, 4);
        save(after, next);
        EXPECT_EQ(load(after), next) << c.what;
        EXPECT_TRUE(trc->raised.empty()) << c.what;
    }
}

TEST_F(SavegameTest, ADamagedSaveIsReportedAsDamaged)
{
    const std::vector<u8> data = savegameTestPayload(2000, 5);
    // Builds a whole save file in memory: the header in its first 160 bytes, the payload after it
    // and zeros up to 65696. The last lines of the test load this image unchanged, which shows
    // that the rejections come from the damage and not from the way it is built.
    auto image = [&] {
        std::vector<u8> bytes(65696, 0);
        SaveHeader header;
        std::strcpy(header.displayedName, "Dancer");
        header.dataSize = u32(data.size());
        header.DataCRC = savegameTestCrc(data);
        writeSaveHeader(header, bytes.data());
        std::memcpy(bytes.data() + 160, data.data(), data.size());
        return bytes;
    };
    struct Case
    {
        const char* what;
        std::vector<u8> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", image()});
    // 1000 bytes keep the header intact but leave 840 of the 2000 payload bytes it promises.
    cases.back().bytes.resize(1000);
    cases.push_back({"bad checksum", image()});
    // One bit flips in the last payload byte, at 160 + 1999 = 2159, so a checksum that stopped
    // short of the end would miss it.
    cases.back().bytes[160 + 1999] ^= 0x40;
    cases.push_back({"huge data size", image()});
    // The size 2000 is 0x000007D0, and a top byte of 0x7F makes it 0x7F0007D0, more than two
    // thousand million bytes.
    cases.back().bytes[132] = 0x7F;
    cases.push_back({"data size past the data area", image()});
    // The four bytes spell 0x00010001, or 65537, which is one more than the data area holds. It
    // probes the exact limit, where the case before is far beyond it.
    cases.back().bytes[132] = 0x00;
    cases.back().bytes[133] = 0x01;
    cases.back().bytes[134] = 0x00;
    cases.back().bytes[135] = 0x01;
    cases.push_back({"name without terminator", image()});
    // The name field is the first 128 bytes. Filling it to the brim leaves no zero byte inside the
    // field.
    std::memset(cases.back().bytes.data(), 'A', 128);

    for (const Case& c : cases)
    {
        // Start-up with a whole save, then the file is damaged behind its back.
        writeFile(savePath(), image());
        Adapter_Savegame_WII& a = boot();
        writeFile(savePath(), c.bytes);
        trc->raised.clear();
        // startLoad() still answers Error_Ok, since the damage comes to light during the updates
        // and is reported through the box and m_lastLoadSaveError.
        EXPECT_EQ(a.startLoad(0, 0, "qk", 0, 0), Adapter_Savegame::Error_Ok) << c.what;
        runUntilIdle(a);
        EXPECT_TRUE(trc->raisedOnly(Sav_ReadFiles)) << c.what;
        // After a failed load the buffer must be empty, so that the caller can't take part of a
        // damaged save for real data.
        EXPECT_TRUE(a.m_currentSavegame.empty()) << c.what;
        EXPECT_EQ(a.m_lastLoadSaveError, Adapter_Savegame::Error_IncorrectSavegameFormat) << c.what;
    }
    // The same image undamaged loads.
    boot();
    writeFile(savePath(), image());
    EXPECT_EQ(load(*saves), data);
}

TEST_F(SavegameTest, TheShopPlaceholderMovesAsideAndBack)
{
    Adapter_Savegame_WII& a = boot();
    a.onBeforeOnlineStoreInit();
    // Size 0 means that the file has left the home folder, and the 82 bytes under /tmp show that
    // it was moved rather than dropped.
    EXPECT_EQ(readFile(home + "/dummy_ec.cfg").size(), 0u);
    EXPECT_EQ(readFile("/tmp/dummy_ec.cfg").size(), 82u);
    a.onAfterOnlineStoreInit();
    EXPECT_EQ(readFile(home + "/dummy_ec.cfg").size(), 82u);

    // Once the shop library wrote its own file the placeholder stays aside.
    a.onBeforeOnlineStoreInit();
    writeFile(home + "/ec.cfg", std::vector<u8>(50, 1));
    a.onAfterOnlineStoreInit();
    EXPECT_EQ(readFile(home + "/dummy_ec.cfg").size(), 0u);
    EXPECT_EQ(readFile("/tmp/dummy_ec.cfg").size(), 82u);
}

TEST_F(SavegameTest, OtherTitlesAreLookedUpOncePerCode)
{
    Adapter_Savegame_WII& a = boot();
    // Each character becomes its two-digit hexadecimal code: W, X, Y, Z are 57, 58, 59, 5a. A
    // shorter code is padded with zeros on the left, as "WX" shows below.
    EXPECT_EQ(Adapter_Savegame_WII::getOtherTitleSaveGamePath(
                  Adapter_Savegame_WII::nintendoHumanReadableGamecodeToHexaGameCode("WXYZ")),
              "/title/00010000/5758595a");
    EXPECT_EQ(Adapter_Savegame_WII::nintendoHumanReadableGamecodeToHexaGameCode("WX"), "00005758");
    EXPECT_EQ(a.checkOtherTitleSavePresence("WXYZ"), 0);
    // The folder appears after the first lookup, yet the answer stays 0 because a code's result is
    // kept, misses included.
    ASSERT_EQ(nand::createDir("/title/00010000/5758595a", 0x3C, 0), nand::Result_Ok);
    EXPECT_EQ(a.checkOtherTitleSavePresence("WXYZ"), 0);  // cached
    ASSERT_EQ(nand::createDir("/title/00010000/5758595b", 0x3C, 0), nand::Result_Ok);
    // "[" follows "Z" in ASCII (5b after 5a), so this code names the second folder and has no kept
    // answer yet.
    EXPECT_EQ(a.checkOtherTitleSavePresence("WXY["), 1);
    // Hexadecimal-only codes are never looked up.
    ASSERT_EQ(nand::createDir("/title/00010000/41424344", 0x3C, 0), nand::Result_Ok);
    // A, B, C and D are hexadecimal digits themselves, so the answer is 0 even though the matching
    // folder 41424344 exists.
    EXPECT_EQ(a.checkOtherTitleSavePresence("ABCD"), 0);
    EXPECT_EQ(a.checkOtherTitleSavePresence(""), 0);

    String8 name;
    String8 unused;
    int empty = 0;
    // A clip slot never saved: empty, under the save's name.
    EXPECT_EQ(a.getEnumeratedContent(0, 1, name, unused, empty), 1);
    EXPECT_STREQ(name.cStr(), "qk");
    EXPECT_EQ(empty, 1);
}

} // namespace

namespace
{

// The disc's banner palette, written by the palette packer: a picture and
// `icons` icons (RGB5A3) of the given sides.
std::vector<u8> savegameTestPalette(u32 pictureWidth, u32 icons)
{
    // Texture 0 is the picture and the icons follow from index 1, so index `icons` is the last
    // icon.
    std::vector<QANTools::TplTexture> textures(1 + icons);
    for (u32 i = 0; i < textures.size(); ++i)
    {
        QANTools::TexCookPicture& p = textures[i].picture;
        p.width = i == 0 ? pictureWidth : 48;
        p.height = i == 0 ? 64 : 48;
        p.rgba.resize(size_t(p.width) * p.height * 4);
        // The step differs per texture, 3 for the picture, 4 for the first icon and 5 for the
        // second, so a mix-up between them shows in the bytes.
        for (size_t b = 0; b < p.rgba.size(); ++b)
            p.rgba[b] = u8(b * (i + 3));
        textures[i].format = QANTools::TplFormat::RGB5A3;
    }
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::writeTpl(textures, bytes, error)) << error;
    return bytes;
}

// A disc at `disc` holding only `palette` as its banner palette, mounted.
void savegameTestMountDisc(const std::string& disc, const std::vector<u8>& palette)
{
    std::filesystem::remove_all(disc);
    std::filesystem::create_directories(disc + "/nand");
    // With an empty palette no nand.tpl is created at all. The stream is a temporary that closes
    // at the end of its statement, so the file is complete before the disc is mounted.
    if (!palette.empty())
        std::ofstream(disc + "/nand/nand.tpl", std::ios::binary)
            .write(reinterpret_cast<const char*>(palette.data()), long(palette.size()));
    ASSERT_TRUE(dvd::init(disc.c_str()));
}

} // namespace

TEST_F(SavegameTest, TheBannerComesFromTheDiscsPalette)
{
    const std::string disc = root + "/disc";
    struct Case
    {
        const char* what;
        u32 pictureWidth;
        u32 icons;
        bool usable;
    };
    const Case cases[] = {
        {"picture and one icon", 192, 1, true},
        {"picture and two icons", 192, 2, true},
        {"no icon", 192, 0, false},
        {"picture of another size", 128, 1, false},
        {"no palette", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        const std::vector<u8> palette = c.pictureWidth != 0 ? savegameTestPalette(c.pictureWidth, c.icons)
                                                            : std::vector<u8>();
        savegameTestMountDisc(disc, palette);
        Adapter_Savegame_WII::BannerImages images;
        EXPECT_EQ(Adapter_Savegame_WII::readBannerPalette(images), c.usable) << c.what;
        if (c.usable)
        {
            SystemAdapter_TPL::Texture texture;
            // The expected bytes are taken straight from the palette in memory, so the comparison
            // covers the way through the disc as well.
            ASSERT_TRUE(SystemAdapter_TPL::getTexture(reinterpret_cast<const TPLPalette*>(palette.data()),
                                                      u32(palette.size()), 0, texture));
            EXPECT_EQ(images.picture, std::vector<u8>(texture.data, texture.data + texture.dataBytes)) << c.what;
            ASSERT_EQ(images.icons.size(), c.icons) << c.what;
            ASSERT_TRUE(SystemAdapter_TPL::getTexture(reinterpret_cast<const TPLPalette*>(palette.data()),
                                                      u32(palette.size()), c.icons, texture));
            EXPECT_EQ(images.icons.back(), std::vector<u8>(texture.data, texture.data + texture.dataBytes));
        }
        dvd::shutdown();
    }

    // First start with the default source: the banner file holds the
    // palette's picture and icon.
    const std::vector<u8> palette = savegameTestPalette(192, 1);
    savegameTestMountDisc(disc, palette);
    // boot() is not used because it would set savegameTestImages as the banner source. The disc
    // has to stay mounted until prepareInit() has read the palette.
    saves = new Adapter_Savegame_WII();
    saves->init();
    u32 maxData = MAX_DATA;
    saves->prepareInit(&maxData, 1, 0, "qk", "QK");
    dvd::shutdown();
    EXPECT_EQ(saves->canUseSaveSystem(), 1);
    const std::vector<u8> banner = readFile(home + "/banner.bin");
    ASSERT_EQ(banner.size(), 29344u);
    SystemAdapter_TPL::Texture picture, icon;
    ASSERT_TRUE(SystemAdapter_TPL::getTexture(reinterpret_cast<const TPLPalette*>(palette.data()), u32(palette.size()),
                                              0, picture));
    ASSERT_TRUE(SystemAdapter_TPL::getTexture(reinterpret_cast<const TPLPalette*>(palette.data()), u32(palette.size()),
                                              1, icon));
    // A 192 by 64 picture at two bytes a pixel is 0x6000 bytes and a 48 by 48 icon is 0x1200, so
    // 160 + 0x6000 + 0x1200 gives the 29344 checked above.
    EXPECT_EQ(std::memcmp(&banner[160], picture.data, 0x6000), 0);
    EXPECT_EQ(std::memcmp(&banner[0x60A0], icon.data, 0x1200), 0);
}

namespace
{

// A savable object that carries no data and just reports a chosen size, enough to test
// registration and the space sum.
class SaveTestRecord : public ISavable
{
public:
    explicit SaveTestRecord(u32 space) : m_space(space) {}
    int onSaving(ArchiveMemory*) override { return 1; }
    int onLoading(ArchiveMemory*) override { return 1; }
    u32 getRequiredSpace() const override { return m_space; }

private:
    u32 m_space;
};

} // namespace

TEST_F(SavegameTest, TheGamesSaveManagerPreparesTheSaveFilesOnce)
{
    savegameTestMountDisc(root + "/disc", savegameTestPalette(192, 1));
    saves = new Adapter_Savegame_WII();
    saves->init();
    // The manager reaches the adapter through Singletons, so the test's own is put in its place.
    // The old pointer goes back at the end, before the fixture deletes this adapter.
    Adapter_Savegame* const savedAdapter = Singletons::get()->m_Adapter_Savegame;
    Singletons::get()->m_Adapter_Savegame = saves;
    QK_SaveManager::create();
    QK_SaveManager& manager = *QK_SaveManager::getptr();

    SaveTestRecord a(100), b(20), late(5);
    struct Case
    {
        u32 id;
        ISavable* object;
        bool taken;
    };
    // Refused are an id already in use, an object already registered under another id, and a null
    // object.
    const Case cases[] = {{1, &a, true}, {2, &b, true}, {1, &late, false}, {3, &a, false}, {4, nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(manager.registerSavableObject(c.id, c.object), c.taken) << c.id;
    // Each accepted record costs its own size plus 8 bytes, so 108 + 28 = 136. The refused ones
    // add nothing.
    EXPECT_EQ(manager.getRequiredSpace(), 100u + 8u + 20u + 8u);
    ASSERT_NE(manager.findRegisteredSavableObjectById(2), nullptr);
    EXPECT_EQ(manager.findRegisteredSavableObjectById(2)->m_instance, &b);
    EXPECT_EQ(manager.findRegisteredSavableObjectById(3), nullptr);
    String8 name;
    // An index of -1 gives the bare name, while 2 appends "_2".
    QK_SaveManager::getSaveFileName(name, -1);
    EXPECT_STREQ(name.cStr(), "QKSave");
    QK_SaveManager::getSaveFileName(name, 2);
    EXPECT_STREQ(name.cStr(), "QKSave_2");
    EXPECT_EQ(manager.getMaxSaveSize(0), 0x10000u);
    EXPECT_EQ(manager.getMaxSaveSize(1), 0x800000u);

    manager.prepareSave();
    EXPECT_TRUE(manager.isSaveAdapterInitPrepared());
    // Id 9 is free and late was not registered, so the refusal comes from prepareSave() having
    // closed the list.
    EXPECT_FALSE(manager.registerSavableObject(9, &late));
    // The first start made the console's files for one 64 KiB save.
    EXPECT_EQ(saves->canUseSaveSystem(), 1);
    EXPECT_EQ(readFile(home + "/QKSave_0.sav").size(), 65696u);
    EXPECT_EQ(readFile(home + "/banner.bin").size(), 29344u);
    EXPECT_TRUE(trc->raised.empty());

    // The manager holds pointers to the records on this stack frame, so it is destroyed before
    // they go out of scope.
    QK_SaveManager::destroy();
    EXPECT_EQ(QK_SaveManager::getptr(), nullptr);
    Singletons::get()->m_Adapter_Savegame = savedAdapter;
    dvd::shutdown();
}
