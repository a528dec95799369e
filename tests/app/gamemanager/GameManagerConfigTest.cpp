/*
 * Cooks one text configuration into the binary and the load-in-place form, reads each back and
 * compares the fields and getters with the values in the text. A second test fills a configuration
 * by hand to check the defaults and what the getters answer for absent entries. The last one cuts
 * the cooked bytes at each length or overwrites counts and lengths, and expects null instead of a
 * template. Its offsets are worked out from the order of the statements in the source text, so a
 * change to the fields or to the end of that text must be matched there.
 */
#include "DataCook.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/Log.h"
#include "engine/resources/TemplateDatabase.h"
#include "gameplay/PlayerIDInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Config = QK_GameManagerConfig_Template;

// Every statement of the game's part once, with values unlike the defaults.
// The edition 74565 (0x12345) marks where the game's fields start.
const char* const kSource = R"(class QK_GameManagerConfig_Template
maxLocalPlayers 4
player player1
qkVersion 74565
qkPath 5 world/qk5/
qkPath 74565 world/mine/
dbPath world/database/
dbPath world/older/
attractWaitingTime 90
sweat 0.1 0.2 0.3 0.4 0.5
songDbScene world/songs.isc
editorSongDbScene world/editor_songs.isc
avatarDbScene world/avatars.isc
avatarsFolder avatars/
camera maincam world/cameras/a.tpl
cursor hand world/cursors/hand.tpl
uiScene lobby world/ui/lobby.isc
genericStage stage1 world/stages/one.isc
howto shake world/howto/shake.tpl
bonusMalus 0
scoring 0.21 0.76 0.26 0.81 3.1 0.61 0.06
penalties 5 6 7 8
onFire 2.5 1.25 1.75
horoscope 1 2 3 4 5 6 7 8 9 10 11 12 13 14
mojo 10 20 30 -4
boosts 0.5 0.6 0.7 0.8 0.9 1.5
menuAssets 0 12
assetFormat default covers/%s.tga
defaultAsset default covers/none.tga
cover 3 world/covers/main.tpl
sweatProgram 7
sweatProgram 9
mashUpDate jan 101
mashUpAvatar jan 202
mojoPrice hat -3
welcomeBackFrequency 12
creditsTextbox world/credits.tpl
avatarMinAnimHudDuration 0.75
b2bMap SongA
)";

// Returns a value, so it can only use EXPECT: a failed cook is reported and the bytes are returned
// as they are.
std::vector<u8> cook(const std::string& source, QANTools::TemplateForm form)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
    return bytes;
}

const TemplateDatabase::ClassInfo& info()
{
    return TemplateDatabase::classInfoOf<Config>();
}

// The size is passed apart from the vector so that a test can offer only the first part of a file.
// The caller destroys the result.
TemplateObj* read(const std::vector<u8>& bytes, bool inPlace, u32 size)
{
    return inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), size, info())
                   : TemplateDatabase::readTemplateBinary(bytes.data(), size, info());
}

