/*
 * Runs the console's message adapter against simulated hardware: tests set the drive's condition,
 * the memory quota or a hand-moved clock and watch what the adapter and its threads do. The
 * fixture installs the global objects those threads reach; start() then creates the adapter, whose
 * initialisation starts the disc-error thread. That thread draws on the recording screen and posts
 * a game pause which the test's own thread applies, so results that cross threads are awaited by
 * polling. Other tests call the adapter directly for file results, free space, boxes and texts.
 * The exit tests run in a child process, because success ends it.
 */
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "adapters/TRCAdapter_WII/TRCMessageKinds_WII.h"
#include "adapters/TRCAdapter_WII/TRCMessages_WII.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/WII/DVDFile.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessages.h"
#include "gameplay/Managers/GameManager.h"
#include "platform/dvd/dvd.h"
#include "platform/nand/nand.h"
#include "platform/os/os.h"
#include "platform/os/power.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

// Where the disc-error thread draws, watched by the test.
class RecordingScreen : public TRCManagerAdapter_WII::DiscErrorScreen
{
public:
    void lockRendering() override { ++locked; }
    void unlockRendering() override { --locked; }
    void resetGraphics() override { ++resets; }
    // exchange() hands back the earlier setting, so the caller can restore it after the message.
    int setScreenProtection(int on) override { return protection.exchange(on); }
    void drawMessage(const String8& text) override
    {
        std::lock_guard<std::mutex> guard(lock);
        last = text.cStr();
        // Raised after the text is stored, so a test that has seen frames above 0 finds a text in
        // last. The mutex is needed because drawing happens on the disc-error thread.
        ++frames;
    }
    std::string lastText()
    {
        std::lock_guard<std::mutex> guard(lock);
        return last;
    }

    std::atomic<int> locked{0};
    std::atomic<int> resets{0};
    std::atomic<int> protection{0};
    std::atomic<int> frames{0};
    std::mutex lock;
    std::string last;
};

// Remotes whose rumble pause is watched.
class RumbleInput : public InputAdapter
{
public:
    void pauseAllRumble(bool pause) override { paused = pause; }
    std::atomic<bool> paused{false};
};

