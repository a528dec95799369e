/*
 * Follows a save from the registered objects to the file and back. The save manager frames each
 * object's bytes as id, length and payload in registration order; the adapter stores the result
 * behind a header with a tag, a size and a check value, and reverses this on loading. The
 * fixture's start() stands for a fresh boot, and saveNow() and loadNow() run the adapter until it
 * is idle. Tests then damage records, the file or the storage and look at the result code, at what
 * the objects loaded and at what is left on disk.
 */
#include "QK/gameplay/Managers/QK_HighScoreManager.h"
#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "adapters/Adapter_Savegame_WII/SaveImage.h"
#include "app/savegame/SavegameTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "core/strings/StringID.h"
#include "engine/singleton/Singletons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// A savable that writes given bytes and reads what it is asked to, so the
// record framing can be watched from both sides.
class BytesRecord : public ISavable
{
public:
    explicit BytesRecord(std::vector<u8> bytes) : bytes(std::move(bytes)) {}
    int onSaving(ArchiveMemory* archive) override
    {
        archive->serializeBuffer(bytes.data(), u32(bytes.size()));
        return saveResult;
    }
    int onLoading(ArchiveMemory* archive) override
    {
        ++loads;
        // With -1 the object takes what the archive says is left, which shows how far the manager
        // lets it see; a fixed count can ask for less or more than its record.
        const u32 take = readCount < 0 ? archive->getBytesLeft() : u32(readCount);
        // Zero-filled first, so a read that fails leaves zeros of the asked length, as the case
        // with 6 bytes expects.
        loaded.assign(take, 0);
        archive->serializeBuffer(loaded.data(), take);
        return archive->hasError() ? 0 : 1;
    }
    u32 getRequiredSpace() const override { return u32(bytes.size()); }

    std::vector<u8> bytes;
    int saveResult = 1;
    int readCount = -1;  // -1: the whole payload
    int loads = 0;
    std::vector<u8> loaded;
};

std::vector<u8> be32(u32 v) { return {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)}; }

