/*
 * Checks the manager that moves songs between the console's NAND and an SD card, by running it
 * frame by frame over a storage tree on disk. A test installs songs on either side, builds the
 * manager through make, starts an operation and lets run call Update until the manager is at rest.
 * It then compares the result with the files left on both sides. Content 0 takes part in the
 * title's TMD check, so tests that expect an operation to get past that check install it first.
 * Card faults come from the switches in cnt::sd, which act beneath the manager.
 */
#include "app/online/DLCStorageFixture.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Action.h"
#include "online/shop/QK_SDManager.h"

using namespace QAN;
using namespace QANTest;

namespace
{

class SDManagerTest : public DLCStorageFixture
{
protected:
    // The manager goes first, while the fixture's storage still stands, and the base teardown
    // follows. Tests that start afresh in mid-run have to keep the same order.
    void TearDown() override
    {
        QK_SDManager::destroy();
        DLCStorageFixture::TearDown();
    }

    // Builds the manager over what the test has installed so far. The folder save/sd has to exist
    // before cnt::init for the card to count as inserted. With waitForCard false the watcher keeps
    // its delay, so the card is inserted but not yet ready when the manager is returned.
    QK_SDManager& make(bool card, bool waitForCard = true)
    {
        if (card)
            m_tree.makeDir("save/sd");
        EXPECT_EQ(cnt::init(m_tree.path("save").c_str()), cnt::Result_Ok);
        QK_SDManager::create();
        if (waitForCard)
        {
            DLC_SetWatcherDelay(0);
            // Without a card there is nothing that could become ready, so the wait is left out.
            if (card)
                waitReady();
        }
        return *QK_SDManager::getptr();
    }

