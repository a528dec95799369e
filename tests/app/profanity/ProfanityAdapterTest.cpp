/*
 * Drives the word-check adapter with a small word list on disk and callbacks that stand in for its
 * surroundings. A request has its encoding checked at once; the rest happens in update() calls,
 * which wait for the shop connection and for control of the HTTP library, take that library down,
 * run the check and restore it. The callbacks record pauses and errors and answer from plain
 * fields, so a test steers the adapter by changing shopPaused or network between updates.
 */
#include "adapters/ProfanityAdapter_Wii/ProfanityAdapter_Wii.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/profanity/enc.h"
#include "platform/profanity/profanity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace QAN;

namespace
{

class ProfanityTest : public ::testing::Test
{
protected:
    ProfanityTest()
    {
        root = ::testing::TempDir() + "/profanity_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        // The unnamed stream is closed at the end of this statement, so the list is fully on disk
        // before init() gets the folder.
        std::ofstream(root + "/profanity.txt") << "# words the service rejects\nBadword\nrude\n";
        profanity::init(root.c_str());
        Environment env;
        env.setOnlineClientPaused = [this](int paused) { clientPaused.push_back(paused); };
        env.recordServiceError = [this](s32 error) { recordedErrors.push_back(error); };
        env.shopConnectionPaused = [this] { return shopPaused; };
        env.networkState = [this] { return network; };
        adapter.setEnvironment(env);
    }
    ~ProfanityTest() override
    {
        NHTTP::ReleaseControl(NHTTP::eGVX);
        if (NHTTP::IsInitialized())
            NHTTP::Cleanup();
        profanity::shutdown();
    }

    using Environment = ProfanityAdapter_Wii::Environment;