// Returns void so that it can use ASSERT. A failed ASSERT leaves only this function, and the
// caller still reaches its destroyTemplate().
void expectSource(const Config& c)
{
    EXPECT_EQ(c.m_maxLocalPlayers, 4u);
    ASSERT_EQ(c.m_playersIDInfo.size(), 1u);
    EXPECT_EQ(c.m_qkVersion, 74565);
    EXPECT_EQ(c.getQKPath(5), String8("world/qk5/"));
    EXPECT_EQ(c.getQKPath(74565), String8("world/mine/"));
    // Index 1 is the second dbPath line: the paths keep the order of the text.
    EXPECT_EQ(c.getDBPath(1), String8("world/older/"));
    EXPECT_EQ(c.getAttractWaitingTime(), 90.0f);
    // Compared exactly: the text 0.1 must become the same float as the literal 0.1f and pass
    // through the file unchanged.
    EXPECT_EQ(c.getSweatCaloriesPerSecond(), 0.1f);
    EXPECT_EQ(c.getSweatMetValue(), 0.2f);
    EXPECT_EQ(c.getOtherMetValue(), 0.3f);
    EXPECT_EQ(c.getSweatMagicMult(), 0.4f);
    EXPECT_EQ(c.getSweatMagicAdd(), 0.5f);
    // The argument chooses between the two scenes: 0 gives the songDbScene line, 1 the
    // editorSongDbScene line.
    EXPECT_EQ(c.getSongDbScene(0), Path("world/songs.isc"));
    EXPECT_EQ(c.getSongDbScene(1), Path("world/editor_songs.isc"));
    EXPECT_EQ(c.m_avatarDbScene, Path("world/avatars.isc"));
    EXPECT_EQ(c.m_avatarsFolder, String8("avatars/"));
    EXPECT_EQ(c.getCameraAct("maincam"), Path("world/cameras/a.tpl"));
    EXPECT_EQ(c.getCursorAct("hand"), Path("world/cursors/hand.tpl"));
    EXPECT_EQ(c.getUiScene("lobby"), Path("world/ui/lobby.isc"));
    EXPECT_EQ(c.getGenericStage("stage1"), Path("world/stages/one.isc"));
    EXPECT_EQ(c.getHowtoAssetPath("shake"), Path("world/howto/shake.tpl"));
    const ScoringParams& s = c.m_scoringParams;
    EXPECT_EQ(s.m_useBonusMalus, 0);
    // Listed in the order of the scoring statement, so the index in a failure message is the
    // position of the value on that line.
    const f32 scoring[] = {s.m_noMovePenaltyEnergyAmountCeil, s.m_charityEnergyFactorFloor,
                           s.m_perfectMalusEnergyFactorCeil, s.m_defaultDistanceLowThreshold,
                           s.m_defaultDistanceHighThreshold, s.m_autoCorrelationDetectionThreshold,
                           s.m_partsDirectionNotSureTolerance};
    const f32 expected[] = {0.21f, 0.76f, 0.26f, 0.81f, 3.1f, 0.61f, 0.06f};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_EQ(scoring[i], expected[i]) << "scoring " << i;
    // The four cooked penalties, then six copies of the fourth.
    const s32 penalties[] = {5, 6, 7, 8, 8, 8, 8, 8, 8, 8};
    for (u32 i = 0; i < ScoringParams::DIRECTION_TENDENCY_COUNT; ++i)
        EXPECT_EQ(s.m_penaltyByNegativePartsDirectionTendency[i], penalties[i]) << "penalty " << i;
    EXPECT_EQ(s.onFire(), 2.5f);
    EXPECT_EQ(s.m_onFireX360, 1.25f);
    EXPECT_EQ(s.m_onFireDurango, 1.75f);
    // These are the first and last of fourteen values, 1 and 14. A value skipped or read twice in
    // between would shift the last one.
    EXPECT_EQ(c.m_horoscopeParams.m_lvl_LowEnergy, 1.0f);
    EXPECT_EQ(c.m_horoscopeParams.m_thd_GoodDirectionRatio, 14.0f);
    // The second and fourth of 10 20 30 -4; the fourth also shows that the sign survives.
    EXPECT_EQ(c.m_mojoParams.m_MojoBonusMaxAmount, 20);
    EXPECT_EQ(c.m_mojoParams.m_MojoBonusRandomNegativeAdjustment, -4);
    EXPECT_EQ(c.m_kinectScoringParams.m_multiPlayerScoreBoosts[5], 1.5f);
    ASSERT_EQ(c.m_menuAssetsParams.size(), 1u);
    const Config::MenuAssetsCacheParams& cache = c.m_menuAssetsParams[0];
    // In "menuAssets 0 12" the 0 is the asset type and 12 the limit. The assetFormat and
    // defaultAsset lines that follow it belong to this same entry.
    EXPECT_EQ(cache.m_assetsType, MenuAssetType_Cover);
    EXPECT_EQ(cache.m_maxAssets, 12u);
    EXPECT_EQ(cache.m_assetPathFormats.find(StringID("default"))->second, String8("covers/%s.tga"));
    EXPECT_EQ(cache.m_defaultAssets.find(StringID("default"))->second, Path("covers/none.tga"));
    ASSERT_EQ(c.m_coverInstanceParams.size(), 1u);
    EXPECT_EQ(c.m_coverInstanceParams[0].m_coverType, CVF_COVERTYPE_MAIN);
    EXPECT_EQ(c.m_coverInstanceParams[0].m_coverActorPath, Path("world/covers/main.tpl"));
    ASSERT_EQ(c.m_sweatPrograms.size(), 2u);
    EXPECT_EQ(c.m_sweatPrograms[1], 9u);
    EXPECT_EQ(c.m_monthlyMashUpDates.find(StringID("jan"))->second, 101u);
    EXPECT_EQ(c.m_monthlyMashUpAvatars.find(StringID("jan"))->second, 202u);
    EXPECT_EQ(c.getMojoPrice("hat"), -3);
    EXPECT_EQ(c.getHappyToSeeYouAgainPopupFrequency(), 12u);
    EXPECT_EQ(c.m_creditsTextboxPath, Path("world/credits.tpl"));
    EXPECT_EQ(c.getAvatarMinAnimHudDuration(), 0.75f);
    ASSERT_EQ(c.m_b2bMaps.size(), 1u);
    EXPECT_EQ(c.m_b2bMaps[0], String8("SongA"));
}

