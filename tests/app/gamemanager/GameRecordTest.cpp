/*
 * Checks the game manager's saved record byte for byte, and the rules its card list keeps. Records
 * are handled as hex text: a manager is saved into a memory archive and printed as digits, or
 * digits are turned back into bytes and loaded, so a test can spell out an expected record field
 * by field. The record tests cover the current layout, two earlier ones and refused input; the
 * card tests cover ids, user slots, deletion and stepping from card to card. Each test builds its
 * own managers and shares nothing but constant text with the others.
 */
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Two lower-case digits a byte, in archive order and without separators: the byte 10 becomes "0a".
// The result can therefore be compared directly with the joined literals of the tests.
std::string toHex(const u8* data, u32 size)
{
    std::string out;
    // Room for two digits and the terminating zero that snprintf writes.
    char byte[3];
    for (u32 i = 0; i < size; ++i)
    {
        std::snprintf(byte, sizeof byte, "%02x", data[i]);
        out += byte;
    }
    return out;
}

// Blanks are dropped first, then the digits are taken in pairs; a last odd digit is ignored. A
// pair such as "zz" makes std::stoul throw, which fails the running test.
std::vector<u8> fromHex(const std::string& hex)
{
    std::vector<u8> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(u8(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Counts bytes, not digits: zeros(4) gives eight digits, one empty 32-bit field.
std::string zeros(u32 bytes)
{
    return std::string(bytes * 2, '0');
}

// A game manager with its four slot cards (ids 0 to 3) and the first three
// players connected.
class CardTable
{
public:
    // Players 0, 1 and 2 are connected and no others, so a test that needs PLAYER_3 has to connect
    // him itself.
    CardTable()
    {
        m_game = std::make_unique<QK_GameManager>();
        m_game->createDefaultDancercard();
        for (u32 id = 0; id < 3; ++id)
            m_game->connectPlayer(QK_Player(QK_PlayerId(id), COACH_NONE, id, false));
    }
    QK_GameManager& game() { return *m_game; }
    // The success of onSaving is checked here, so callers can compare the text alone. Saving does
    // not disturb the cards: tests save the same table again and again and expect equal text.
    std::string save()
    {
        ArchiveMemory archive(false);
        EXPECT_EQ(m_game->onSaving(&archive), 1);
        return toHex(archive.getData(), archive.getSize());
    }
    // Hands back the result of onLoading unchecked, because callers expect 1 for a record that is
    // taken and 0 for one that is refused.
    int load(const std::string& hex)
    {
        // A named local, so the bytes live until onLoading has finished with the archive built
        // over them.
        const std::vector<u8> bytes = fromHex(hex);
        ArchiveMemory archive(bytes.data(), u32(bytes.size()));
        return m_game->onLoading(&archive);
    }
    // The ids in list order, not sorted, so a comparison also pins where loaded or newly made
    // cards are placed.
    std::vector<int> ids()
    {
        std::vector<int> out;
        for (auto card = m_game->beginDancercard(); card != m_game->endDancercard(); ++card)
            out.push_back(card->m_uniqueID);
        return out;
    }

private:
    std::unique_ptr<QK_GameManager> m_game;
};

// Slot 0's card played a little: online score 7, 1.5 calories, song 0x10
// twice, horoscope 1 four times.
void playSlotZero(QK_GameManager& game)
{
    QK_Dancercard& card = *game.getDancercard(0);
    card.m_OnlineScore = 7;
    card.m_calorieBurned = 1.5f;
    card.m_songNbplayed[0x10] = 2;
    card.m_horoscopeOccurrences[1] = 4;
}

// The statistics part of slot 0's card, then three empty ones (version 15).
const std::string kSlotStatistics = "00000007" "3fc00000" "00000000" "00000000" "00000000" "00000000"
                                    "0000000000000000" "0000000000000000"
                                    "00000001" "0000000000000010" "00000002"
                                    "00000000" "00000004" + zeros(36) + zeros(88 * 3);

// An empty card's statistics take 88 bytes in version 15: 40 bytes of fixed fields, a 4-byte song
// count and 44 bytes of horoscope counters. Slot 0 has one song, whose 8-byte key and 4-byte count
// bring it to 100 bytes. Its horoscope 1 is the second counter, hence the zero word before the 4.
TEST(QK_GameManagerRecord, HexGoldens)
{
    CardTable table;
    QK_GameManager& game = table.game();
    playSlotZero(game);
    // The arguments 1, 0, 0, 1 appear in the record as 1, 0, 1, 0. With these values a change in
    // the order of the last two options would show.
    game.setOptions(1, 0, 0, 1);
    game.setVortaTitleScreenActivated(1);
    // No user card: count 0 and first-player card -1; autodance before the
    // help screens.
    EXPECT_EQ(table.save(), "0000000f" + kSlotStatistics + "00000000" "ffffffff" "00000001" "00000000" "00000001"
                                    "00000000" "00000001");
    // The same number as the record's first word, 0x0f.
    EXPECT_EQ(game.getSaveVersion(), 15u);
    EXPECT_EQ(game.getRequiredSpace(), 40u);

    // Two user cards, the second one the first player's.
    ASSERT_NE(game.addNewUserDancerCard(String8("Ann"), 33, String8("FR"), QK_Dancercard::AGE_BRACKET_20_29,
                                        QK_Dancercard::GENDER_GIRL, 68, false),
              nullptr);
    QK_Dancercard* bo = game.addNewUserDancerCard(String8("Bo"), 0xFFFFFFFFu, String8(), QK_Dancercard::AGE_BRACKET_NONE,
                                                  QK_Dancercard::GENDER_NONE, 48, true);
    ASSERT_NE(bo, nullptr);
    // This link is what puts card 5 in the record's first-player field; with nobody linked to a
    // user card the field was -1.
    bo->linkWithPlayer(PLAYER_0);
    const std::string two = "0000000f" + kSlotStatistics + "00000002" +
                            // Ann: country 33, "FR", "Ann", "20_29", "Girl", id 4, not automatic, avatar 68.
                            "00000021" "00000002" "4652" "00000003" "416e6e" "00000005" "32305f3239" "00000004" "4769726c"
                            "00000004" "00000000" "0000000000000044" + zeros(88) +
                            // Bo: no country, empty texts, id 5, automatic, avatar 48.
                            "ffffffff" "00000000" "00000002" "426f" "00000000" "00000000" "00000005" "00000001"
                            "0000000000000030" + zeros(88) +
                            "00000005" "00000001" "00000000" "00000001" "00000000" "00000001";
    EXPECT_EQ(table.save(), two);

    // Read back into a fresh manager: the same record, the first player on Bo.
    CardTable other;
    // The fresh manager already has its four slot cards. Loading fills in their statistics and
    // adds the user cards under their saved ids, 4 and 5.
    ASSERT_EQ(other.load(two), 1);
    // Saving what was just loaded must give the same text, so a field that is read but not kept,
    // or kept in the wrong place, shows up here.
    EXPECT_EQ(other.save(), two);
    EXPECT_EQ(other.ids(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(other.game().getUserDancerCardsNumbers(), 2u);
    EXPECT_EQ(other.game().getDancercard(5)->getLinkedPlayerId(), PLAYER_0);
    EXPECT_EQ(other.game().getOption(QK_GameManager::AutoDanceOption), 1);
    EXPECT_EQ(other.game().getOption(QK_GameManager::FeedbackOption), 0);
    EXPECT_EQ(other.game().getOption(4), 0);
    EXPECT_EQ(other.game().isVortaTitleScreenActivated(), 1);
}

TEST(QK_GameManagerRecord, EarlierVersions)
{
    // Version 13: statistics without horoscopes (44 bytes a slot), no user
    // card, options, and no title flag, which keeps its value.
    {
        CardTable table;
        // Set before loading, so that a loader which cleared the flag for want of a saved value
        // would be caught.
        table.game().setVortaTitleScreenActivated(1);
        ASSERT_EQ(table.load("0000000d" "00000009" + zeros(40) + zeros(44 * 3) + "00000000" "ffffffff" "00000000"
                             "00000001" "00000000" "00000001"),
                  1);
        EXPECT_EQ(table.game().isVortaTitleScreenActivated(), 1);
        EXPECT_EQ(table.game().getDancercard(0)->m_OnlineScore, 9u);
        EXPECT_EQ(table.game().getOption(QK_GameManager::HelpScreensOption), 1);
        EXPECT_EQ(table.game().getOption(QK_GameManager::PictoOption), 0);
        // Loading leaves the version of the record behind, 0x0d, although saving writes 15.
        EXPECT_EQ(table.game().getSaveVersion(), 13u);
    }
    // Version 12: the whole card list replaces the cards. Card 0 stays slot
    // 0's; slots 1 to 3 lost theirs and get new ones after the last id; the
    // other card takes the first user slot.
    {
        CardTable table;
        const std::string fullCard5 = "ffffffff" "00000000" "00000003" "4f6c64" "00000000" "00000000" "00000005"
                                      "00000000" "0000000000000016" + zeros(44);
        const std::string fullCard0 = "ffffffff" "00000000" "00000000" "00000000" "00000000" "00000000" "00000001"
                                      "000000000000002d" "0000000b" + zeros(40);
        // After the version comes one more word, then the card count 2 and the two whole cards.
        // Each carries its own id, automatic flag and avatar along with 44 bytes of statistics.
        // The first player's card, 5, and four options close the record.
        ASSERT_EQ(table.load("0000000c" "00000000" "00000002" + fullCard0 + fullCard5 + "00000005" "00000000"
                             "00000000" "00000000" "00000000"),
                  1);
        // Cards 0 and 5 come from the record. The highest id is 5, so the new cards of slots 1, 2
        // and 3 become 6, 7 and 8, and a slot's number no longer equals its card's id.
        EXPECT_EQ(table.ids(), (std::vector<int>{0, 5, 6, 7, 8}));
        EXPECT_EQ(table.game().getDancercard(0)->m_OnlineScore, 11u);
        // Slots must be looked up through getDefaultDancercardId here, since using the slot number
        // as an id would ask for cards 1 to 3, which are gone.
        for (s32 slot = 0; slot < 4; ++slot)
            EXPECT_NE(table.game().getDancercard(table.game().getDefaultDancercardId(QK_PlayerId(slot))), nullptr) << slot;
        EXPECT_EQ(table.game().getDefaultDancercardId(PLAYER_1), 6);
        EXPECT_EQ(table.game().getUserDancercardId(0), 5);
        EXPECT_EQ(table.game().getUserDancercardId(1), -1);
        EXPECT_EQ(table.game().getDancercard(5)->m_name, String8("Old"));
        EXPECT_EQ(table.game().getDancercard(5)->getLinkedPlayerId(), PLAYER_NONE) << "the old first player is not applied";
    }
}

TEST(QK_GameManagerRecord, DamagedRecordsChangeNothing)
{
    CardTable source;
    playSlotZero(source.game());
    source.game().addNewUserDancerCard(String8("Ann"), 33, String8("FR"), QK_Dancercard::AGE_BRACKET_20_29,
                                       QK_Dancercard::GENDER_GIRL, 68, false);
    source.game().addNewUserDancerCard(String8("Bo"), 1, String8(), String8(), String8(), 48, true);
    const std::string good = source.save();
    // One well-formed user card: country 0, four empty texts, id 4, not automatic, avatar 1 and
    // empty statistics.
    const std::string user = zeros(4) + "00000000" "00000000" "00000000" "00000000" "00000004" "00000000"
                             "0000000000000001" + zeros(88);
    // What follows the user cards: no first-player card, four options switched on and the title
    // flag off.
    const std::string tail = "ffffffff" "00000001" "00000001" "00000001" "00000001" "00000000";
    std::string nine = "0000000f" + zeros(88 * 4) + "00000009";
    for (int i = 0; i < 9; ++i)
        nine += user;
    // Each row is right up to the field it is about. The first 8 digits are the version word, so
    // good.substr(8) keeps the body; zeros(20) covers the country and four empty texts before a
    // card's id; 40 bytes precede a slot's song count.
    std::vector<std::pair<std::string, std::string>> cases = {
            {"version 0", "00000000"},
            {"version 16", "00000010" + good.substr(8)},
            {"nine user cards", nine + tail},
            {"a user count past the bytes", "0000000f" + zeros(88 * 4) + "7fffffff" + tail},
            {"a hostile name length", "0000000f" + zeros(88 * 4) + "00000001" "00000000" "00000000" "7fffffff" + zeros(200)},
            {"a hostile song count", "0000000f" "00000000" + zeros(36) + "fffffff0" + zeros(200)},
            {"a user card reusing a slot id", "0000000f" + zeros(88 * 4) + "00000001" + zeros(20) + "00000002" +
                                                       zeros(12) + zeros(88) + tail},
            {"a negative card id", "0000000f" + zeros(88 * 4) + "00000001" + zeros(20) + "ffffffff" + zeros(12) +
                                           zeros(88) + tail},
            {"an old list past the bytes", "0000000c" "00000000" "7fffffff" + zeros(300)},
    };
    // Cut after every byte of a good record (every field of it).
    for (size_t cut = 0; cut + 2 < good.size(); cut += 2)
        cases.emplace_back("cut at byte " + std::to_string(cut / 2), good.substr(0, cut));

    CardTable table;
    // This table differs from the good record in its user card, name and country, so a field taken
    // over before the refusal would change the saved text.
    playSlotZero(table.game());
    table.game().addNewUserDancerCard(String8("Cy"), 2, String8("DE"), String8(), String8(), 8, false);
    table.game().setOptions(0, 1, 0, 1);
    const std::string before = table.save();
    LogSilencer quiet;
    // One table goes through the whole list, so a trace left by any refused record also fails the
    // rows after it.
    for (const auto& [what, hex] : cases)
    {
        EXPECT_EQ(table.load(hex), 0) << what;
        EXPECT_EQ(table.save(), before) << what;
    }
    EXPECT_EQ(table.ids(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The cut records failed because they were cut, not because of their contents, and the
    // refusals have not kept the manager from loading.
    EXPECT_EQ(table.load(good), 1) << "the good record itself is taken";
}

TEST(QK_GameManagerCards, IdsSlotsAndDeletion)
{
    CardTable table;
    QK_GameManager& game = table.game();
    EXPECT_EQ(game.getDancercard(2)->m_avatarId, 8u);
    EXPECT_EQ(game.getDancercard(3)->m_avatarId, 22u);
    EXPECT_EQ(game.getDancercard(0)->m_isAutoGenerated, 1);
    EXPECT_TRUE(game.isDancercardDefault(3));
    EXPECT_FALSE(game.isDancercardDefault(4));
    // Eight user cards is the limit. They get the ids 4 to 11, which with the four slot cards
    // makes 12.
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(game.addNewUserDancerCard(String8("U"), 0, String8(), String8(), String8(), 45, false), nullptr) << i;
    EXPECT_EQ(game.addNewUserDancerCard(String8("Ninth"), 0, String8(), String8(), String8(), 45, false), nullptr);
    EXPECT_EQ(game.getDancercardCount(), 12u) << "a refused card is not made";
    EXPECT_EQ(game.getUserDancerCardsNumbers(), 8u);
    EXPECT_EQ(game.getDancercardCreatedNumbers(), 8u);
    // Deleting the last card frees its id and its slot for the next card.
    game.getDancercard(11)->linkWithPlayer(PLAYER_2);
    game.deleteDancercard(11);
    EXPECT_EQ(game.getDancercard(11), nullptr);
    EXPECT_EQ(game.getUserDancerCardsNumbers(), 7u);
    EXPECT_EQ(game.getDancercard(2)->getLinkedPlayerId(), PLAYER_2) << "player 2 back on his slot card";
    EXPECT_EQ(game.getPlayerById(PLAYER_2)->m_dancercardID, 2);
    const QK_Dancercard* next = game.addNewUserDancerCard(String8("New"), 0, String8(), String8(), String8(), 45, false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m_uniqueID, 11);
    // User slots count from 0, so the eighth slot, number 7, holds the card with id 11 again.
    EXPECT_EQ(game.getUserDancercardId(7), 11);
    // An id no card has is ignored, and the count stays at 12.
    game.deleteDancercard(42);
    EXPECT_EQ(game.getDancercardCount(), 12u);
}

TEST(QK_GameManagerCards, SteppingSkipsWhatThePlayerCannotTake)
{
    CardTable table;
    QK_GameManager& game = table.game();
    for (int i = 0; i < 3; ++i)
        game.addNewUserDancerCard(String8("U"), 0, String8(), String8(), String8(), 45, false);
    // Cards 0 to 3 by slot; 4 is player 2's, 5 and 6 are free.
    game.getDancercard(1)->linkWithPlayer(PLAYER_1);
    game.getDancercard(4)->linkWithPlayer(PLAYER_2);
    // A player's own slot card stays open to him while he is linked to it; the next check shows
    // that a linked user card does not.
    EXPECT_TRUE(game.isDancercardAvailableForPlayer(*game.getDancercard(1), PLAYER_1));
    EXPECT_FALSE(game.isDancercardAvailableForPlayer(*game.getDancercard(4), PLAYER_2)) << "linked, even to him";
    // Card 5 is free, so the refusal is about the player: PLAYER_4 is not connected.
    EXPECT_FALSE(game.isDancercardAvailableForPlayer(*game.getDancercard(5), PLAYER_4));
    // From card 1, the slot cards 2 and 3 belong to others and card 4 is linked, which leaves 5.
    // Backwards, card 0 is passed over and the search goes on from the end, at 6.
    EXPECT_EQ(game.getNextDancercard(1)->m_uniqueID, 5);
    EXPECT_EQ(game.getPreviousDancercard(1)->m_uniqueID, 6) << "wrapping round";
    EXPECT_EQ(game.getNextDancercard(5)->m_uniqueID, 5) << "an unlinked card stays";
    EXPECT_EQ(game.getNextDancercard(77), nullptr);
    // The fourth player is connected only now, to have someone who can take the last free card.
    game.connectPlayer(QK_Player(PLAYER_3, COACH_NONE, 3, false));
    game.getDancercard(5)->linkWithPlayer(PLAYER_0);
    game.getDancercard(6)->linkWithPlayer(PLAYER_3);
    EXPECT_EQ(game.getNextDancercard(1)->m_uniqueID, 1) << "nothing free: the starting card";
    EXPECT_EQ(game.getPreviousDancercard(1)->m_uniqueID, 1);
}

} // namespace