bool trcWaitFor(const std::function<bool()>& condition)
{
    // Up to 500 tries 10 ms apart, about 5 seconds, then one last look. The condition is called
    // many times, so it must have no side effects.
    for (int i = 0; i < 500; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

s64 trcClock(void* context) { return static_cast<std::atomic<s64>*>(context)->load(); }

std::atomic<int> s_discCallbacks{0};

// A console with its system adapter on a hand-moved clock, a game manager,
// remotes and a thread manager: what the system-message threads reach.
class TRCWiiTest : public ::testing::Test
{
protected:
    TRCWiiTest()
        : savedSystem(Singletons::get()->m_SystemAdapter), savedInput(Singletons::get()->m_InputAdapter),
          savedGame(GameManager::s_instance), savedTrc(TRCManagerAdapter::getptr()), savedSettings(sysconfig::current())
    {
        // Members are complete before this body runs, so the pointers handed out lead to finished
        // objects. ticks is declared before system, which is given its address.
        Singletons::get()->m_SystemAdapter = &system;
        Singletons::get()->m_InputAdapter = &input;
        game = new (MemoryId::mId_Gameplay) GameManager();
        system.initHomeButton();
        // The exit request is static, so it is cleared at both ends of a test to keep one test's
        // request from the next.
        TRCManagerAdapter_WII::resetExit();
        TRCManagerAdapter_WII::m_DiscErrorcallback = [] { ++s_discCallbacks; };
        s_discCallbacks = 0;
    }
    ~TRCWiiTest() override
    {
        dvd::clearFaults();
        // The drive is made well while the adapter still lives, since a test may end in mid-error.
        // The adapter is then deleted before the game, screen and system its thread uses.
        dvd::setDriveCondition(dvd::Status_Idle);
        TRCManagerAdapter_WII::m_DiscErrorcallback = nullptr;
        deleteCategory(adapter);
        deleteCategory(game);
        GameManager::s_instance = savedGame;
        Singletons::get()->m_SystemAdapter = savedSystem;
        Singletons::get()->m_InputAdapter = savedInput;
        if (savedTrc)
            savedTrc->become_singleton();
        sysconfig::replace(savedSettings);
        TRCManagerAdapter_WII::resetExit();
    }

    TRCManagerAdapter_WII& start()
    {
        adapter = new (MemoryId::mId_TRC) TRCManagerAdapter_WII();
        // Must come before init(), which starts the thread that draws there. Creation is kept out
        // of the constructor so a test can first set a frame hook or open the memory.
        adapter->setDiscErrorScreen(&screen);
        adapter->init();
        return *adapter;
    }

    SystemAdapter* savedSystem;
    InputAdapter* savedInput;
    GameManager* savedGame;
    TRCManagerAdapter* savedTrc;
    sysconfig::Settings savedSettings;
    QAN_ThreadManager threads;
    std::atomic<s64> ticks{0};
    SystemAdapter_WII system{&trcClock, &ticks};
    RumbleInput input;
    GameManager* game = nullptr;
    RecordingScreen screen;
    TRCManagerAdapter_WII* adapter = nullptr;
};

TEST_F(TRCWiiTest, DiscErrorFreezesTheGameAndRecoveryRestoresIt)
{
    TRCManagerAdapter_WII& trc = start();
    ASSERT_TRUE(trc.isDiscErrorThreadRunning());
    ASSERT_TRUE(system.gameUpdateAllowed());
    ticks = os::secondsToTicks(1);
    // Taken with the clock at 1 s. The clock runs to 5 s during the error and to 6 s after it, yet
    // the game's time ends only 1 s later: the 4 s of the error are left out.
    const f64 before = system.getTime();

    dvd::setDriveCondition(dvd::Status_NoDisc);
    // Both conditions are needed: the error flag can be up before the first frame is drawn, and
    // the text is read next.
    ASSERT_TRUE(trcWaitFor([&] { return trc.isAFatalErrorRunning() && screen.frames.load() > 0; }));
    EXPECT_EQ(screen.lastText(), "Please insert the\nQK 2026 disc.");
    EXPECT_EQ(screen.locked.load(), 1);
    EXPECT_EQ(screen.protection.load(), 1);
    EXPECT_FALSE(system.gameUpdateAllowed());
    // The pause is posted: the game is paused by the main loop (this
    // thread), never from the disc-error thread.
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_NONE);
    trc.applyPostedGamePause();
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_TRC);
    EXPECT_TRUE(input.paused.load());
    EXPECT_TRUE(system.getHomeButton().bIsProhibited());
    // The game's clock stands still while the drive is in error.
    ticks = os::secondsToTicks(5);
    EXPECT_DOUBLE_EQ(system.getTime(), before);

    // Another state of the drive, another text.
    dvd::setDriveCondition(dvd::Status_Retry);
    ASSERT_TRUE(trcWaitFor([&] { return screen.lastText().rfind("The disc could not be read.", 0) == 0; }));

    dvd::setDriveCondition(dvd::Status_Idle);
    ASSERT_TRUE(trcWaitFor([&] { return !trc.isAFatalErrorRunning() && screen.locked.load() == 0; }));
    ASSERT_TRUE(trcWaitFor([&] { return screen.protection.load() == 0; }));
    // Recovery posts the resume just as the fault posted the pause, so the game stays at the TRC
    // level until this thread applies it.
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_TRC);
    trc.applyPostedGamePause();
    EXPECT_EQ(game->getCurrentPauseLevel(), GamePauseLevel_NONE);
    EXPECT_FALSE(input.paused.load());
    EXPECT_FALSE(system.getHomeButton().bIsProhibited());
    // Once for the whole episode, although the drive passed through two faulty states.
    EXPECT_EQ(s_discCallbacks.load(), 1);
    EXPECT_TRUE(system.gameUpdateAllowed());
    ticks = os::secondsToTicks(6);
    EXPECT_NEAR(system.getTime(), before + 1.0, 1e-6);
}