    // Frames until the manager rests ready again.
    static QK_SDManager::Result run(QK_SDManager& manager)
    {
        // A manager that never comes to rest ends the loop after 20 seconds instead of hanging the
        // test run. The caller then gets whatever result stands at that moment.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // At least one Update runs before the state is looked at. Both conditions are needed: the
        // state must be back at Ready_Do and IsReady must agree.
        do
        {
            manager.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (!(manager.getState() == QK_SDManager::State_Ready_Do && manager.IsReady()) &&
                 std::chrono::steady_clock::now() < limit);
        return manager.getResult();
    }

    // Puts a catalogue file inside a song's content folder. The callers install the song first. On
    // the card the content is sealed again after the write, because the seal has to cover the new
    // file; NAND contents take the file as it is.
    void writeCatalog(const std::string& where, u32 index, const std::string& text)
    {
        m_tree.write(where + contentName(index) + "/catalog.cat", std::vector<u8>(text.begin(), text.end()));
        if (where == SD_CONTENTS)
            seal(where, index);
    }
};

TEST_F(SDManagerTest, ACardNotReadyYetHoldsTheMachine)
{
    installNand(0, 100);
    installNand(1, 1000);
    QK_SDManager& manager = make(true, false);
    EXPECT_TRUE(manager.IsSDInserted());
    EXPECT_FALSE(manager.IsSDReady());
    EXPECT_FALSE(manager.IsReady());
    manager.MoveToSD(1);
    // Several frames pass with no progress: the machine waits in its first state, with neither
    // success nor failure reported, until the card is ready.
    for (int frame = 0; frame < 5; ++frame)
        manager.Update();
    EXPECT_EQ(manager.getState(), QK_SDManager::State_CheckTMD_Entry);
    EXPECT_EQ(manager.getResult(), QK_SDManager::Result_None);
}

TEST_F(SDManagerTest, MovingToAMissingCardFailsAfterTheTMDCheck)
{
    installNand(0, 100);
    installNand(1, 1000);
    QK_SDManager& manager = make(false);
    manager.MoveToSD(1);
    // One state per Update. The TMD check passes because content 0 is on NAND, the backup step
    // then finds no card, and the error state leads back to rest. The Failed result outlives that
    // return to Ready_Do, so it can still be read there.
    const QK_SDManager::State expected[] = {QK_SDManager::State_BackupToSD_Entry, QK_SDManager::State_Error,
                                            QK_SDManager::State_Ready_Do};
    for (const QK_SDManager::State state : expected)
    {
        manager.Update();
        EXPECT_EQ(manager.getState(), state);
    }
    EXPECT_EQ(manager.getResult(), QK_SDManager::Result_Failed);
    EXPECT_TRUE(onNand(1));
}

TEST_F(SDManagerTest, WithoutATMDAnywhereEveryOperationFails)
{
    installCard(2, 1000);
    QK_SDManager& manager = make(true);
    EXPECT_FALSE(manager.IsTMDonNand());
    // The three operations run on the same manager, which shows that a failure leaves it able to
    // take the next request. The song on the card must still be there after all of them.
    for (int op = 0; op < 3; ++op)
    {
        SCOPED_TRACE(op);
        if (op == 0)
            manager.MoveToSD(2);
        else if (op == 1)
            manager.MoveFromSD(2);
        else
            manager.UpdateCatalog();
        EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
    }
    EXPECT_TRUE(onCard(2));
    EXPECT_FALSE(onNand(2));
}

TEST_F(SDManagerTest, TheCardsTMDIsRestoredOnceAfterEachInsertion)
{
    installNand(0, 100);
    installNand(1, 20000);
    installCard(0, 100);
    QK_SDManager& manager = make(true);
    EXPECT_TRUE(manager.IsTMDonNand());
    manager.MoveToSD(1);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    // Reading IsTMDfromSD also clears it, so the second call in a row gives false. The move back
    // that follows does not raise it again, as the card has not been out since.
    EXPECT_TRUE(manager.IsTMDfromSD());
    EXPECT_FALSE(manager.IsTMDfromSD());
    manager.MoveFromSD(1);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    EXPECT_FALSE(manager.IsTMDfromSD());
    EXPECT_FALSE(manager.HasChangedSinceLastQuery()); // the card was in before the manager
    // Out and in again with no Update between: the manager still reports a change, and the next
    // move restores the TMD from the card once more.
    cnt::sd::setCard(cnt::sd::Card_Absent);
    cnt::sd::setCard(cnt::sd::Card_Inserted);
    EXPECT_TRUE(manager.HasChangedSinceLastQuery());
    waitReady();
    manager.MoveToSD(1);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    EXPECT_TRUE(manager.IsTMDfromSD());
}

TEST_F(SDManagerTest, MovesKeepTheSongAndAFailedOneSaysSo)
{
    installNand(0, 100);
    installNand(3, 400000);
    const std::vector<u8> song = nandBytes(3);
    QK_SDManager& manager = make(true);
    EXPECT_TRUE(manager.IsDLConNAND(3));
    manager.MoveToSD(3);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    EXPECT_FALSE(manager.IsDLConNAND(3));
    EXPECT_TRUE(manager.IsDLConSD(3));
    EXPECT_EQ(cardBytes(3), song);
    EXPECT_FALSE(onNand(3));

    // The card goes away after 100000 bytes of a 400000-byte song, in the middle of the copy. The
    // source on the card must stay whole and no partial song may be left on NAND, so that the same
    // move can be tried again later.
    cnt::sd::removeCardDuringTransfer(100000);
    manager.MoveFromSD(3);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
    EXPECT_EQ(cardBytes(3), song);
    EXPECT_FALSE(onNand(3));

    cnt::sd::setCard(cnt::sd::Card_Inserted);
    waitReady();
    manager.MoveFromSD(3);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    EXPECT_EQ(nandBytes(3), song);
    EXPECT_FALSE(onCard(3));
    EXPECT_TRUE(manager.IsDLConNAND(3));
    EXPECT_FALSE(manager.IsDLConSD(3));
}

TEST_F(SDManagerTest, BlocksAreShownInUserBlocks)
{
    struct Case
    {
        s32 fs, up, down;
    };
    // Eight FS blocks make one user block. Sizes round up and free room rounds down: 9 blocks show
    // as 2 when needed but as 1 when free. A song whose shown size fits the shown free room
    // therefore really fits.
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{7, 1, 0}, Case{8, 1, 1}, Case{9, 2, 1},
                         Case{15, 2, 1}, Case{16, 2, 2}})
    {
        EXPECT_EQ(QK_SDManager::toUserBlocksUp(c.fs), c.up) << c.fs;
        EXPECT_EQ(QK_SDManager::toUserBlocksDown(c.fs), c.down) << c.fs;
    }
    installNand(0, 100);
    installNand(4, 9 * 16384 - 2); // with the cover's two bytes: 9 FS blocks
    installCard(5, 16384 - 2);
    QK_SDManager& manager = make(true);
    // The content comes to 9 * 16384 bytes, exactly 9 FS blocks; one byte more would take a tenth.
    // Rounded up, 9 blocks are 2 user blocks.
    EXPECT_EQ(manager.GetDLCFSBlocks(4), 9);
    EXPECT_EQ(manager.GetDLCBlocks(4), 2);
    // What the card holds (the song and its manifest), then 15 blocks more.
    const s32 used = 131072 - manager.GetFreeFSBlocksSD();
    EXPECT_EQ(used, 2);
    // With 2 blocks in use the capacity becomes 17, which leaves 15 free. Rounded down, 15 / 8 is
    // 1 user block.
    cnt::sd::setCardCapacity(static_cast<u32>(used) + 15);
    EXPECT_EQ(manager.GetFreeFSBlocksSD(), 15);
    EXPECT_EQ(manager.GetFreeBlocksSD(), 1);
    EXPECT_GT(manager.GetDLCInodes(5), 0);
    EXPECT_EQ(manager.GetDLCInodes(0), 0);
}