// Builds one framed record. The claimed length may differ from the real one; it is s64 so that
// values near 2^32 stay positive and a negative one can mean the true size.
std::vector<u8> record(u32 id, const std::vector<u8>& payload, s64 claimed = -1)
{
    std::vector<u8> out = be32(id);
    const std::vector<u8> length = be32(claimed < 0 ? u32(payload.size()) : u32(claimed));
    out.insert(out.end(), length.begin(), length.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::vector<u8> join(std::initializer_list<std::vector<u8>> parts)
{
    std::vector<u8> out;
    for (const std::vector<u8>& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The real adapter and save manager as the game starts them: the manager
// prepares the "QKSave" files once the savables registered.
class SaveManagerTest : public SavegameTest
{
protected:
    SaveManagerTest()
    {
        savedAdapter = Singletons::get()->m_Adapter_Savegame;
        QK_SaveManager::create();
    }
    ~SaveManagerTest() override
    {
        QK_SaveManager::destroy();
        Singletons::get()->m_Adapter_Savegame = savedAdapter;
    }

    QK_SaveManager& manager() { return *QK_SaveManager::getptr(); }

    // A new start: a fresh adapter and manager with these savables.
    void start(std::initializer_list<std::pair<u32, ISavable*>> savables)
    {
        // The order matters: the old manager goes before its adapter is deleted, and objects are
        // registered before prepareSave(), which closes the registry. Their order in the list is
        // the order of the records.
        QK_SaveManager::destroy();
        QK_SaveManager::create();
        delete saves;
        saves = new Adapter_Savegame_WII();
        saves->setBannerSource(&savegameTestImages);
        saves->init();
        Singletons::get()->m_Adapter_Savegame = saves;
        for (const auto& [id, object] : savables)
            EXPECT_TRUE(manager().registerSavableObject(id, object));
        manager().prepareSave();
    }

    // The result only tells whether the write was started. A fault during the write comes after
    // it, so tests must look at the file or load again.
    int saveNow()
    {
        const int result = manager().save();
        runUntilIdle(*saves);
        return result;
    }

    // Reads the save as the game does at start-up and hands it out.
    int loadNow()
    {
        const Adapter_Savegame::ErrorCode started = saves->startLoad(0, 0, "QKSave", 0, 0);
        if (started != Adapter_Savegame::Error_Ok)
            return started;
        runUntilIdle(*saves);
        return manager().load();
    }

    std::string mainPath() const { return home + "/QKSave_0.sav"; }
    std::string hostPath(const std::string& name) const { return root + "/nand" + home + "/" + name; }

    // A save file holding `data` under the tag, with a correct check value
    // unless told otherwise; written behind the adapter's back.
    void plant(const std::vector<u8>& data, const char* tag = "QK5", bool flipAfterChecksum = false)
    {
        // 65696 is the 160-byte header plus the largest data size, 65536; longer data must not be
        // passed. The rest stays zero.
        std::vector<u8> image(65696, 0);
        SaveHeader header;
        std::strncpy(header.displayedName, tag, sizeof(header.displayedName) - 1);
        header.dataSize = u32(data.size());
        header.DataCRC = savegameTestCrc(data);
        writeSaveHeader(header, image.data());
        std::memcpy(image.data() + 160, data.data(), data.size());
        // Flipping one bit only after the check value was computed makes the two disagree.
        if (flipAfterChecksum)
            image[160 + data.size() / 2] ^= 0x10;
        writeFile(mainPath(), image);
    }

    // Flips one data byte of a host file directly (damage after the write).
    void damage(const std::string& hostFile)
    {
        std::fstream file(hostFile, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file.good()) << hostFile;
        // Byte 170 is data byte 10, behind the 160-byte header: for a record with a 4-byte
        // payload, its third payload byte (8 + 2). With data too short to reach it, the check
        // value would still be right.
        file.seekg(170);
        char byte = 0;
        file.read(&byte, 1);
        // Needed for more than the offset: a file stream must be repositioned between reading and
        // writing.
        file.seekp(170);
        byte = char(byte ^ 0x5A);
        file.write(&byte, 1);
    }

    Adapter_Savegame* savedAdapter = nullptr;
};

} // namespace

TEST_F(SaveManagerTest, RecordsFollowRegistrationOrderBigEndianWithNothingElse)
{
    // No savable: an empty buffer whose check value is 0.
    start({});
    ArchiveMemory data(false);
    int allSaved = 0;
    ASSERT_TRUE(manager().buildSaveData(data, allSaved));
    EXPECT_EQ(data.getSize(), 0u);
    EXPECT_EQ(QK_SaveManager::computeSaveDataCRC(&data), 0u);
    EXPECT_EQ(QK_SaveManager::computeSaveDataCRC(nullptr), 0u);

    // One object: its id, its length, its bytes.
    BytesRecord one({0x00, 0x00, 0x00, 0x01});
    start({{0x11223344u, &one}});
    ASSERT_TRUE(manager().buildSaveData(data, allSaved));
    const std::vector<u8> expected = {0x11, 0x22, 0x33, 0x44, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(std::vector<u8>(data.getData(), data.getData() + data.getSize()), expected);

    // Through the real adapter: written with its check value under the
    // product tag, read back into a new start.
    BytesRecord two({9, 8, 7});
    // Ids 7 then 3, so sorting by id would be noticed.
    start({{7u, &one}, {3u, &two}});
    ASSERT_EQ(saveNow(), 0);
    const std::vector<u8> image = readFile(mainPath());
    const std::vector<u8> written = join({record(7, one.bytes), record(3, two.bytes)});
    // The size field sits at 132 and the check value at 140, both big-endian. The data is (8 + 4)
    // + (8 + 3) = 23 bytes, and the check value covers just these.
    ASSERT_EQ(savegameTestBig32(image, 132), written.size());
    EXPECT_STREQ(reinterpret_cast<const char*>(image.data()), "QK5");
    EXPECT_EQ(std::vector<u8>(image.begin() + 160, image.begin() + 160 + written.size()), written);
    EXPECT_EQ(savegameTestBig32(image, 140), CRC::compute32(written.data(), int(written.size())));

    BytesRecord oneAgain({}), twoAgain({});
    start({{7u, &oneAgain}, {3u, &twoAgain}});
    EXPECT_EQ(loadNow(), 0);
    EXPECT_EQ(oneAgain.loaded, one.bytes);
    EXPECT_EQ(twoAgain.loaded, two.bytes);

    String8 name;
    const std::pair<int, const char*> names[] = {{-1, "QKSave"}, {0, "QKSave_0"}, {3, "QKSave_3"}};
    for (const auto& [slot, text] : names)
    {
        QK_SaveManager::getSaveFileName(name, slot);
        EXPECT_STREQ(name.cStr(), text) << slot;
    }
    EXPECT_EQ(manager().getMaxSaveSize(0), 65536u);
    EXPECT_EQ(manager().getMaxSaveSize(1), 8388608u);
}

TEST_F(SaveManagerTest, EachObjectReadsExactlyItsOwnRecord)
{
    BytesRecord a({}), c({});
    start({{1u, &a}, {3u, &c}});
    struct Case
    {
        const char* what;
        int readA;  // bytes a asks for (-1: all)
        std::vector<u8> data;
        int result;
        std::vector<u8> loadedA, loadedC;
    };
    const std::vector<u8> pa = {1, 2, 3, 4}, pb = {5, 6}, pc = {7, 8, 9};
    // An unknown id is stepped over by its length, and c is found by a's length, not by what a
    // consumed. A length of 0xFFFFFFF8 plus the 8 header bytes is 2^32, which is 0 in 32 bits, so
    // a sum in u32 would seem to fit. Five bytes cannot hold an 8-byte record header, so the
    // result is 2 although both objects were loaded.
    const Case cases[] = {
        {"unknown record between two known ones", -1, join({record(1, pa), record(2, pb), record(3, pc)}), 0, pa, pc},
        {"a short read", 1, join({record(1, pa), record(3, pc)}), 0, {1}, pc},
        // Reading past its record fails the object, never reaches the next.
        {"a read past the record", 6, join({record(1, pa), record(3, pc)}), 2, {0, 0, 0, 0, 0, 0}, pc},
        {"last length one byte too long", -1, join({record(1, pa), record(3, pc, 4)}), 2, pa, {}},
        {"a length near 2^32", -1, join({record(1, pa), record(3, pc, 0xFFFFFFF8u)}), 2, pa, {}},
        {"a 5-byte tail", -1, join({record(1, pa), record(3, pc), {1, 2, 3, 4, 5}}), 2, pa, pc},
    };
    for (const Case& t : cases)
    {
        // Cleared so that {} in a case means the object was not loaded in this pass.
        a.loaded.clear();
        c.loaded.clear();
        a.readCount = t.readA;
        EXPECT_EQ(manager().loadRecords(t.data.data(), u32(t.data.size())), t.result) << t.what;
        EXPECT_EQ(a.loaded, t.loadedA) << t.what;
        EXPECT_EQ(c.loaded, t.loadedC) << t.what;
    }
}

TEST_F(SaveManagerTest, ARegistryClosedBySaveTakesNoLateOrDoubleEntries)
{
    BytesRecord a(std::vector<u8>(100)), b(std::vector<u8>(20)), late({});
    start({{1u, &a}, {2u, &b}});
    // Each object costs 8 bytes for id and length on top of its own size: 108 + 28 = 136.
    const u32 space = manager().getRequiredSpace();
    EXPECT_EQ(space, 100u + 8u + 20u + 8u);
    // After prepareSave nothing enters; before it, neither a second id for an
    // object nor a second object for an id.
    EXPECT_FALSE(manager().registerSavableObject(9, &late));
    QK_SaveManager::destroy();
    QK_SaveManager::create();
    EXPECT_TRUE(manager().registerSavableObject(1, &a));
    EXPECT_FALSE(manager().registerSavableObject(1, &late));
    EXPECT_FALSE(manager().registerSavableObject(5, &a));
    EXPECT_FALSE(manager().registerSavableObject(6, nullptr));
    EXPECT_EQ(manager().getRequiredSpace(), 108u);
}

TEST_F(SaveManagerTest, BadSavesGiveTheirResultAndKeepWhatTheyDidNotLoad)
{
    BytesRecord a({1, 2, 3}), b({4, 5});
    start({{1u, &a}, {2u, &b}});
    ASSERT_EQ(saveNow(), 0);
    const std::vector<u8> good = readFile(mainPath());

    struct Case
    {
        const char* what;
        std::vector<u8> data;
        const char* tag;
        bool flip;
        int result;
        // 1 shows that records are handed out as they are met: the first object keeps its new data
        // when a later record is bad. 0 means the save was refused before the first record.
        int loadedBefore;  // loads of the first record
    };
    const Case cases[] = {
        {"last length one byte too long", join({record(1, {1}), record(2, {2, 2}, 3)}), "QK5", false, 2, 1},
        {"a length near 2^32", join({record(1, {1}), record(2, {2}, 0xFFFFFFFFu)}), "QK5", false, 2, 1},
        {"a 5-byte tail", join({record(1, {1}), {0, 0, 0, 2, 0}}), "QK5", false, 2, 1},
        {"another product's save", join({record(1, {1}), record(2, {2})}), "QK4", false, 2, 0},
        // The adapter refuses the image itself; there is no earlier copy.
        {"a flipped byte", join({record(1, {1}), record(2, {2})}), "QK5", true, 5, 0},
    };
    for (const Case& c : cases)
    {
        plant(c.data, c.tag, c.flip);
        BytesRecord freshA({}), freshB({});
        start({{1u, &freshA}, {2u, &freshB}});
        trc->raised.clear();
        EXPECT_EQ(loadNow(), c.result) << c.what;
        // Only what came before the fault was loaded.
        EXPECT_EQ(freshA.loads, c.loadedBefore) << c.what;
        EXPECT_EQ(freshB.loads, 0) << c.what;
        if (c.result == 5)
        {
            EXPECT_TRUE(trc->raisedOnly(Sav_ReadFiles)) << c.what;
        }
    }

    // Saves that cannot be whole start no write: the file stays as it was.
    writeFile(mainPath(), good);
    // 71680 bytes exceed the 65536 limit, and the other object reports failure from onSaving().
    // Both must be noticed before the write begins, as the file is compared byte for byte.
    BytesRecord failing({1}), huge(std::vector<u8>(70 * 1024, 0xAB));
    failing.saveResult = 0;
    for (BytesRecord* bad : {&failing, &huge})
    {
        start({{1u, &a}, {2u, bad}});
        EXPECT_EQ(saveNow(), 2);
        EXPECT_EQ(readFile(mainPath()), good);
    }
}

TEST_F(SaveManagerTest, AFailedWriteKeepsThePreviousSaveAndADamagedOneFallsBack)
{
    BytesRecord a({1, 2, 3, 4});
    start({{1u, &a}});
    ASSERT_EQ(saveNow(), 0);
    struct Fault
    {
        const char* what;
        int cutAfter;  // -1: none
        bool commit;
        bool full;
    };
    // The byte counts aim at different parts of the image: 0 before anything, 100 inside the
    // 160-byte header, 170 inside the 12 bytes of data, 40000 far behind them. The last two cases
    // fail at the commit and for lack of space.
    const Fault faults[] = {
        {"fail after 0 bytes", 0, false, false},   {"fail after 100 bytes", 100, false, false},
        {"fail after 170 bytes", 170, false, false}, {"fail after 40000 bytes", 40000, false, false},
        {"cut at commit", -1, true, false},         {"full", -1, false, true},
    };
    for (const Fault& f : faults)
    {
        if (f.cutAfter >= 0)
            nand::failNextWriteAfter(u32(f.cutAfter), nand::Result_MediaError);
        if (f.commit)
            nand::injectFault(nand::Fault_Commit, 1, nand::Result_Fatal);
        if (f.full)
        {
            nand::setQuota(0, nand::UNLIMITED_FILES);
            nand::failNextWriteAfter(0, nand::Result_NoSpace);
        }
        // New bytes only for the attempt that fails: if they reached the save, the reload would
        // give nines instead of 1, 2, 3, 4.
        a.bytes = {9, 9, 9, 9};
        EXPECT_EQ(saveNow(), 0) << f.what;  // started; the write fails later
        // The storage has to work again before the reload, which also brings a new adapter and
        // manager, as after a reboot.
        nand::clearFaults();
        nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
        a.bytes = {1, 2, 3, 4};
        BytesRecord after({});
        start({{1u, &after}});
        EXPECT_EQ(loadNow(), 0) << f.what;
        EXPECT_EQ(after.loaded, std::vector<u8>({1, 2, 3, 4})) << f.what;
        start({{1u, &a}});
    }

    // A main copy damaged after it was written: the one it replaced loads.
    a.bytes = {5, 5, 5, 5};
    // This second good save leaves the 1, 2, 3, 4 save as the .qkprev~ copy, which is what the
    // fallback reads.
    ASSERT_EQ(saveNow(), 0);
    damage(hostPath("QKSave_0.sav"));
    trc->raised.clear();
    BytesRecord back({});
    start({{1u, &back}});
    EXPECT_EQ(loadNow(), 0);
    EXPECT_EQ(back.loaded, std::vector<u8>({1, 2, 3, 4}));
    EXPECT_TRUE(trc->raised.empty());

    // Both damaged: the message, and nothing lands on the refused file until
    // the files are rebuilt.
    damage(hostPath(".qkprev~QKSave_0.sav"));
    const std::vector<u8> refused = readFile(mainPath());
    BytesRecord none({});
    start({{1u, &none}});
    EXPECT_EQ(loadNow(), Adapter_Savegame::Error_IncorrectSavegameFormat);
    EXPECT_EQ(none.loads, 0);
    EXPECT_TRUE(trc->raisedOnly(Sav_ReadFiles));
    EXPECT_EQ(saveNow(), Adapter_Savegame::Error_IncorrectSavegameFormat);
    EXPECT_EQ(readFile(mainPath()), refused);
    ASSERT_EQ(saves->recreate_files(), 1);
    EXPECT_EQ(saveNow(), 0);
    EXPECT_EQ(loadNow(), 0);
    EXPECT_EQ(none.loaded, std::vector<u8>({}));
}

TEST_F(SaveManagerTest, TheGamesRecordsRefuseBadPayloadsAndKeepTheirState)
{
    const u32 scoresId = StringID("QK_HighScoreManager").getId();
    const u32 journeyId = StringID("QK_PlayerJourney").getId();
    // Good records of both, written by the objects themselves.
    QK_HighScoreManager writerScores;
    writerScores.addScore(0x10, SongGameMode_Classic, 0, "ANNA", 700);
    QK_PlayerJourney writerJourney;
    writerJourney.m_sessionsCount = 9;
    writerJourney.disablePopup_Autodance();
    start({{scoresId, &writerScores}, {journeyId, &writerJourney}});
    ArchiveMemory built(false);
    int allSaved = 0;
    ASSERT_TRUE(manager().buildSaveData(built, allSaved));
    ASSERT_EQ(allSaved, 1);
    const std::vector<u8> good(built.getData(), built.getData() + built.getSize());
    // The length field is at 4, the first payload at 8. The second record's header takes another 8
    // bytes, so the journey begins at 8 + length + 8.
    const u32 scoresLength = savegameTestBig32(good, 4);
    const std::vector<u8> scores(good.begin() + 8, good.begin() + 8 + scoresLength);
    const std::vector<u8> journey(good.begin() + 16 + scoresLength, good.end());

    std::vector<u8> countTooLarge = scores;
    // Byte 7 is the low byte of the song count: 50 songs claimed, one present. Below, byte 24
    // starts the first name, and byte 1 of the journey is the low byte of its version.
    countTooLarge[7] = 50;
    std::vector<u8> unterminated = scores;
    std::memcpy(unterminated.data() + 24, "ABCDEFGH", 8);
    std::vector<u8> journeyV1 = journey;
    journeyV1[1] = 1;
    struct Case
    {
        const char* what;
        std::vector<u8> data;
        int result;
        const char* bestName;  // "" when the table stays empty
        u32 sessions;          // 0 when the journey stays as constructed
    };
    // One refused object does not stop the other: a bad high-score record still lets the journey
    // load, and a bad journey leaves the scores loaded, both with result 2. The name without its
    // zero is cut, not refused, so its result is 0.
    const Case cases[] = {
        {"whole", good, 0, "ANNA", 9},
        {"high-score count beyond the bytes left", join({record(scoresId, countTooLarge), record(journeyId, journey)}),
         2, "", 9},
        {"a name without its zero", join({record(scoresId, unterminated), record(journeyId, journey)}), 0, "ABCDEFG",
         9},
        {"journey of version 1", join({record(scoresId, scores), record(journeyId, journeyV1)}), 2, "ANNA", 0},
    };
    for (const Case& c : cases)
    {
        plant(c.data);
        QK_HighScoreManager table;
        QK_PlayerJourney journeyRead;
        start({{scoresId, &table}, {journeyId, &journeyRead}});
        EXPECT_EQ(loadNow(), c.result) << c.what;
        EXPECT_STREQ(table.getHighScores(0x10, SongGameMode_Classic, 0)[0].m_name, c.bestName) << c.what;
        EXPECT_EQ(journeyRead.m_sessionsCount, c.sessions) << c.what;
        // The constructor sets the flag to 1 and the saved journey holds 0, so a 1 here shows that
        // the refused record did not reach it.
        EXPECT_EQ(journeyRead.m_popupEnabled_Autodance, c.sessions == 0 ? 1 : 0) << c.what;
    }
}