    // Plays the game loop until the check ends. The 5000 frames of at least 1 ms bound a stuck
    // check to some seconds; it then returns INPROGRESS, so the caller's comparison fails instead
    // of hanging.
    ProfanityAdapter::e_WordsCheckResult runUntilFinal()
    {
        for (int frame = 0; frame < 5000 && adapter.getWordsCheckResult() == ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS;
             ++frame)
        {
            adapter.update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return adapter.getWordsCheckResult();
    }

    std::string root;
    std::vector<int> clientPaused;
    std::vector<s32> recordedErrors;
    bool shopPaused = true;
    int network = ProfanityAdapter_Wii::NETWORK_RUNNING;
    // Declared last and so destroyed first: the environment's callbacks capture the fixture and
    // use the members above.
    ProfanityAdapter_Wii adapter;
};

TEST_F(ProfanityTest, WordsAreJudgedAgainstTheListWithTheHttpLayerRestored)
{
    NHTTP::Startup();
    std::vector<int> results;
    // Results follow the order of the words, 1 for accepted and 0 for rejected. BADWORD meets the
    // entry Badword, so case does not count, and the accented last word shows that valid two-byte
    // UTF-8 passes.
    EXPECT_EQ(adapter.requestWordsCheck({"Dancer", "BADWORD", "Caf\xc3\xa9"}, results),
              ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS);
    adapter.update();
    // The service runs only with the HTTP library down and the connection held.
    EXPECT_FALSE(NHTTP::IsInitialized());
    EXPECT_TRUE(NHTTP::IsInControl(NHTTP::eGVX));
    EXPECT_EQ(runUntilFinal(), ProfanityAdapter::e_WORDSCHECK_RESULT_SUCCESS);
    EXPECT_EQ(results, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(NHTTP::IsInitialized());
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
    EXPECT_EQ(clientPaused, (std::vector<int>{1, 0}));
    EXPECT_EQ(adapter.getStatus(), ProfanityAdapter_Wii::CHECK_STATUS_READY);

    // A library that was down is left down; a new request may follow.
    NHTTP::Cleanup();
    EXPECT_EQ(adapter.requestWordsCheck({"rude", "nice"}, results), ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS);
    EXPECT_EQ(runUntilFinal(), ProfanityAdapter::e_WORDSCHECK_RESULT_SUCCESS);
    EXPECT_EQ(results, (std::vector<int>{0, 1}));
    EXPECT_FALSE(NHTTP::IsInitialized());
}

TEST_F(ProfanityTest, InvalidUtf8FailsAtOnceWithoutTouchingTheHttpLayer)
{
    // In turn: a byte UTF-8 never uses, a lead byte without its continuation, an overlong form of
    // '/', and an encoded surrogate (U+D800).
    const char* const invalid[] = {"\xff", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80"};
    for (const char* word : invalid)
    {
        std::vector<int> results;
        EXPECT_EQ(adapter.requestWordsCheck({"fine", word}, results),
                  ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_ENCODING);
        EXPECT_EQ(adapter.getWordsCheckResult(), ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_ENCODING);
        adapter.update();
        EXPECT_EQ(adapter.getStatus(), ProfanityAdapter_Wii::CHECK_STATUS_READY);
        EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));
        EXPECT_TRUE(clientPaused.empty());
    }
    // The encoder itself: measured length, then the units.
    s32 units = 0;
    s32 source = -1;
    // With no destination the call only measures. The text is 1 + 3 + 4 bytes and becomes 1 + 1 +
    // 2 = 4 units; U+1F3B5 lies past 0xFFFF, so it needs the pair 0xD83C, 0xDFB5.
    ASSERT_EQ(enc::convertStringUtf8ToUtf16(nullptr, &units, "a\xe2\x82\xac\xf0\x9f\x8e\xb5", &source), enc::Result_Ok);
    EXPECT_EQ(units, 4);
    std::vector<u16> out(4);
    ASSERT_EQ(enc::convertStringUtf8ToUtf16(out.data(), &units, "a\xe2\x82\xac\xf0\x9f\x8e\xb5", &source), enc::Result_Ok);
    EXPECT_EQ(out, (std::vector<u16>{0x61, 0x20AC, 0xD83C, 0xDFB5}));
}

TEST_F(ProfanityTest, ASecondRequestDuringACheckIsRefusedAndTheFirstGoesOn)
{
    std::vector<int> first;
    // The 7 is a marker: a refused request must leave its caller's vector alone.
    std::vector<int> second{7};
    ASSERT_EQ(adapter.requestWordsCheck({"rude", "ok"}, first), ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS);
    adapter.update();
    EXPECT_EQ(adapter.requestWordsCheck({"other"}, second),
              ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_ALREADY_PROCESSING);
    EXPECT_EQ(adapter.getWordsCheckResult(), ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS);
    EXPECT_EQ(runUntilFinal(), ProfanityAdapter::e_WORDSCHECK_RESULT_SUCCESS);
    EXPECT_EQ(first, (std::vector<int>{0, 1}));
    EXPECT_EQ(second, std::vector<int>{7});
}

TEST_F(ProfanityTest, TheCheckWaitsForItsConditionsAndFailsOnServiceOrNetworkErrors)
{
    NHTTP::Startup();
    std::vector<int> results;
    // Shop connection busy, then the online owner already holding HTTP: wait.
    shopPaused = false;
    adapter.requestWordsCheck({"ok"}, results);
    for (int i = 0; i < 3; ++i)
        adapter.update();
    EXPECT_EQ(adapter.getStatus(), ProfanityAdapter_Wii::CHECK_STATUS_INIT);
    shopPaused = true;
    // The test plays the other owner by holding the same eGVX control, so the adapter must see it
    // as taken, not as its own.
    ASSERT_TRUE(NHTTP::TakeControl(NHTTP::eGVX, nullptr));
    adapter.update();
    EXPECT_EQ(adapter.getStatus(), ProfanityAdapter_Wii::CHECK_STATUS_INIT);
    EXPECT_EQ(adapter.getWordsCheckResult(), ProfanityAdapter::e_WORDSCHECK_RESULT_INPROGRESS);
    NHTTP::ReleaseControl(NHTTP::eGVX);

    // The service fails: its error goes to the network manager's record.
    profanity::failNextCheck();
    EXPECT_EQ(runUntilFinal(), ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_UNKNOWN);
    ASSERT_EQ(recordedErrors.size(), 1u);
    EXPECT_NE(recordedErrors[0], 0);
    EXPECT_FALSE(NHTTP::IsInControl(NHTTP::eGVX));

    // The network manager in error before the check starts.
    network = ProfanityAdapter_Wii::NETWORK_ERROR;
    adapter.requestWordsCheck({"ok"}, results);
    // One update settles it and the adapter is ready again, unlike the busy conditions above,
    // which only delay a check.
    adapter.update();
    EXPECT_EQ(adapter.getWordsCheckResult(), ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_UNKNOWN);
    EXPECT_EQ(adapter.getStatus(), ProfanityAdapter_Wii::CHECK_STATUS_READY);

    // A missing word list is a service failure too.
    network = ProfanityAdapter_Wii::NETWORK_RUNNING;
    // The list is removed after init(), so this failure depends on it being read for the check,
    // not kept from init().
    std::filesystem::remove(root + "/profanity.txt");
    adapter.requestWordsCheck({"ok"}, results);
    EXPECT_EQ(runUntilFinal(), ProfanityAdapter::e_WORDSCHECK_RESULT_FAILED_UNKNOWN);
}

} // namespace