// The strap's fade and time-out stand still while the disc message shows,
// and run on from where they were once the drive is well.
TEST_F(TRCWiiTest, ADiscErrorPausesTheStrapUntilTheDriveRecovers)
{
    TRCManagerAdapter_WII& trc = start();
    SystemAdapter_SplashScreen& strap = system.getSplashScreen();
    strap.BeginDisplaying();
    ASSERT_TRUE(strap.isDisplaying());
    ASSERT_FALSE(strap.isPaused());
    dvd::setDriveCondition(dvd::Status_NoDisc);
    ASSERT_TRUE(trcWaitFor([&] { return trc.isAFatalErrorRunning() && screen.frames.load() > 0; }));
    EXPECT_TRUE(strap.isPaused());
    dvd::setDriveCondition(dvd::Status_Idle);
    ASSERT_TRUE(trcWaitFor([&] { return !trc.isAFatalErrorRunning() && screen.locked.load() == 0; }));
    EXPECT_FALSE(strap.isPaused());
    EXPECT_TRUE(strap.isDisplaying());
    strap.EndDisplaying();
}

struct TRCDiscFrames
{
    std::atomic<int> calls{0};
    std::vector<os::Tick> times;  // written by the disc-error thread only
};

void trcRecordDiscFrame(u64, void* context)
{
    // The time is stored before the count is raised, so a count of n means n times are stored.
    TRCDiscFrames* frames = static_cast<TRCDiscFrames*>(context);
    frames->times.push_back(os::getTime());
    ++frames->calls;
}

// The game's loop steps no clock while it is held: on the fixed-step clock
// the message's frames do, one retrace each, so a drive due to recover at a
// given console time does so after a set number of frames whatever the host.
TEST_F(TRCWiiTest, OnAFixedStepClockEachMessageFrameIsOneRetraceOfConsoleTime)
{
    TRCDiscFrames frames;
    // Puts the hook and clock mode back even when an ASSERT leaves the test early. It is declared
    // after frames, so the hook is gone before the object it writes to.
    struct FixedStep
    {
        FixedStep() { os::setClockMode(os::ClockMode_FixedStep); }
        ~FixedStep()
        {
            TRCManagerAdapter_WII::setDiscErrorFrameHook(nullptr, nullptr);
            os::setClockMode(os::ClockMode_RealTime);
        }
    } fixed;
    TRCManagerAdapter_WII::setDiscErrorFrameHook(&trcRecordDiscFrame, &frames);
    TRCManagerAdapter_WII& trc = start();
    const os::Tick retrace = vi::getRetracePeriod();
    const os::Tick start = os::getTime();
    // The fault covers start + 1 up to, but not including, start + 1 + 6 retraces. Frame i is
    // drawn at start + 1 + i retraces, for i from 0 to 5, and the step after the sixth reaches the
    // end, so exactly 6 frames are drawn and the clock stops there.
    ASSERT_TRUE(dvd::scheduleCondition(dvd::Status_NoDisc, start + 1, start + 1 + 6 * retrace));
    os::advanceClock(1);  // the game's last step before the fault
    ASSERT_TRUE(trcWaitFor([&] { return frames.calls.load() > 0; }));
    ASSERT_TRUE(trcWaitFor([&] { return !trc.isAFatalErrorRunning() && screen.locked.load() == 0; }));
    ASSERT_EQ(frames.calls.load(), 6);
    for (size_t i = 0; i < frames.times.size(); ++i)
        EXPECT_EQ(frames.times[i], start + 1 + os::Tick(i) * retrace) << "frame " << i + 1;
    EXPECT_EQ(os::getTime(), start + 1 + 6 * retrace);
    EXPECT_EQ(screen.frames.load(), 6);
    EXPECT_EQ(dvd::getDriveStatus(), dvd::Status_Idle);
}

TEST_F(TRCWiiTest, ALongDiscWaitCountsAsAnErrorOnlyWhileTheDriveIsBusy)
{
    TRCManagerAdapter_WII& trc = start();
    DVDFile::m_BigWait = 1;
    os::sleepMilliseconds(3 * TRCManagerAdapter_WII::DISC_POLL_MS);
    // An idle drive with the flag set is no error.
    EXPECT_FALSE(trc.isAFatalErrorRunning());
    dvd::setDriveCondition(dvd::Status_Busy);
    ASSERT_TRUE(trcWaitFor([&] { return trc.isAFatalErrorRunning(); }));
    ASSERT_TRUE(trcWaitFor([&] { return screen.frames.load() > 0; }));
    // Only the start is compared, because this text can end in dots that come in as an argument.
    EXPECT_EQ(screen.lastText().rfind("Reading disc", 0), 0u);
    dvd::setDriveCondition(dvd::Status_Idle);
    ASSERT_TRUE(trcWaitFor([&] { return !trc.isAFatalErrorRunning(); }));
    // Recovery clears the flag, so the next busy spell is no error.
    EXPECT_EQ(DVDFile::m_BigWait.load(), 0);
}