TEST_F(SDManagerTest, TheCatalogueComesFromTheNewestSongReachable)
{
    installNand(0, 100);
    installNand(1, 1000);
    writeCatalog(NAND_CONTENTS, 1, "1\nFirst\tBand\t1\n");
    installCard(0, 100);
    installCard(3, 1000);
    writeCatalog(SD_CONTENTS, 3, "3\nFirst\tBand\t1\nSecond\tBand\t2\nThird\tBand\t3\n");
    QK_SDManager& manager = make(true);
    QK_CachedCatalog& catalog = *QK_SDManager::getCachedCatalog();
    // Song 3 on the card is newer than song 1 on NAND, so its catalogue of three entries is the
    // one read, although it is not on NAND.
    manager.UpdateCatalog();
    EXPECT_EQ(run(manager), QK_SDManager::Result_Success);
    EXPECT_EQ(catalog.getVersion(), 3);
    ASSERT_EQ(catalog.getSize(), 3u);
    EXPECT_STREQ(catalog.getProduct(2)->m_title, "Third");
    EXPECT_FALSE(onNand(3)); // the cache was emptied after the read
    EXPECT_FALSE(DLC_IsContentIDInCache(3));
    std::vector<QK_CachedCatalogEntry> products;
    manager.GetQKProductListOnSD(&products);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(products[0].m_pid, 3u);
    // The same vector is passed again and holds one entry afterwards, so the call replaces the
    // earlier list and does not add to it. Content 0 is on both sides but is listed as a product
    // on neither.
    manager.GetQKProductListOnNAND(&products);
    ASSERT_EQ(products.size(), 1u);
    EXPECT_STREQ(products[0].m_title, "First");

    // Nothing newer: the update ends at once and reports no failure.
    manager.UpdateCatalog();
    manager.Update();
    manager.Update();
    EXPECT_EQ(manager.getState(), QK_SDManager::State_Ready_Do);
    // At rest the result can still read Working. A caller has to look at the state to know that
    // the update is over, not at the result alone.
    EXPECT_EQ(manager.getResult(), QK_SDManager::Result_Working);
    EXPECT_EQ(catalog.getVersion(), 3);
}

