/*
 * Runs the storage layer against real directories and compares results, error codes and the files
 * left on disk. Most tests install contents, call start(), begin a transfer and pump updates until
 * it ends, then read the last result. The library's test controls slow a copy down, pull the card,
 * shrink the free room or make a delete fail at a chosen point. Since file checks read the host
 * tree directly, they also work while the card counts as absent.
 */
#include "app/online/DLCStorageFixture.h"

#include <filesystem>

using namespace QAN;
using namespace QANTest;

namespace
{

struct EventLog
{
    std::vector<s32> events;
};

void* recordEvent(void* param, s32 inserted)
{
    // Here 0 stands for a removal and 1 for an insertion.
    static_cast<EventLog*>(param)->events.push_back(inserted);
    return nullptr;
}

class DLCStorageTest : public DLCStorageFixture
{
};

TEST_F(DLCStorageTest, CardStagesFollowEventsAndTheWatcher)
{
    m_tree.makeDir("save/sd");
    ASSERT_EQ(cnt::init(m_tree.path("save").c_str()), cnt::Result_Ok);
    ASSERT_TRUE(DLC_ExtInit());
    // A card in at start-up is one event: inserted at once, enumerated only
    // once the settling time has passed on the console clock (one second by
    // default, which the program test sees as frame 60; an hour here, so a
    // slow host cannot pass it).
    DLC_SetWatcherDelay(os::secondsToTicks(3600));
    EXPECT_TRUE(DLC_SDIsInsertedNow());
    EXPECT_FALSE(DLC_SDIsInserted());
    EXPECT_FALSE(DLC_SDIsPresent());
    DLC_Update();
    EXPECT_FALSE(DLC_SDIsInserted());
    // Until the card has been enumerated, even a content query is answered with an error about the
    // title.
    EXPECT_EQ(DLC_ExtValidContent(1), DLC_ERR_NOTITLE);
    DLC_SetWatcherDelay(0);
    waitReady();
    EXPECT_TRUE(DLC_SDIsInserted());

    EventLog log;
    DLC_SetCallback(recordEvent, &log);
    cnt::sd::setCard(cnt::sd::Card_Absent);
    // A removal shows at once, without an update, while an insertion still has to go through the
    // watcher.
    EXPECT_FALSE(DLC_SDIsInsertedNow());
    EXPECT_FALSE(DLC_SDIsPresent());
    EXPECT_EQ(DLC_SDValid(), DLC_ERR_NOCARD);
    cnt::sd::setCard(cnt::sd::Card_WriteProtected);
    waitReady();
    EXPECT_TRUE(DLC_SDIsWriteProtected());
    // The callback was registered after the first insertion, so only the removal and the second
    // insertion are logged.
    EXPECT_EQ(log.events, (std::vector<s32>{0, 1}));
}

TEST_F(DLCStorageTest, AnEmptyCardIsValidAndListsNothing)
{
    installNand(0, 100);
    installNand(1, 40000);
    start(true);
    EXPECT_EQ(DLC_SDValid(), 0);
    // A content without a card copy takes zero blocks; this is not an error.
    EXPECT_EQ(DLC_GetSDFSBlocks(0), 0);
    EXPECT_EQ(DLC_ExtGetCount(false), 0);
    u32 ids[4] = {};
    // The second file adds 2 bytes to the 40,000. With blocks of 16,384 bytes that is 2.4 blocks,
    // rounded up to 3.
    EXPECT_EQ(DLC_ExtGetIDs(ids, 4), 0u);
    // Internal-memory sizes come from the content records, in FS blocks.
    EXPECT_EQ(DLC_GetFSBlocks(1), 3); // 40,002 bytes
}

TEST_F(DLCStorageTest, ListingSkipsTheBaseContentAndStopsAtMax)
{
    for (u32 i : {0u, 2u, 5u, 9u, 511u})
        installCard(i, 1000);
    start(true);
    // The count includes content 0 but the id list leaves it out, hence 5 here and 4 below. Do not
    // size one from the other.
    EXPECT_EQ(DLC_ExtGetCount(false), 5);
    u32 ids[8] = {};
    ASSERT_EQ(DLC_ExtGetIDs(ids, 8), 4u);
    EXPECT_EQ(std::vector<u32>(ids, ids + 4), (std::vector<u32>{2, 5, 9, 511}));
    // A short buffer gets the lowest ids, and the return value is the number written, not the
    // number available.
    ASSERT_EQ(DLC_ExtGetIDs(ids, 2), 2u);
    EXPECT_EQ(std::vector<u32>(ids, ids + 2), (std::vector<u32>{2, 5}));
    EXPECT_TRUE(DLC_ExtExistContent(9));
    EXPECT_FALSE(DLC_ExtExistContent(3));
}

TEST_F(DLCStorageTest, IndexesAndContextsJudgeACardCopy)
{
    installNand(0, 100);
    installNand(511, 3000);
    installCard(0, 100);
    installCard(2, 1000);
    start(true);
    // Indexes end at 511, so 512 is refused as unknown before any question of a backup arises.
    EXPECT_EQ(DLC_ExtValidContent(512), DLC_ERR_UNKNOWN);
    EXPECT_EQ(DLC_ExtValidContent(2), 0);
    // No backup of content 3: a missing song for the archives, nothing to
    // worry about for a download to the card.
    DLC_SetContext(DLC_CTX_SD_ARCHIVES);
    EXPECT_EQ(DLC_ExtValidContent(3), DLC_ERR_NOBACKUP);
    DLC_SetContext(DLC_CTX_DOWNLOAD_2SD);
    EXPECT_EQ(DLC_ExtValidContent(3), 0);
    // The context is a global setting that changes later answers, so it is put back before the
    // transfer checks.
    DLC_SetContext(DLC_CTX_NONE);
    // The last content goes to the card like any other.
    EXPECT_EQ(DLC_ExtIsExternalizable(511), 0);
    EXPECT_EQ(DLC_ExtIsExternalizable(512), DLC_ERR_UNKNOWN);
    ASSERT_EQ(DLC_ExtExternalize(511, 0), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_EQ(cardBytes(511), nandBytes(511));
    u32 ids[4] = {};
    // Contents 2 and 511; content 0 is on the card too but is not listed.
    ASSERT_EQ(DLC_ExtGetIDs(ids, 4), 2u);
    EXPECT_EQ(ids[1], 511u);
}

TEST_F(DLCStorageTest, ResultsConvertToStorageCodes)
{
    start(false);
    struct Case
    {
        s32 result;
        s32 code;
    };
    // A result that is not negative converts to 0, and negative ones without a code of their own,
    // such as -4000, fall back to 1.
    const Case cases[] = {
        {5, 0},       {-3001, 4},  {-3002, 2},  {-3005, 22}, {-3008, 11}, {-3013, 8}, {-3015, 8},
        {-3064, 6},   {-3065, 12}, {-3066, 10}, {-3067, 7},  {-3068, 5},  {-3000, 1}, {-4000, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DLC_ConvertErrorCode(c.result, 1), c.code) << c.result;
    DLC_SetContext(DLC_CTX_DOWNLOAD_2SD);
    // The same result gave 2 in the table above; in the download context it is no error.
    EXPECT_EQ(DLC_ConvertErrorCode(-3002, 1), 0);
    DLC_SetContext(DLC_CTX_NONE);
    EXPECT_EQ(hooks().remotesOff, 0);
    // This conversion has side effects: it also switches off the remotes and the reset and power
    // buttons. The counts before and after show that none of the earlier results did so.
    EXPECT_EQ(DLC_ConvertErrorCode(-3012, 1), DLC_ERR_NAND_CORRUPTED);
    EXPECT_EQ(hooks().remotesOff, 1);
    EXPECT_EQ(hooks().resetOff, 1);
}

TEST_F(DLCStorageTest, ABackupIsAVerifiedCopyVisibleThreeStepsAfterItsEnd)
{
    installNand(0, 100);
    installNand(3, 300000);
    start(true);
    // A negative progress means that no transfer is running.
    EXPECT_FLOAT_EQ(DLC_ExtTransferProgess(), -1.0f);
    // Slows the copy so that the busy checks below run while it is still going.
    cnt::sd::setChunkDelay(5);
    ASSERT_EQ(DLC_ExtExternalize(3, 0), 0);
    EXPECT_EQ(hooks().homeOff, 1);
    EXPECT_EQ(hooks().resetOff, 1);
    EXPECT_GE(DLC_ExtTransferProgess(), 0.0f);
    EXPECT_EQ(DLC_ExtExternalize(0, 0), DLC_ERR_BUSY);
    EXPECT_EQ(DLC_ExtRestore(3, DLC_cpyNand), DLC_ERR_BUSY);
    // pump() returns without a further update once this state appears, so the loop below can
    // follow the remaining states one update at a time.
    ASSERT_TRUE(pump([] { return DLC_GetTransferState() == TRANSFER_FINALIZING; }));
    // The buttons are released when the copy ends, although the transfer still counts as running
    // for three more updates.
    EXPECT_EQ(hooks().homeOn, 1);
    EXPECT_EQ(hooks().resetOn, 1);
    for (eTransferState next : {TRANSFER_FINALIZING_0, TRANSFER_FINALIZE, TRANSFER_NONE})
    {
        EXPECT_TRUE(DLC_ExtIsTransfer());
        DLC_Update();
        EXPECT_EQ(DLC_GetTransferState(), next);
    }
    EXPECT_FALSE(DLC_ExtIsTransfer());
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_EQ(cardBytes(3), nandBytes(3));
    EXPECT_TRUE(onNand(3)); // a copy keeps the source
    EXPECT_EQ(DLC_GetSDFSBlocks(3), DLC_GetFSBlocks(3));
}

TEST_F(DLCStorageTest, MovesBothWaysKeepTheSongWhole)
{
    installNand(0, 100);
    installNand(4, 200000);
    // Read now, because the move deletes the internal copy.
    const std::vector<u8> song = nandBytes(4);
    start(true);
    // Mode 1 removes the source after copying, where mode 0 keeps it.
    ASSERT_EQ(DLC_ExtExternalize(4, 1), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_FALSE(onNand(4));
    EXPECT_EQ(cardBytes(4), song);
    ASSERT_EQ(DLC_ExtRestore(4, DLC_movNand), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_FALSE(onCard(4));
    EXPECT_EQ(nandBytes(4), song);
    // Every lock of the home button was matched by a release; the card-removal test checks the
    // same after failures.
    EXPECT_EQ(hooks().homeOff, hooks().homeOn);
}

// The card comes out part-way through each kind of transfer: the transfer
// reports the missing card, and the song stays whole where it was.
TEST_F(DLCStorageTest, CardRemovalMidTransferFailsAndLosesNoSong)
{
    struct Case
    {
        const char* name;
        bool fromCard;
        s32 mode; // backup mode, or restore type
    };
    const Case cases[] = {
        {"backup", false, 0},
        {"move to card", false, 1},
        {"restore", true, DLC_cpyNand},
        {"move from card", true, DLC_movNand},
        {"restore into cache", true, DLC_cpyNandCache},
    };
    installNand(0, 100);
    installNand(6, 500000);
    installCard(7, 500000);
    const std::vector<u8> nandSong = nandBytes(6);
    const std::vector<u8> cardSong = cardBytes(7);
    start(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Armed again for each case. At 200,000 of 500,000 bytes the card goes while the song is
        // only partly copied.
        cnt::sd::removeCardDuringTransfer(200000);
        const s32 started = c.fromCard ? DLC_ExtRestore(7, static_cast<DLC_RestoreType>(c.mode))
                                       : DLC_ExtExternalize(6, c.mode);
        ASSERT_EQ(started, 0);
        waitTransfer();
        EXPECT_EQ(DLC_ExtGetLastTransferResult(), DLC_ERR_NOCARD);
        EXPECT_FALSE(DLC_SDIsInsertedNow());
        // Both songs are checked in every case, so damage to the one not being transferred would
        // show as well.
        EXPECT_EQ(nandBytes(6), nandSong);
        EXPECT_FALSE(onNand(7));
        EXPECT_FALSE(onCard(6));
        EXPECT_EQ(cardBytes(7), cardSong);
        EXPECT_EQ(hooks().homeOff, hooks().homeOn);
        // The next case needs a card that has been read again, and so does the listing below.
        cnt::sd::setCard(cnt::sd::Card_Inserted);
        waitReady();
        u32 ids[4] = {};
        ASSERT_EQ(DLC_ExtGetIDs(ids, 4), 1u); // no half copy is listed
        EXPECT_EQ(ids[0], 7u);
    }
}

TEST_F(DLCStorageTest, AMoveBackWhoseCardCopyStaysKeepsTheInternalCopy)
{
    installNand(0, 100);
    installCard(8, 70000);
    const std::vector<u8> song = cardBytes(8);
    start(true);
    // The copy to internal memory succeeds and only the removal of the card copy fails. The error
    // therefore does not mean that the song is missing: it is now in both places.
    cnt::sd::failNextBackupDelete(cnt::sd::Sd_CardGone);
    ASSERT_EQ(DLC_ExtRestore(8, DLC_movNand), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), DLC_ERR_NOCARD);
    EXPECT_EQ(nandBytes(8), song);
    EXPECT_EQ(cardBytes(8), song);
}

TEST_F(DLCStorageTest, AMoveToTheCardWhoseInternalCopyStaysReportsTheFailedBackup)
{
    installNand(0, 100);
    installNand(5, 70000);
    start(true);
    // Fails the one delete that would complete the move, after the card copy has been written.
    cnt::sd::failNandDeletes(1);
    ASSERT_EQ(DLC_ExtExternalize(5, 1), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), DLC_ERR_BACKUP_FAILED);
    EXPECT_TRUE(onNand(5));
    EXPECT_TRUE(onCard(5));
}

TEST_F(DLCStorageTest, CancelStopsTheCopyAndReportsNothing)
{
    installNand(0, 100);
    installNand(2, 2000000);
    start(true);
    cnt::sd::setChunkDelay(20);
    // Started as a move, so a cancel handled wrongly could also cost the internal copy.
    ASSERT_EQ(DLC_ExtExternalize(2, 1), 0);
    EXPECT_TRUE(DLC_ExtCancelTransfer(true));
    // Lifts the delay so that the transfer winds down quickly.
    cnt::sd::setChunkDelay(0);
    waitTransfer();
    // A cancelled transfer ends with 0, the same as a success, so the result alone cannot tell
    // them apart; the files checked below can.
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_TRUE(onNand(2));
    EXPECT_FALSE(onCard(2));
    // With no transfer left to stop, the call returns false.
    EXPECT_FALSE(DLC_ExtCancelTransfer(true));
}

TEST_F(DLCStorageTest, RoomAndCardStateRefuseTransfers)
{
    installNand(0, 100);
    installNand(1, 100000); // 7 blocks
    installCard(2, 100000);
    start(true);
    // Content 1 holds 100,002 bytes, just over six blocks of 16,384, so it needs 7 and the card
    // offers 5. The error argument carries the 7 blocks needed, not the shortfall of 2.
    cnt::sd::setCardCapacity(5);
    EXPECT_EQ(DLC_ExtExternalize(1, 0), DLC_ERR_SD_FULL);
    EXPECT_EQ(DLC_GetLastErrorArg(), 7);
    EXPECT_EQ(DLC_GetLastContentID(), 1);
    // The quota is given as blocks and then inodes. First the blocks are too few, then the inodes,
    // so each error has a single cause.
    cnt::sd::setNandQuota(4, 100);
    EXPECT_EQ(DLC_ExtRestore(2, DLC_cpyNand), DLC_ERR_NAND_BLOCKS);
    EXPECT_EQ(DLC_GetLastErrorArg(), 7);
    cnt::sd::setNandQuota(1000, 3);
    EXPECT_EQ(DLC_ExtRestore(2, DLC_cpyNand), DLC_ERR_NAND_INODES);
    // Lifts the limits, so that write protection is the only reason left to refuse.
    cnt::sd::clearFaults();
    cnt::sd::setCard(cnt::sd::Card_WriteProtected);
    waitReady();
    EXPECT_EQ(DLC_ExtExternalize(1, 0), DLC_ERR_WRITEPROTECTED);
    // A move back has to delete the card copy, which a protected card does not allow.
    EXPECT_EQ(DLC_ExtRestore(2, DLC_movNand), DLC_ERR_WRITEPROTECTED);
    cnt::sd::setCard(cnt::sd::Card_Absent);
    EXPECT_EQ(DLC_ExtRestore(2, DLC_cpyNand), DLC_ERR_NOCARD);
    EXPECT_EQ(DLC_ExtExternalize(1, 0), DLC_ERR_NOCARD);
    EXPECT_FALSE(DLC_ExtIsTransfer());
    // Refusals come before the console buttons are locked, so there is nothing to release.
    EXPECT_EQ(hooks().homeOff, 0);
}

TEST_F(DLCStorageTest, TheCacheHoldsOneKindAndErasingTheBaseDeletesTheTitle)
{
    installNand(0, 100);
    installNand(1, 1000);
    installCard(3, 50000);
    start(true);
    ASSERT_EQ(DLC_ExtRestore(3, DLC_cpyNandCache), 0);
    waitTransfer();
    EXPECT_TRUE(onNand(3));
    EXPECT_TRUE(DLC_IsContentIDInCache(3));
    u32 count = 0;
    // Called without a buffer, it gives the count; the second call fills the array.
    ASSERT_EQ(cnt::sd::getContentInfos(SHOP_TITLE, nullptr, count), 0);
    std::vector<cnt::sd::ContentInfo> infos(count);
    ASSERT_EQ(cnt::sd::getContentInfos(SHOP_TITLE, infos.data(), count), 0);
    ASSERT_EQ(count, 3u);
    // The internal contents are 0, 1 and 3, so the third record is the one restored into the
    // cache.
    EXPECT_EQ(infos[2].flags, 1u); // present, not installed for good
    // Pushing a content for a download empties the restored one first.
    EXPECT_EQ(DLC_ExtPrepareContents(SHOP_TITLE, 1), 0);
    EXPECT_FALSE(onNand(3));
    EXPECT_FALSE(DLC_IsContentIDInCache(3));
    EXPECT_TRUE(DLC_IsContentIDInCache(1));
    // Content 1 is already in the cache, and the call answers 1 instead of 0.
    EXPECT_EQ(DLC_ExtPrepareContents(SHOP_TITLE, 1), 1);
    DLC_ExtCleanCache();
    EXPECT_TRUE(onNand(1)); // a pushed content is given back, not deleted
    EXPECT_TRUE(onCard(3));

    // Returns false even though the content is gone afterwards, so do not read false as a failure
    // here.
    EXPECT_FALSE(DLC_NANDErase(1));
    EXPECT_FALSE(onNand(1));
    EXPECT_TRUE(m_tree.exists(NAND_CONTENTS + contentName(0)));
    // Erasing content 0 removes the whole title directory, but not the card copies, as the erase
    // of content 3 below shows.
    EXPECT_FALSE(DLC_NANDErase(0));
    EXPECT_FALSE(m_tree.exists("save/nand/title/00010005/48454c4f"));
    EXPECT_EQ(DLC_ExtSDErase(3), 0);
    EXPECT_FALSE(onCard(3));
    EXPECT_EQ(DLC_ExtSDErase(3), DLC_ERR_NOBACKUP);
}

// A card copy that does not match its manifest is corrupted: refused when
// its sizes differ, failed when its bytes do, and never installed.
TEST_F(DLCStorageTest, CardCopiesThatFailTheirManifestAreNeverInstalled)
{
    installNand(0, 100);
    for (u32 i = 2; i <= 6; ++i)
        installCard(i, 50000);
    std::vector<u8> bytes = cardBytes(2);
    // Flips one bit and keeps the size, so the check before a transfer passes and the damage is
    // found only while copying.
    bytes[40000] ^= 0x40;
    m_tree.write(SD_CONTENTS + contentName(2) + "/song.bin", bytes); // same size
    bytes.push_back(0);
    m_tree.write(SD_CONTENTS + contentName(3) + "/song.bin", bytes); // longer
    std::filesystem::remove(m_tree.path(SD_CONTENTS + contentName(4) + ".manifest"));
    // The only path in this manifest climbs out of the content folder, and the copy must be
    // refused for it.
    const std::string parent = "1 " + std::string(64, 'a') + " ../../../nand/x\n";
    m_tree.write(SD_CONTENTS + contentName(5) + ".manifest", std::vector<u8>(parent.begin(), parent.end()));
    start(true);
    for (u32 i : {3u, 4u, 5u})
    {
        EXPECT_EQ(DLC_ExtValidContent(i), DLC_ERR_CONTENT_CORRUPTED) << i;
        EXPECT_EQ(DLC_ExtRestore(i, DLC_cpyNand), DLC_ERR_CONTENT_CORRUPTED) << i;
    }
    EXPECT_EQ(DLC_ExtValidContent(2), 0);
    // A move is the harder case, as it would delete the card copy on success; after the failure
    // that copy must still be there.
    ASSERT_EQ(DLC_ExtRestore(2, DLC_movNand), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), DLC_ERR_CONTENT_CORRUPTED);
    EXPECT_FALSE(onNand(2));
    EXPECT_TRUE(onCard(2));
    // A failed transfer restarts the library, which reads the card again;
    // the sound copy beside them then comes back whole.
    waitReady();
    ASSERT_EQ(DLC_ExtRestore(6, DLC_cpyNand), 0);
    waitTransfer();
    EXPECT_EQ(DLC_ExtGetLastTransferResult(), 0);
    EXPECT_EQ(nandBytes(6), cardBytes(6));
    // The manifest is installed along with the content, beside its folder as on the card.
    EXPECT_TRUE(m_tree.exists(NAND_CONTENTS + contentName(6) + ".manifest"));
}

} // namespace