TEST_F(TRCWiiTest, ADiscErrorWaitsForTheHomeMenuToClose)
{
    TRCManagerAdapter_WII& trc = start();
    // Raised before the fault, so no poll can see the fault without it. The error is held off, not
    // dropped: once the flag falls it appears without a new fault.
    system.m_isInSystemPause = 1;
    dvd::setDriveCondition(dvd::Status_WrongDisc);
    os::sleepMilliseconds(4 * TRCManagerAdapter_WII::DISC_POLL_MS);
    EXPECT_FALSE(trc.isAFatalErrorRunning());
    system.m_isInSystemPause = 0;
    ASSERT_TRUE(trcWaitFor([&] { return trc.isAFatalErrorRunning(); }));
}

TEST(TRCMessagesWII, DiscTextsReachTheFontAsUtf8)
{
    struct Case
    {
        u32 consoleLanguage;
        const char* const* table;
        const char* argument;
        const char* expected;
    };
    // The argument lands where each language wants it: French puts the title on the second line,
    // Japanese on the first. The Japanese reading text has no place for its dots and drops them,
    // and a null argument goes with a text that needs none.
    const Case cases[] = {
        {sysconfig::Language_French, TRCMessages_WII::ms_szDvdNoDisc, "QK 2026", "Veuillez insérer le disque\nQK 2026."},
        {sysconfig::Language_German, TRCMessages_WII::ms_szDvdMotorOff, nullptr,
         "Betätige einen beliebigen Knopf der\nWii-Fernbedienung, um fortzufahren."},
        {sysconfig::Language_Japanese, TRCMessages_WII::ms_szDvdNoDisc, "QK 2026",
         "QK 2026\nのディスクをセットしてください。"},
        {sysconfig::Language_Japanese, TRCMessages_WII::ms_szDvdReadingDisc, "  ...", "ロードしています"},
        {sysconfig::Language_Spanish, TRCMessages_WII::ms_szDvdReadingDisc, " . ..", "Leyendo el disco . .."},
        // Languages without their own texts read English.
        {8, TRCMessages_WII::ms_szDvdWrongDisc, "QK 2026", "Please insert the\nQK 2026 disc."},
    };
    for (const Case& c : cases)
    {
        const u32 language = TRCMessages_WII::languageIndexOf(c.consoleLanguage);
        EXPECT_STREQ(TRCMessages_WII::format(c.table[language], c.argument, language).cStr(), c.expected);
    }
}

TEST_F(TRCWiiTest, FileResultsAreJudgedByContextAndIOErrorState)
{
    TRCManagerAdapter_WII& trc = start();
    struct Case
    {
        ErrorContext context;
        bool ioError;
        int result;
        int answer;
        int rewritten;
    };
    // The answer and the rewritten result are independent. Opening with 1 during an I/O error is
    // still answered 1 while the result becomes -1; describing with 7 is answered 1 and becomes 0.
    // Without an error the result keeps its value and only the answer varies: reading turns down
    // 11, opening accepts 57.
    const Case cases[] = {
        {IO_ReadingFile, false, 0, 1, 0},       {IO_ReadingFile, false, 1, 1, 1},
        {IO_ReadingFile, false, 11, 0, 11},     {IO_ReadingFile, true, 0, 0, -1},
        {IO_OpeningFile, false, 57, 1, 57},     {IO_OpeningFile, true, 1, 1, -1},
        {IO_OpeningFile, true, 57, 0, -1},      {IO_DescriptingFile, true, 7, 1, 0},
        {IO_DescriptingFile, false, 7, 0, 7},   {IO_WritingFile, true, 1, 1, 1},
        {Sav_ReadFiles, false, -5, 1, -5},      {Sav_ReadFiles, false, -3, 0, -3},
    };
    for (const Case& c : cases)
    {
        trc.m_ioError = c.ioError ? TRCManagerAdapter::IOErr_DiscNotFound : TRCManagerAdapter::IOErr_None;
        int result = c.result;
        EXPECT_EQ(trc.checkIOError(c.context, result), c.answer) << c.context << " " << c.result;
        EXPECT_EQ(result, c.rewritten) << c.context << " " << c.result;
    }
    trc.m_ioError = TRCManagerAdapter::IOErr_None;
    // A damaged save shows the rebuild box once, however often it is seen.
    ASSERT_NE(trc.getCurrentMessage(), nullptr);
    EXPECT_EQ(trc.getCurrentMessage()->m_ErrorContext, Sav_ReadFiles);
    EXPECT_NE(dynamic_cast<TRCMessage_CorruptedSave_WII*>(trc.getCurrentMessage()), nullptr);
    int again = -15;
    trc.checkIOError(Sav_ReadFiles, again);
    EXPECT_TRUE(trc.getWaitingMessages().empty());
    // Through the file layer's hook, on the operation's context.
    trc.m_ioError = TRCManagerAdapter::IOErr_DiscNotFound;
    // Same rule as the row describing with 7: under an I/O error the result is rewritten to 0,
    // here seen as the file layer's return value.
    EXPECT_EQ(File::callOnResultCallback(3, FileOp_GetInfo), 0);
    trc.m_ioError = TRCManagerAdapter::IOErr_None;
}