TEST_F(SDManagerTest, ACatalogueUpdateWithNoSongsFails)
{
    installNand(0, 100);
    // Content 0 alone passes the TMD check but carries no catalogue, so the version stays at -1,
    // the value of a catalogue that was never read.
    QK_SDManager& manager = make(false);
    manager.UpdateCatalog();
    EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
    EXPECT_EQ(QK_SDManager::getCachedCatalog()->getVersion(), -1);
}

TEST_F(SDManagerTest, DeletionsReportWhatHappened)
{
    installNand(0, 100);
    installNand(1, 1000);
    installCard(2, 1000);
    QK_SDManager& manager = make(true);
    manager.DeleteFromSD(2);
    // A deletion that succeeds has its result at once, with no frame run. The failing ones below
    // are run until the manager rests again.
    EXPECT_EQ(manager.getResult(), QK_SDManager::Result_Success);
    EXPECT_FALSE(onCard(2));
    manager.DeleteFromSD(2);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
    // Only the next NAND delete fails. The song stays in place, and the same request made again
    // succeeds.
    cnt::sd::failNandDeletes(1);
    manager.DeleteFromNAND(1);
    EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
    EXPECT_TRUE(onNand(1));
    manager.DeleteFromNAND(1);
    EXPECT_EQ(manager.getResult(), QK_SDManager::Result_Success);
    EXPECT_FALSE(manager.IsDLConNAND(1));
}

TEST_F(SDManagerTest, ACatalogueThatCannotBeReadLeavesTheOldOne)
{
    struct Case
    {
        const char* name;
        std::string text; // empty: no catalogue file in the song
    };
    // Song 2 is the newest in both cases, and its catalogue is either missing or more than 300 KB
    // long. The update fails there and does not fall back to the readable catalogue of song 1.
    const Case cases[] = {{"no file", ""}, {"far too long", "1\nA\tB\t1\n" + std::string(300 * 1024, 'x')}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        installNand(0, 100);
        installNand(1, 100);
        writeCatalog(NAND_CONTENTS, 1, "1\nFirst\tBand\t1\n");
        installNand(2, 100);
        if (!c.text.empty())
            writeCatalog(NAND_CONTENTS, 2, c.text);
        QK_SDManager& manager = make(false);
        QK_CachedCatalog& catalog = *QK_SDManager::getCachedCatalog();
        const std::string first = "1\nFirst\tBand\t1\n";
        // The cache is filled by hand as if an earlier update had read version 1, so the checks
        // can tell a kept catalogue from one emptied by the failure.
        ASSERT_TRUE(catalog.readFromText(first.data(), static_cast<u32>(first.size())));
        catalog.setVersion(1);
        manager.UpdateCatalog();
        EXPECT_EQ(run(manager), QK_SDManager::Result_Failed);
        EXPECT_EQ(catalog.getVersion(), 1);
        EXPECT_EQ(catalog.getSize(), 1u);
        // The next case needs empty storage: the manager goes, then the fixture, then the files,
        // and SetUp builds anew. The last pass does this too, so the test's own TearDown finds a
        // fixture standing.
        QK_SDManager::destroy();
        DLCStorageFixture::TearDown();
        std::filesystem::remove_all(m_tree.path("save"));
        SetUp();
    }
}

} // namespace