TEST(QK_GameManagerConfig, ToolMadeFileReadsBackInBothForms)
{
    for (bool inPlace : {false, true})
    {
        const std::vector<u8> bytes =
            cook(kSource, inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary);
        TemplateObj* t = read(bytes, inPlace, u32(bytes.size()));
        ASSERT_NE(t, nullptr) << "in place " << inPlace;
        // The template itself must know which form it came from.
        EXPECT_EQ(t->isLoadedInPlace(), inPlace);
        expectSource(*static_cast<const Config*>(t));
        TemplateDatabase::destroyTemplate(t);
    }
}

// Works on a configuration built in memory, without a file, so the values not set here are the
// constructor's.
TEST(QK_GameManagerConfig, GettersOfAbsentEntriesAndDefaults)
{
    Config c;
    // The version key is the id of the version's decimal text.
    c.m_qkPathes[StringID("5")] = String8("five");
    EXPECT_EQ(c.getQKPath(5), String8("five"));
    // 50 begins with the stored key's digit 5 but is a different text, so it must not find the
    // entry.
    EXPECT_EQ(c.getQKPath(50), String8::emptyString);
    EXPECT_EQ(c.getCameraAct("nocam"), Path::EmptyPath);
    c.m_dbPathes.push_back(String8("db"));
    EXPECT_EQ(c.getDBPath(0), String8("db"));
    // One past the only entry: the getter answers with the empty string instead of indexing the
    // vector.
    EXPECT_EQ(c.getDBPath(1), String8::emptyString);
    EXPECT_EQ(c.getMojoPrice("none"), 0);
    EXPECT_EQ(c.m_qkVersion, -1);
    EXPECT_EQ(c.getAttractWaitingTime(), 180.0f);
    EXPECT_EQ(c.getHappyToSeeYouAgainPopupFrequency(), 30u);
    // Index 9 is the last of the ten penalties.
    EXPECT_EQ(c.m_scoringParams.m_penaltyByNegativePartsDirectionTendency[9], ScoringParams::NO_PENALTY);
}