TEST_F(TRCWiiTest, FreeSpaceShortageRaisesTheBoxWithConsoleBlocks)
{
    const std::string root = ::testing::TempDir() + "/trcwii_space";
    // Emptied first, so files from an earlier run cannot use up the quota.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    ASSERT_EQ(nand::init(root.c_str(), "SQKP"), nand::Result_Ok);
    TRCManagerAdapter_WII& trc = start();
    struct Case
    {
        u64 quotaBytes;
        u32 quotaFiles;
        u32 blocks;
        int answer;
        ErrorContext raised;
        u32 parameter;
    };
    // Requests are in file-system blocks, the parameter in larger console blocks: 17 gives 3 and 8
    // gives 1, which fits rounding the request up to groups of eight. The shortage is not what
    // counts, as 17 - 4 = 13 would give 2. With no file allowed the inode box is raised and the
    // parameter stays at its reset value.
    const Case cases[] = {
        {nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES, 17, 1, GenericContexte, 0},
        {u64(nand::FS_BLOCK_SIZE) * 4, nand::UNLIMITED_FILES, 17, 0, Sav_NoEnoughSpace, 3},
        {u64(nand::FS_BLOCK_SIZE) * 4, nand::UNLIMITED_FILES, 8, 0, Sav_NoEnoughSpace, 1},
        {nand::UNLIMITED_BYTES, 0, 1, 0, Sav_NoEnoughInode, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        nand::setQuota(c.quotaBytes, c.quotaFiles);
        EXPECT_EQ(trc.checkSpaceDisk(Sav_CheckSpace, c.blocks, 1), c.answer) << c.blocks;
        TRCMessage_Base* box = trc.getCurrentMessage();
        if (c.raised == GenericContexte)
        {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->m_ErrorContext, c.raised);
        EXPECT_EQ(box->m_customParameter, c.parameter);
        EXPECT_NE(dynamic_cast<TRCMessage_NoEnoughSpaceOrInode_WII*>(box), nullptr);
        // The next row may raise the same context, which would be refused as a duplicate, so the
        // box is closed, given up by its raiser and cleared by updates before going on.
        trc.killCurrentMessage();
        trc.removeGameplayMessage(box, 1);
        trc.update(0.0f);
        trc.update(0.0f);
        ASSERT_EQ(trc.getCurrentMessage(), nullptr);
    }
    // Other contexts only answer.
    nand::setQuota(u64(nand::FS_BLOCK_SIZE), nand::UNLIMITED_FILES);
    // 40 blocks against a quota of 1 fail, but Sav_CheckSpaceBoot raises no box; only the answer
    // tells.
    EXPECT_EQ(trc.checkSpaceDisk(Sav_CheckSpaceBoot, 40, 1), 0);
    EXPECT_EQ(trc.getCurrentMessage(), nullptr);
    nand::setQuota(nand::UNLIMITED_BYTES, nand::UNLIMITED_FILES);
    nand::shutdown();
}

// The localised texts the console's boxes are made of.
std::vector<u8> trcWiiTexts()
{
    // Builds a text table and serialises it, so the boxes get their captions from a table loaded
    // out of memory. The bytes are copied out because the archive goes with this function.
    Localisation_Template t;
    auto& en = t.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
    const std::pair<u32, const char*> lines[] = {
        {4046, "Reconnect"},   {4164, "Continue"},       {4048, "Nunchuk"},   {4092, "OK"},
        {7253, "Free <X> block(s)(ken)."}, {7254, "No save"}, {7255, "Manage"}, {7259, "Damaged"},
        {7261, "Rebuild"},    {7260, "Ignore"},        {7247, "Connection"}, {7278, "Server busy"},
        {7219, "Network error"}, {7312, "Error code"}, {6968, "Back"},
    };
    for (const auto& line : lines)
        en[LocalisationId{line.first}].m_text = line.second;
    ArchiveMemory out;
    t.serialize(out);
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

TEST_F(TRCWiiTest, TheMessageTableBuildsEachContextsBox)
{
    const std::vector<u8> texts = trcWiiTexts();
    LocalisationManager localisation;
    ASSERT_TRUE(localisation.loadFromMemory(texts.data(), u32(texts.size()), QAN_LANGUAGE_ENGLISH,
                                            QAN_LANGUAGE_ENGLISH, 0));
    TRCManagerAdapter_WII& trc = start();
    // Makes pad 0 the main player's. In the table below, losing pad 0 gives a box without a
    // caption, while losing pad 2 offers Continue.
    game->m_mainIndexPlayerControllerId = 0;
    struct Case
    {
        ErrorContext context;
        // Means a pad, a number of blocks or an error code, depending on the context.
        u32 parameter;
        const char* page;
        const char* message;
        const char* button; // left or single caption
        DisplayPriority priority;
        bool overPause;
        bool duplicable;
    };
    // The block text replaces <X> and, for 1, turns block(s)(ken) into block; for 3 the endings
    // stay as written. Each network code picks its own text and is added below it: 20110 gives
    // 7278, Server busy, while 29999 gives the general 7219.
    const Case cases[] = {
        {Pad_DisconnectingDuringGameplay, 0, "menuGeneric1Buttons", "Reconnect", "", High, true, false},
        {Pad_DisconnectingDuringGameplay, 2, "menuGeneric1Buttons", "Reconnect", "Continue", High, true, false},
        {Pad_ExtensionNunchukDetected, 1, "trcmessage_nunchuk_wii", "Nunchuk", "OK", High, true, true},
        {Sav_NoEnoughSpace, 1, "menuGeneric2Buttons", "Free 1 block.", "No save", Normal, false, false},
        {Sav_NoEnoughSpace, 3, "menuGeneric2Buttons", "Free 3 block(s)(ken).", "No save", Normal, false, false},
        {Sav_ReadFiles, 0, "menuGeneric2Buttons", "Damaged", "Rebuild", Normal, false, false},
        {Net_SystemError, 20110, "menuGeneric1Buttons", "Server busy\n\nError code: 20110", "Back", Normal, false,
         false},
        {Net_SystemError, 20100, "menuGeneric1Buttons", "Connection\n\nError code: 20100", "Back", Normal, false,
         false},
        {Net_SystemError, 29999, "menuGeneric1Buttons", "Network error\n\nError code: 29999", "Back", Normal, false,
         false},
    };
    for (const Case& c : cases)
    {
        trc.m_u32_customParam = c.parameter;
        // Called directly, past addMessage(), so nothing is queued and the box belongs to the
        // test, which deletes it below.
        TRCMessage_Base* box = trc.internal_buildAndAddMessage(c.context);
        ASSERT_NE(box, nullptr) << c.context;
        EXPECT_EQ(box->m_baseName, StringID(c.page)) << c.context;
        EXPECT_STREQ(box->getMessage().cStr(), c.message) << c.context;
        EXPECT_TRUE(box->getTitle().isEmpty());
        const TRCMessage_OneButton* one = dynamic_cast<TRCMessage_OneButton*>(box);
        const TRCMessage_TwoButton* two = dynamic_cast<TRCMessage_TwoButton*>(box);
        ASSERT_TRUE(one || two);
        EXPECT_STREQ(one ? one->m_button.cStr() : two->m_buttonL.cStr(), c.button) << c.context;
        EXPECT_EQ(box->m_displayPriority, c.priority) << c.context;
        EXPECT_EQ(box->m_forceOverPauseMenu != 0, c.overPause) << c.context;
        EXPECT_EQ(box->m_canBeDupplicated != 0, c.duplicable) << c.context;
        deleteCategory(box);
    }
    // Unknown contexts have no box; the shared network ones do.
    EXPECT_EQ(trc.internal_buildAndAddMessage(IO_SeekingFile), nullptr);
    TRCMessage_Base* network = trc.internal_buildAndAddMessage(Net_PlatformConnectionRequired);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->m_baseName, StringID("menuGeneric1Buttons"));
    deleteCategory(network);
}

TEST(TRCManagerAdapterWII, NetworkErrorCodesPickTheirText)
{
    // Neighbouring codes mark the exceptions inside a range: 80431 has its own text between 80430
    // and 80432, and 20100, 20101 and 20110 differ from the 7276 of 20102 and 20999. 0 and 29999
    // give 7219, the general network error.
    const std::pair<u32, u32> cases[] = {{20100, 7247}, {20101, 7277}, {20110, 7278}, {20102, 7276},
                                         {20999, 7276}, {23000, 7277}, {29000, 7249}, {29001, 7248},
                                         {29999, 7219}, {50000, 7247}, {80430, 7218}, {80431, 7231},
                                         {80432, 7218}, {0, 7219}};
    for (const auto& c : cases)
        EXPECT_EQ(TRCManagerAdapter_WII::networkErrorTextId(c.first), c.second) << c.first;
}

using TRCWiiDeathTest = TRCWiiTest;

TEST_F(TRCWiiDeathTest, ResetDuringADiscErrorLeavesThroughTheResetThread)
{
    // The threadsafe style starts the test program afresh for the child, so the child does not
    // carry on from a fork made while the parent's threads run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 0 must come from the adapter's own exit path. 4 means the fault was never noticed
    // and 3 that the request did not end the process within 5 seconds, so a failure names its
    // stage.
    EXPECT_EXIT(
        {
            TRCManagerAdapter_WII& trc = start();
            dvd::setDriveCondition(dvd::Status_NoDisc);
            if (!trcWaitFor([&] { return trc.isAFatalErrorRunning(); }))
                std::exit(4);
            TRCManagerAdapter_WII::RequestExit(Exit_Restart);
            os::sleepMilliseconds(5000);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

constexpr u32 TRC_SAVE_BYTES = 64 * 1024;
const char* const TRC_SAVE_PATH = "/tmp/save.bin";

// Run as the process ends: the save must be there whole.
bool trcSaveIsWhole(os::ExitKind)
{
    // Runs in the child as the exit hook. False covers both a file that cannot be opened and one
    // cut short; length starts at 0, so a failed query counts as short too.
    nand::FileInfo file;
    if (nand::open(TRC_SAVE_PATH, file, nand::Access_Read) != nand::Result_Ok)
        return false;
    u32 length = 0;
    nand::getLength(file, length);
    return length == TRC_SAVE_BYTES;
}

TEST_F(TRCWiiDeathTest, PowerDuringAnInternalMemoryWriteWaitsForTheWrite)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string root = ::testing::TempDir() + "/trcwii_power";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    EXPECT_EXIT(
        {
            if (nand::init(root.c_str(), "SQKP") != nand::Result_Ok)
                std::exit(4);
            TRCManagerAdapter_WII& trc = start();
            os::setExitHook(&trcSaveIsWhole);
            std::atomic<bool> writing{false};
            std::thread saver([&] {
                // What the save adapter does around every write.
                trc.disableRESETandPOWER();
                // Raised only once reset and power are held off, so the main thread's exit request
                // is certain to come after that and, as the write is slowed, most likely during
                // it.
                writing = true;
                nand::create(TRC_SAVE_PATH, nand::Permission_OwnerRead | nand::Permission_OwnerWrite, 0);
                nand::FileInfo file;
                nand::open(TRC_SAVE_PATH, file, nand::Access_Write);
                std::vector<u8> bytes(TRC_SAVE_BYTES, 0x5A);
                nand::slowNextWrites(1, 400);
                nand::write(file, bytes.data(), u32(bytes.size()));
                nand::close(file);
                // Comes after close(), so the length is final before the pending exit is let
                // through and the hook opens the file.
                trc.enableRESETandPOWER();
            });
            while (!writing)
                std::this_thread::yield();
            TRCManagerAdapter_WII::RequestExit(Exit_Shutdown);
            saver.join();
            os::sleepMilliseconds(5000);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