// The checks of the archives' move read the real storages: a song on both
// sides is never overwritten either way, a locked or full card stops the
// move to it; a stopped move changes no file on either side.
TEST_F(SDManagerTest, ArchiveMoveChecksReadTheStoragesAndTouchNothing)
{
    installNand(0, 100);
    installNand(3, 40000);
    installCard(3, 40000);
    installNand(4, 40000);
    QK_SDManager& manager = make(true);
    // Copies taken before the first case. They are compared after each one to show that working
    // out a check writes nothing.
    const std::vector<u8> nand3 = nandBytes(3), card3 = cardBytes(3), nand4 = nandBytes(4);
    struct Case
    {
        const char* what;
        bool toSD;
        s32 song;
        void (*arrange)();
        int check;
    };
    // The cases run in order on one manager and each starts from the card the previous one left.
    // Song 4 needs three blocks for its 40000 bytes, more than a card of 4 blocks has left beside
    // song 3. The locked case first gives the capacity back, so that its number comes from the
    // lock and not from missing room.
    const Case cases[] = {
            {"on both sides, to the card", true, 3, [] {}, 9},
            {"on both sides, from the card", false, 3, [] {}, 13},
            {"a full card", true, 4, [] { cnt::sd::setCardCapacity(4); }, 10},
            {"a locked card", true, 4,
             [] {
                 cnt::sd::setCardCapacity(131072);
                 cnt::sd::setCard(cnt::sd::Card_WriteProtected);
             },
             3},
            {"no card", true, 4, [] { cnt::sd::setCard(cnt::sd::Card_Absent); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The facts are gathered anew from the manager for each case, and first gives the check
        // that stops the move. Number 0 means that none does.
        const QK_ArchivesMoveCheck check =
                QK_ArchivesMoveCheck::first(QK_ArchivesMoveFacts::of(manager, c.toSD, false, c.song));
        EXPECT_EQ(check.number, c.check);
        EXPECT_EQ(nandBytes(3), nand3);
        EXPECT_EQ(cardBytes(3), card3);
        EXPECT_EQ(nandBytes(4), nand4);
        EXPECT_FALSE(onCard(4));
    }
    // With the card back as it was, the move to it goes.
    cnt::sd::setCard(cnt::sd::Card_Inserted);
    waitReady();
    EXPECT_EQ(QK_ArchivesMoveCheck::first(QK_ArchivesMoveFacts::of(manager, true, false, 4)).number, 0);
}

// Each of the card's fault switches reaches the archives' SD tab through the
// storage layer as its own status; a write-protected card is no tab status
// but is seen as read-only.
TEST_F(SDManagerTest, EachCardFaultShowsItsOwnTabStatus)
{
    struct Case
    {
        const char* what;
        cnt::sd::CardState card;
        cnt::sd::TitleFault title;
        u32 tab;
        bool readOnly;
    };
    const Case cases[] = {
            {"a sound card", cnt::sd::Card_Inserted, cnt::sd::Title_Ok, 0, false},
            {"absent", cnt::sd::Card_Absent, cnt::sd::Title_Ok, 7320, false},
            {"write-protected", cnt::sd::Card_WriteProtected, cnt::sd::Title_Ok, 0, true},
            {"invalid", cnt::sd::Card_Incompatible, cnt::sd::Title_Ok, 7332, false},
            {"damaged", cnt::sd::Card_Corrupt, cnt::sd::Title_Ok, 7127, false},
            {"title outdated", cnt::sd::Card_Inserted, cnt::sd::Title_Outdated, 7125, false},
            {"title damaged", cnt::sd::Card_Inserted, cnt::sd::Title_Damaged, 7322, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The first case uses the fixture that gtest has set up. The later ones rebuild it, so
        // that no manager or card state passes from one case to the next.
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        installNand(0, 100);
        installCard(0, 100);
        installCard(1, 1000);
        // In fault before the storage layer first reads the card, as a
        // card put in that way.
        QK_SDManager& manager = make(true, false);
        cnt::sd::setCard(c.card);
        cnt::sd::setTitleFault(c.title);
        // The delay is dropped only after both faults are set; done earlier, the watcher could
        // read a sound card first.
        DLC_SetWatcherDelay(0);
        // A faulty or locked card still becomes ready, and its fault is then read as a status. An
        // absent one would never get there.
        if (c.card != cnt::sd::Card_Absent)
            waitReady();
        const QK_ArchivesSDFacts facts = QK_ArchivesSDFacts::of(manager);
        EXPECT_EQ(facts.tabStatusText(), c.tab);
        EXPECT_EQ(facts.readOnly, c.readOnly);
    }
    // The last case leaves a title fault set. The switches lie outside the manager, so they are
    // cleared by hand here.
    cnt::sd::clearFaults();
    EXPECT_EQ(cnt::sd::titleFault(), cnt::sd::Title_Ok);
}