// The bytes of the game's fields start right after the marked edition.
size_t editionAt(const std::vector<u8>& bytes)
{
    // 74565 is 0x00012345, stored with its highest byte first.
    const u8 mark[] = {0x00, 0x01, 0x23, 0x45};
    // Written as i + 4 <= size because size - 4 would wrap to a huge number for fewer than four
    // bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::equal(mark, mark + 4, bytes.begin() + std::ptrdiff_t(i)))
            return i;
    // The size stands for "not found"; the caller checks for it before using the offset.
    return bytes.size();
}

TEST(QK_GameManagerConfig, DamagedFilesFailCleanly)
{
    // The cuts below make one failing read per byte of the file, so the log is silenced for the
    // length of the test.
    LogSilencer quiet;
    for (bool inPlace : {false, true})
    {
        const std::vector<u8> bytes =
            cook(kSource, inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary);
        // A cut anywhere: inside the base group, the horoscope, the maps,
        // the objects and the lists.
        for (u32 size = 0; size < bytes.size(); ++size)
        {
            TemplateObj* t = read(bytes, inPlace, size);
            EXPECT_EQ(t, nullptr) << "in place " << inPlace << ", cut at " << size;
            // Gets null when all is well; if the expectation above failed, it frees the template
            // that came back.
            TemplateDatabase::destroyTemplate(t);
        }
        const size_t edition = editionAt(bytes);
        ASSERT_LT(edition, bytes.size());
        // After the edition: six floats, then the root-path map's count, the
        // first key and the first value's length.
        const size_t mapCount = edition + 4 + 6 * 4;
        // Skips the four-byte count and the four-byte key. Counted from the start of the edition,
        // the map count is at 4 + 24 = 28 and this length at 36.
        const size_t stringLength = mapCount + 8;
        struct Hostile
        {
            const char* what;
            size_t at;
            u32 value;
        };
        // Each field gets a huge value and a moderate one. The huge one can wrap in 32-bit sums,
        // as 0xFFFFFFF0 + 0x40 gives 0x30, and so slip past a careless bounds check; the moderate
        // one does not wrap but still asks for more than the file holds.
        const Hostile cases[] = {
            {"map count", mapCount, 0xFFFFFFFFu},
            {"map count past the bytes left", mapCount, 0x00010000u},
            {"string length", stringLength, 0xFFFFFFF0u},
            {"string length past the bytes left", stringLength, 0x00001000u},
        };
        for (const Hostile& h : cases)
        {
            std::vector<u8> damaged = bytes;
            // Writes the value highest byte first, as the file stores it: 0x00010000 becomes 00 01
            // 00 00.
            for (u32 b = 0; b < 4; ++b)
                damaged[h.at + b] = u8(h.value >> (24 - 8 * b));
            TemplateObj* t = read(damaged, inPlace, u32(damaged.size()));
            EXPECT_EQ(t, nullptr) << h.what << ", in place " << inPlace;
            TemplateDatabase::destroyTemplate(t);
        }
        // A hostile count of the last vector (the song list closing the file).
        std::vector<u8> lastVector = cook(std::string(kSource) + "b2bMap SongB\n",
                                          inPlace ? QANTools::TemplateForm::LoadInPlace : QANTools::TemplateForm::Binary);
        // The file ends with a count of four bytes and two songs, each a four-byte length and five
        // characters. Stepping back 9 + 9 + 4 = 22 bytes lands on the count.
        const size_t tail = lastVector.size() - (4 + 5) - (4 + 5) - 4;
        // The lowest byte of the count is its fourth. Finding 2 there, for SongA and SongB, proves
        // the offset before anything is damaged.
        ASSERT_EQ(lastVector[tail + 3], 2u) << "the song list's count";
        // Changes only the highest byte, so the count goes from 2 to 0x7F000002, still positive
        // when read as signed.
        lastVector[tail] = 0x7F;
        TemplateObj* t = read(lastVector, inPlace, u32(lastVector.size()));
        EXPECT_EQ(t, nullptr) << "vector count, in place " << inPlace;
        TemplateDatabase::destroyTemplate(t);
    }
}

} // namespace
