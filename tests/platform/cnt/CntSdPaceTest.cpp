/*
 * Restores a content from card to NAND at a set pace and checks how far the copy gets on each
 * frame. The fixture writes a two-file content, seals it, then switches the clock and the work
 * lanes to their stepped modes before setting the pace. Each test starts a transfer, alternates
 * clock steps with settling the work, reads the shared progress record in between and collects the
 * outcome with finishTransfer. The byte counts can be compared exactly because the tests step the
 * clock themselves.
 */
#include "platform/cnt/cntsd.h"

#include "platform/hostfs/TempTree.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

constexpr u64 PACE_TITLE = 0x000100056162636bull;
constexpr u16 PACE_INDEX = 2;
constexpr os::Tick PACE_FRAME = os::TIMER_CLOCK / 60;
constexpr u32 PACE_BYTES_PER_FRAME = 10000;
constexpr u32 PACE_SONG = 123456;

// A card holding one sealed content, the console clock stepped by hand and
// the work lanes settled as the fixed-step frame loop does.
class CntSdPace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The i / 251 term shifts the values, so the song does not simply repeat every 256 bytes
        // and a misplaced block shows up in the comparison.
        for (u32 i = 0; i < PACE_SONG; ++i)
            m_song.push_back(static_cast<u8>(i * 7 + i / 251));
        m_tree.write(m_card + "song.bin", m_song);
        m_tree.write(m_card + "menu/cover.txt", {'c'});
        ASSERT_EQ(cnt::sd::init(m_tree.path("save").c_str()), cnt::sd::Sd_Ok);
        ASSERT_EQ(cnt::sd::sealContent(PACE_TITLE, PACE_INDEX, true), cnt::sd::Sd_Ok);
        os::setClockMode(os::ClockMode_FixedStep);
        os::setWorkSettling(true);
        // The pace is given per second: 10000 bytes a frame becomes 600000.
        cnt::sd::setPace(PACE_BYTES_PER_FRAME * 60);
    }
    void TearDown() override
    {
        // These settings live outside the fixture and would otherwise carry over into later tests.
        cnt::sd::setPace(0);
        cnt::sd::forgetRoot();
        os::setWorkSettling(false);
        os::setClockMode(os::ClockMode_RealTime);
    }
    std::string nandSong() { return m_tree.path("save/nand/title/00010005/6162636b/content/00000002/song.bin"); }

    TempTree m_tree;
    std::string m_card = "save/sd/title/00010005/6162636b/content/00000002/";
    std::vector<u8> m_song;
    std::vector<char> m_buffer = std::vector<char>(64 * 1024);
    cnt::sd::Progress m_progress;
};

TEST_F(CntSdPace, EachSettledPassSeesTheBytesItsTimeAllowsThenTheWholeCopy)
{
    ASSERT_EQ(cnt::sd::startRestore(PACE_TITLE, PACE_INDEX, false, m_buffer.data(), u32(m_buffer.size()), &m_progress),
              cnt::sd::Sd_Ok);
    // With no clock step yet, the copy knows its total, 123456 song bytes plus 1 for the cover,
    // but has moved nothing.
    ASSERT_TRUE(os::settleWork(os::secondsToTicks(20)));
    EXPECT_EQ(m_progress.bytesProcessed.load(), 0u);
    EXPECT_EQ(m_progress.bytesTotal.load(), PACE_SONG + 1);
    u32 frames = 0;
    // The limit of 100 frames ends the loop if the copy stalls.
    while (m_progress.done.load() == 0 && frames < 100)
    {
        os::advanceClock(PACE_FRAME);
        ASSERT_TRUE(os::settleWork(os::secondsToTicks(20)));
        ++frames;
        // The buffer holds more than a frame's bytes: the pace, not the
        // buffer, decides each step.
        EXPECT_EQ(m_progress.bytesProcessed.load(), std::min(frames * PACE_BYTES_PER_FRAME, PACE_SONG + 1))
            << "after frame " << frames;
    }
    // Division rounded up: 123457 bytes at 10000 a frame take 13 frames, the last one carrying
    // 3457.
    EXPECT_EQ(frames, (PACE_SONG + 1 + PACE_BYTES_PER_FRAME - 1) / PACE_BYTES_PER_FRAME);
    ASSERT_EQ(cnt::sd::finishTransfer(), cnt::sd::Sd_Ok);
    std::ifstream in(nandSong(), std::ios::binary);
    EXPECT_EQ(std::vector<u8>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), m_song);
}

TEST_F(CntSdPace, ACancelOrARemovedCardIsSeenOnTheNextPassAndShuttingDownNeverWaitsForTheClock)
{
    struct Case
    {
        const char* what;
        int stop; // 0 cancel, 1 card removed, 2 library finished
        s32 result;
    };
    const Case cases[] = {
        {"cancel", 0, cnt::sd::Sd_Cancelled},
        {"card removed", 1, cnt::sd::Sd_CardGone},
        {"finished", 2, cnt::sd::Sd_Cancelled},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rounds share m_progress and the card state, so an earlier cancel or removal must be
        // undone here. The counts are not reset by hand: startRestore has to clear them for the
        // checks below to hold again.
        ASSERT_EQ(cnt::sd::init(m_tree.path("save").c_str()), cnt::sd::Sd_Ok);
        cnt::sd::setCard(cnt::sd::Card_Inserted);
        m_progress.action = cnt::sd::Action_Continue;
        ASSERT_EQ(cnt::sd::startRestore(PACE_TITLE, PACE_INDEX, false, m_buffer.data(), u32(m_buffer.size()),
                                        &m_progress),
                  cnt::sd::Sd_Ok);
        for (int i = 0; i < 3; ++i)
        {
            os::advanceClock(PACE_FRAME);
            ASSERT_TRUE(os::settleWork(os::secondsToTicks(20)));
        }
        EXPECT_EQ(m_progress.bytesProcessed.load(), 3 * PACE_BYTES_PER_FRAME);
        if (c.stop == 0)
            m_progress.action = cnt::sd::Action_Cancel;
        else if (c.stop == 1)
            cnt::sd::setCard(cnt::sd::Card_Absent);
        if (c.stop == 2)
        {
            // The clock is not stepped on this path, so finish has to end the waiting copy by
            // itself, and finishTransfer must still report the cancel afterwards.
            cnt::sd::finish();
        }
        else
        {
            // Nothing happens until the clock moves on.
            ASSERT_TRUE(os::settleWork(os::secondsToTicks(20)));
            EXPECT_EQ(m_progress.done.load(), 0);
            os::advanceClock(PACE_FRAME);
            ASSERT_TRUE(os::settleWork(os::secondsToTicks(20)));
            EXPECT_EQ(m_progress.done.load(), 1);
        }
        EXPECT_EQ(cnt::sd::finishTransfer(), c.result);
        // A stopped restore leaves no partial song on the NAND side, and the card's copy stays.
        EXPECT_FALSE(std::filesystem::exists(nandSong()));
        EXPECT_TRUE(std::filesystem::exists(m_tree.path(m_card + "song.bin")));
    }
}

} // namespace
