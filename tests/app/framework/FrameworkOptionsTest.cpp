// The option table of start-up, and the host's command line that feeds it.

#include "FrameworkTestSupport.h"

#include "appFramework/HostOptions.h"
#include "appFramework/StartMapTapeInputs.h"
#include "core/common/CommandArgs.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "platform/dvd/dvd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Start-up options are checked here in two separate stages. HostOptions::parse splits an argv into
// the host's own settings and a semicolon-joined option text; ApplicationFramework::readArgs reads
// such a text into the XMLConfig singleton and the framework's own fields. The two stages meet
// only in the format of that text, since no test passes the result of one to the other. Most tests
// walk a table whose rows hold an input and the outcome it must give. The readArgs test builds and
// destroys the singletons around each row, while the parse tests need none. The last test covers
// the line readers of StartMapTapeInputs, which change their output arguments only for a line they
// accept.
struct OptionCase
{
    const char* commandLine;
    // Takes the framework as well as the config because the outcome of "fastexit" is kept in
    // ApplicationFramework::m_forceFastExit, not in XMLConfig.
    std::function<bool(const XMLConfig&, const ApplicationFramework&)> holds;
};

// Copies into a std::string so that == in the rows compares characters; comparing the raw pointers
// would compare addresses.
std::string text(const String8& s)
{
    return s.cStr();
}

// Each row starts from fresh singletons, so a predicate checks just the fields its options touch.
// Many switches react to one exact value: "nologos=2" and "editor=2" leave their defaults
// standing, while "no_soundfree=3" still switches sound freeing off. A repeated option does not
// undo the first: after "nologos=1;nologos=0" the logos stay off. For "root", a slash is added
// when the path has no separator at its end, so "songs" becomes "songs/", but "songs/" and
// "songs\" are kept as they are.
const OptionCase s_optionCases[] = {
    {"", [](const XMLConfig& c, const ApplicationFramework& f) {
         // The defaults with no options at all, against which the other rows are read. The assert
         // flag starts with all 32 bits set, the same value "assert=-1" gives, because -1
         // converted to an unsigned 32-bit number wraps to 0xFFFFFFFF.
         return c.m_enableBootLogos == 1 && c.m_enableSave == 1 && c.m_enableTRC == 1 && c.m_enableRewards == 1 &&
                c.m_language == -1 && c.m_FPS == 0.0f && c.m_root.isEmpty() && c.m_mapName.isEmpty() &&
                c.m_assertFlag == 0xFFFFFFFFu && c.m_noSound == 0 && c.m_doFreesounds == 1 && c.m_loadGame == 1 &&
                f.m_forceFastExit == ApplicationFramework::FAST_EXIT_NOT_FORCED;
     }},
    {"nologos=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableBootLogos == 0; }},
    {"nologos=1;nologos=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableBootLogos == 0; }},
    {"nologos=2", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableBootLogos == 1; }},
    {"nosave=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableSave == 0; }},
    {"notrc=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableTRC == 0; }},
    {"norewards=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_enableRewards == 0; }},
    {"no_soundfree=3", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_doFreesounds == 0; }},
    {"editor=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_loadGame == 0; }},
    {"editor=2", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_loadGame == 1; }},
    {"fastexit=1", [](const XMLConfig&, const ApplicationFramework& f) { return f.m_forceFastExit == 1; }},
    {"fastexit=7", [](const XMLConfig&, const ApplicationFramework& f) { return f.m_forceFastExit == 0; }},
    {"assert=-1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_assertFlag == 0xFFFFFFFFu; }},
    {"assert=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_assertFlag == 0; }},
    {"assert=12", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_assertFlag == 12; }},
    {"lip=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_lipEnable == 1; }},
    {"lip=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_lipEnable == 0; }},
    {"remote=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_isRemoteMode == 1; }},
    {"remote=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_isRemoteMode == 0; }},
    {"silent=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_isSilent == 1; }},
    {"root=songs", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_root) == "songs/"; }},
    {"root=songs/", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_root) == "songs/"; }},
    {"root=songs\\", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_root) == "songs\\"; }},
    {"map=world/menu.isc", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_mapName) == "world/menu.isc"; }},
    {"world/Menu.isc", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_mapName) == "world/Menu.isc"; }},
    {"language=3", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_language == 3; }},
    {"waitvbl=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_waitVBL == 0; }},
    {"waitvbl=5", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_waitVBL == 1; }},
    {"shadersFolder=fx", [](const XMLConfig& c, const ApplicationFramework&) { return text(c.m_shadersFolder) == "fx"; }},
    {"hiddenatboot=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_hiddenAtBoot == 1; }},
    {"fps=50", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_FPS == 50.0f; }},
    // "nosound" counts when present, whatever its value.
    {"nosound=0", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_noSound == 1; }},
    {"player_nodamage=1", [](const XMLConfig& c, const ApplicationFramework&) { return c.m_playerNoDamage == 1; }},
    {"disableautofocus=1;disablestats=1", [](const XMLConfig& c, const ApplicationFramework&) {
         // Two options in one text, parted by a semicolon: both must take effect.
         return c.m_disableAutofocus == 1 && c.m_disableStats == 1;
     }},
    {"onlinemode=1", [](const XMLConfig& c, const ApplicationFramework&) {
         // Online mode without an "onlinesession" still gets a session name, the placeholder text.
         return c.m_onlineMode == 1 && text(c.m_onlineSessionName) == "UNSET_NAME";
     }},
    {"onlinemode=0;onlinesession=x", [](const XMLConfig& c, const ApplicationFramework&) {
         // A session name is dropped when online mode is off: "onlinesession=x" leaves the field
         // empty.
         return c.m_onlineMode == 0 && c.m_onlineSessionName.isEmpty();
     }},
};

} // namespace

// A row that fails is reported with its option text and the loop goes on. EXPECT is used rather
// than ASSERT, since leaving the function early would skip Singletons::destroy and leave the
// singletons up for later tests.
TEST(FrameworkOptions, TableOfOptions)
{
    for (const OptionCase& c : s_optionCases)
    {
        // Has to come first in each round: the row's outcome is read from the m_Config singleton,
        // and a new one per row keeps an earlier row's settings from showing up in a later one.
        Singletons::init();
        {
            // The inner braces end the framework's life before Singletons::destroy, so its
            // destructor runs while the singletons still exist.
            QANTest::TestFramework framework;
            // "map" is handed over apart from the option text. The row "world/Menu.isc" has no
            // name of its own and must still end up in m_mapName, with its capital letter kept.
            CommandArgs options(String8("map"), String8(c.commandLine));
            framework.readArgs(options);
            EXPECT_TRUE(c.holds(*Singletons::get()->m_Config, framework)) << "options: '" << c.commandLine << "'";
        }
        Singletons::destroy();
    }
}

// Covers what is left for the game once the host's options are gone: leading dashes are dropped, a
// switch without a value gets "=1", and the pieces are joined with semicolons in the order given.
TEST(HostOptions, CommandLineBecomesTheOptionText)
{
    struct Case
    {
        std::vector<const char*> args;
        const char* optionText;
        // Full texts in the order they are raised; an empty list means that the row must raise
        // none.
        std::vector<std::string> warnings;
    };
    // In the "--headless" row, "120" and "d" must be used up as the values of "--frames" and
    // "--data". Taken as loose words they would be passed on like "world/menu.isc" in the row
    // above, and the text would not be just "fps=30". "--NoLogos" keeps its capitals in the text
    // yet raises no warning, so the check for known names ignores case.
    const Case cases[] = {
        {{}, "", {}},
        {{"--nologos=1"}, "nologos=1", {}},
        {{"--nosound"}, "nosound=1", {}},
        {{"--nologos", "--language=3", "world/menu.isc"}, "nologos=1;language=3;world/menu.isc", {}},
        {{"--headless", "--frames", "120", "--data", "d", "--fps=30"}, "fps=30", {}},
        {{"--shadersFolder=fx", "--NoLogos"}, "shadersFolder=fx;NoLogos=1", {}},
        // The map takes its path after a space too.
        {{"--map", "world/menu.isc", "--nosave"}, "map=world/menu.isc;nosave=1", {}},
        {{"--map=world/menu.isc"}, "map=world/menu.isc", {}},
        // A name start-up does not read is reported, and still passed on;
        // bare "name=value" pieces are the game's own grammar and pass quietly.
        {{"--nologo", "--frame=3", "cheat=1"}, "nologo=1;frame=3;cheat=1",
         {"unknown option '--nologo' (passed to the game as it is; see qk --help)",
          "unknown option '--frame=3' (passed to the game as it is; see qk --help)"}},
    };
    for (const Case& c : cases)
    {
        // The program name fills argv[0] as it does in main, so the row with no arguments is
        // parsed with a count of 1.
        std::vector<const char*> argv = {"qk"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        HostOptions options = HostOptions::parse(int(argv.size()), argv.data());
        EXPECT_TRUE(options.error.empty()) << options.error;
        EXPECT_EQ(options.optionText, c.optionText);
        // The whole list is compared, so a warning raised for a known name fails the row just as a
        // missing one does.
        EXPECT_EQ(options.warnings, c.warnings) << c.optionText;
    }
}

// Host options may be written "--name value" or "--name=value", and the arrays mix both forms.
// Each parse replaces the whole options object, so nothing set by an earlier array carries over to
// the checks after it.
TEST(HostOptions, HostOptionsAreTakenOut)
{
    const char* argv[] = {"qk", "--data=dir", "--save-dir", "save", "--headless", "--frames=12", "--replay", "r.rec", "--verbose",
                          "--show-collision", "--no-help-screens"};
    // The count is the array's length, program name included. These arrays have no closing null
    // entry, so a changed array needs its count changed too.
    HostOptions options = HostOptions::parse(11, argv);
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.dataDir, "dir");
    EXPECT_EQ(options.saveDir, "save");
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 12u);
    EXPECT_EQ(options.replayFile, "r.rec");
    EXPECT_TRUE(options.verbose);
    EXPECT_TRUE(options.showCollision);
    EXPECT_TRUE(options.noHelpScreens);
    // Everything in this array belongs to the host, so nothing may be left for the game.
    EXPECT_TRUE(options.optionText.empty());
    // A headless run always steps a fixed clock.
    EXPECT_TRUE(options.fixedStep);
    // Options that were not given read as empty text or 0.
    EXPECT_TRUE(options.recordFile.empty());
    EXPECT_EQ(options.digestEvery, 0u);
    EXPECT_EQ(options.drawThreads, 0u);

    const char* windowed[] = {"qk", "--record", "out.qkrr", "--digest-every=60", "--fixed-step", "--audio-out", "a.wav",
                              "--audio=host", "--draw-threads", "3"};
    options = HostOptions::parse(10, windowed);
    EXPECT_EQ(options.drawThreads, 3u);
    EXPECT_EQ(options.audioOut, "a.wav");
    EXPECT_EQ(options.audioOutput, "host");
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_FALSE(options.headless);
    EXPECT_TRUE(options.fixedStep);
    EXPECT_EQ(options.recordFile, "out.qkrr");
    EXPECT_EQ(options.digestEvery, 60u);
    EXPECT_TRUE(options.optionText.empty());
    // Starting two entries in, "out.qkrr" takes the program name's place and "--digest-every=60"
    // is the one option read. With neither "--headless" nor "--fixed-step" the clock is not fixed.
    EXPECT_FALSE(HostOptions::parse(2, windowed + 2).fixedStep); // a window runs on real time

    const char* music[] = {"qk", "--map-music-input", "mood=1@300"};
    options = HostOptions::parse(3, music);
    EXPECT_TRUE(options.error.empty()) << options.error;
    // The value is kept as one string, although its form is checked during the parse: "mood=1"
    // without a frame is refused in the table of bad arguments.
    EXPECT_EQ(options.mapMusicInput, "mood=1@300");

    // Game messages keep their order, one per option.
    const char* messages[] = {"qk", "--game-message", "1401@200", "--game-message=1403@520"};
    options = HostOptions::parse(4, messages);
    EXPECT_TRUE(options.error.empty()) << options.error;
    // ASSERT is used for the counts because the lines below index the list; going on with a
    // shorter one would read past its end.
    ASSERT_EQ(options.gameMessages.size(), 2u);
    EXPECT_EQ(options.gameMessages[0].context, 1401u);
    EXPECT_EQ(options.gameMessages[0].frame, 200u);
    EXPECT_EQ(options.gameMessages[1].context, 1403u);
    EXPECT_EQ(options.gameMessages[1].frame, 520u);

    // Battles and mash-ups keep their order, each in its own list; the song
    // is what comes before the last '@'.
    const char* starts[] = {"qk", "--battle", "DemoSongA@150", "--mashup=StepOne@40", "--battle=Face@Off@300"};
    options = HostOptions::parse(5, starts);
    EXPECT_TRUE(options.error.empty()) << options.error;
    ASSERT_EQ(options.battles.size(), 2u);
    EXPECT_EQ(options.battles[0].song, "DemoSongA");
    EXPECT_EQ(options.battles[0].frame, 150u);
    // "Face@Off@300" splits into "Face@Off" and 300. Cutting at the first '@' would leave
    // "Off@300", which is no frame number.
    EXPECT_EQ(options.battles[1].song, "Face@Off");
    EXPECT_EQ(options.battles[1].frame, 300u);
    ASSERT_EQ(options.mashups.size(), 1u);
    EXPECT_EQ(options.mashups[0].song, "StepOne");
    EXPECT_EQ(options.mashups[0].frame, 40u);

    // The workout: its programme and frame, and the songs replacing the drawn ones.
    const char* workout[] = {"qk", "--fitness", "Free@150", "--fitness-playlist=StepOne,DemoSongB"};
    options = HostOptions::parse(4, workout);
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.workoutProgramme, "Free");
    EXPECT_EQ(options.workoutFrame, 150u);
    // The playlist is split at its commas and keeps its order. An empty entry is an error, as
    // "StepOne," and ",StepOne" show in the table of bad arguments.
    EXPECT_EQ(options.workoutSongs, (std::vector<std::string>{"StepOne", "DemoSongB"}));

    // SD card changes keep their order.
    const char* cards[] = {"qk", "--sd-card", "insert@10", "--sd-card=remove@40", "--sd-card=protect@50",
                           "--sd-card=corrupt@60"};
    options = HostOptions::parse(6, cards);
    EXPECT_TRUE(options.error.empty()) << options.error;
    ASSERT_EQ(options.sdCardChanges.size(), 4u);
    EXPECT_EQ(options.sdCardChanges[0].kind, HostOptions::SdCard_Insert);
    EXPECT_EQ(options.sdCardChanges[0].frame, 10u);
    EXPECT_EQ(options.sdCardChanges[1].kind, HostOptions::SdCard_Remove);
    EXPECT_EQ(options.sdCardChanges[1].frame, 40u);
    EXPECT_EQ(options.sdCardChanges[2].kind, HostOptions::SdCard_Protect);
    EXPECT_EQ(options.sdCardChanges[3].kind, HostOptions::SdCard_Corrupt);
    // No pace was given with these card changes, so it reads 0. A given pace cannot be mistaken
    // for that, because "--sd-pace=0" is refused.
    EXPECT_EQ(options.sdPace, 0u);
    const char* paced[] = {"qk", "--sd-pace", "2000000"};
    options = HostOptions::parse(3, paced);
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.sdPace, 2000000u);
    // Without an '@' part the frame stays 0. Writing "5@0" is refused, so 0 here means that no
    // frame was named.
    EXPECT_EQ(options.sdPaceAt, 0u);
    const char* pacedLater[] = {"qk", "--sd-pace=6000000@850"};
    options = HostOptions::parse(2, pacedLater);
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.sdPace, 6000000u);
    EXPECT_EQ(options.sdPaceAt, 850u);

    // Dancer cards with or without an avatar and a star average; mojo.
    const char* dancers[] = {"qk", "--dancer-cards", "Ann:45:0.5,Bob,Cid:8@20", "--mojo=40@30", "--recaps=5@2"};
    // The list is cut at its commas and each card at its colons, as name, avatar and stars; the
    // single "@20" at the end holds for the whole list. "Bob" leaves out both numbers and gets 0
    // for the avatar, and "Cid:8" leaves out the stars and gets 0.0.
    options = HostOptions::parse(5, dancers);
    EXPECT_TRUE(options.error.empty()) << options.error;
    ASSERT_EQ(options.dancerCards.size(), 3u);
    EXPECT_EQ(options.dancerCards[0].name, "Ann");
    EXPECT_EQ(options.dancerCards[0].avatar, 45u);
    EXPECT_FLOAT_EQ(options.dancerCards[0].stars, 0.5f);
    EXPECT_EQ(options.dancerCards[1].name, "Bob");
    EXPECT_EQ(options.dancerCards[1].avatar, 0u);
    EXPECT_EQ(options.dancerCards[2].avatar, 8u);
    EXPECT_FLOAT_EQ(options.dancerCards[2].stars, 0.0f);
    EXPECT_EQ(options.dancerCardsAt, 20u);
    EXPECT_EQ(options.mojo, 40u);
    EXPECT_EQ(options.mojoAt, 30u);
    EXPECT_EQ(options.recaps, 5u);
    EXPECT_EQ(options.recapsAt, 2u);

    // The parental keyboard: what it guards by name, and when.
    const struct
    {
        const char* value;
        // The number parse must store for the name: 1 for "online", 2 for "video" and 3 for
        // "shop". The names are matched with their case, so "Online@30" is refused.
        u32 what;
        u32 at;
    } keyboards[] = {{"online@400", 1u, 400u}, {"video@1", 2u, 1u}, {"shop@30", 3u, 30u}};
    for (const auto& row : keyboards)
    {
        const char* keyboard[] = {"qk", "--keyboard", row.value};
        options = HostOptions::parse(3, keyboard);
        EXPECT_TRUE(options.error.empty()) << options.error;
        EXPECT_EQ(options.keyboardFor, row.what) << row.value;
        EXPECT_EQ(options.keyboardAt, row.at) << row.value;
    }
}

// Each array must leave a non-empty error; the wording is not checked here. The rows stand for a
// few kinds of mistake: a value missing at the end of the line, a frame of 0, characters after a
// number, an empty part around '@', ':' or ',', and a number out of range.
TEST(HostOptions, BadArgumentsAreRefused)
{
    // 99999999999 does not fit in 32 bits, whose largest unsigned value is 4294967295, and must be
    // refused rather than wrapped to a smaller frame count. A semicolon inside a value is refused
    // because it parts options in the joined text: "--root=a;nosave=1" would otherwise reach the
    // game as two options.
    const std::vector<std::vector<const char*>> cases = {
        {"qk", "--frames"},          {"qk", "--frames", "0"},     {"qk", "--frames", "-3"},
        {"qk", "--frames", "12x"},   {"qk", "--frames", "99999999999"}, {"qk", "--data"},
        {"qk", "-x"},                {"qk", "--root=a;nosave=1"}, {"qk", "a;b"},
        {"qk", "--=1"},              {"qk", "--record"},          {"qk", "--record="},
        {"qk", "--digest-every", "0"}, {"qk", "--digest-every=x"}, {"qk", "--digest-every"},
        {"qk", "--draw-threads", "0"}, {"qk", "--draw-threads=17"}, {"qk", "--draw-threads"},
        {"qk", "--audio-out"},       {"qk", "--audio-out="},      {"qk", "--audio", "file"}, {"qk", "--audio=loud"},
        {"qk", "--map"},             {"qk", "--map="},            {"qk", "--map", "a;nosave=1"},
        {"qk", "--disc-fault"},      {"qk", "--disc-fault", "no-disc"}, {"qk", "--disc-fault", "eject@3"},
        {"qk", "--disc-fault=no-disc@0"}, {"qk", "--disc-fault=no-disc@5-5"}, {"qk", "--disc-fault=no-disc@5-3"},
        {"qk", "--disc-fault=no-disc@3-"}, {"qk", "--disc-fault=no-disc@-3"}, {"qk", "--disc-fault=retry@3x"},
        {"qk", "--disc-fault=fatal@3-9"},  {"qk", "--disc-fault=retry@3", "--disc-fault=no-disc@9"},
        {"qk", "--map-music-input"}, {"qk", "--map-music-input=mood"}, {"qk", "--map-music-input=mood=1"},
        {"qk", "--map-music-input==1@3"}, {"qk", "--map-music-input=mood=@3"}, {"qk", "--map-music-input=mood=1@"},
        {"qk", "--map-music-input=mood=x@3"}, {"qk", "--map-music-input=mood=1@3x"},
        {"qk", "--game-message"}, {"qk", "--game-message=1401"}, {"qk", "--game-message=1401@0"},
        {"qk", "--game-message=@30"}, {"qk", "--game-message=x@30"}, {"qk", "--game-message=1401@30x"},
        {"qk", "--battle"}, {"qk", "--battle=DemoBattle"}, {"qk", "--battle=DemoBattle@0"}, {"qk", "--battle=@30"},
        {"qk", "--battle=DemoBattle@3x"},
        {"qk", "--fitness"}, {"qk", "--fitness=3"}, {"qk", "--fitness=3@0"}, {"qk", "--fitness=@30"},
        {"qk", "--fitness-playlist"}, {"qk", "--fitness-playlist=StepOne,"}, {"qk", "--fitness-playlist=,StepOne"},
        {"qk", "--mashup"}, {"qk", "--mashup=StepOne"}, {"qk", "--mashup=StepOne@0"}, {"qk", "--mashup=@30"},
        {"qk", "--mashup=StepOne@3x"},
        {"qk", "--keyboard"}, {"qk", "--keyboard=online"}, {"qk", "--keyboard=online@0"}, {"qk", "--keyboard=@30"},
        {"qk", "--keyboard=name@30"}, {"qk", "--keyboard=Online@30"}, {"qk", "--keyboard=shop@3x"},
        {"qk", "--sd-card"}, {"qk", "--sd-card=insert"}, {"qk", "--sd-card=insert@0"}, {"qk", "--sd-card=eject@3"},
        {"qk", "--sd-card=@3"}, {"qk", "--sd-card=remove@3x"},
        {"qk", "--sd-pace"}, {"qk", "--sd-pace=0"}, {"qk", "--sd-pace=-5"}, {"qk", "--sd-pace=1MB"}, {"qk", "--sd-pace=5@0"},
        {"qk", "--sd-pace=@5"},
        {"qk", "--dancer-cards=Ann"}, {"qk", "--dancer-cards=Ann,@3"}, {"qk", "--dancer-cards=:45@3"},
        {"qk", "--dancer-cards=Ann:x@3"}, {"qk", "--dancer-cards=Ann:45:1.5@3"}, {"qk", "--dancer-cards=Ann:45:@3"},
        {"qk", "--mojo"}, {"qk", "--mojo=40"}, {"qk", "--mojo=40@0"}, {"qk", "--mojo=0@3"}, {"qk", "--mojo=@3"},
        {"qk", "--recaps=5"}, {"qk", "--recaps=5@0"}, {"qk", "--recaps=x@3"},
    };
    for (const auto& argv : cases)
    {
        HostOptions options = HostOptions::parse(int(argv.size()), argv.data());
        // The last argument names the failing row; in most rows it is the faulty one.
        EXPECT_FALSE(options.error.empty()) << argv.back();
    }
}

// The value reads KIND@FROM or KIND@FROM-UNTIL. UNTIL has to be greater than FROM, and the fatal
// kind takes no UNTIL.
TEST(HostOptions, DiscFaultIsAKindAndAWindowOfFrames)
{
    struct Case
    {
        const char* arg;
        s32 status;
        u32 from;
        // 0 when the argument names no end. A written end must lie after a start of at least 1, so
        // it cannot be 0 itself.
        u32 until;
    };
    const Case cases[] = {
        {"--disc-fault=no-disc@30-120", dvd::Status_NoDisc, 30, 120},
        {"--disc-fault=wrong-disc@1-2", dvd::Status_WrongDisc, 1, 2},
        {"--disc-fault=retry@45", dvd::Status_Retry, 45, 0},
        {"--disc-fault=motor-stopped@7-8", dvd::Status_MotorStopped, 7, 8},
        {"--disc-fault=fatal@60", dvd::Status_Fatal, 60, 0},
    };
    for (const Case& c : cases)
    {
        const char* argv[] = {"qk", c.arg};
        const HostOptions options = HostOptions::parse(2, argv);
        EXPECT_TRUE(options.error.empty()) << c.arg << ": " << options.error;
        EXPECT_EQ(options.discFaultStatus, c.status) << c.arg;
        EXPECT_EQ(options.discFaultFrom, c.from) << c.arg;
        EXPECT_EQ(options.discFaultUntil, c.until) << c.arg;
        // The fault is the host's own matter and must not leak into the text for the game.
        EXPECT_TRUE(options.optionText.empty()) << c.arg;
    }
    // The value stands in its own argument here; "--nosave" after it must still be read as an
    // option and passed on.
    const char* spaced[] = {"qk", "--disc-fault", "retry@3-4", "--nosave"};
    const HostOptions options = HostOptions::parse(4, spaced);
    EXPECT_EQ(options.discFaultFrom, 3u);
    EXPECT_EQ(options.optionText, "nosave=1");
    // The error names what went wrong.
    const char* unknown[] = {"qk", "--disc-fault=eject@3"};
    EXPECT_NE(HostOptions::parse(2, unknown).error.find("unknown kind 'eject'"), std::string::npos);
    const char* fatalEnd[] = {"qk", "--disc-fault=fatal@3-9"};
    // 9 lies after 3, so the window itself is in order; the refusal comes from the kind.
    EXPECT_NE(HostOptions::parse(2, fatalEnd).error.find("never lifted"), std::string::npos);
}

// The SD card's faults take the disc's form, KIND@F[-L], through the same
// reading: a bad window is refused the same way for both options.
TEST(HostOptions, SdFaultIsAKindAndAWindowOfFrames)
{
    struct Good
    {
        const char* arg;
        HostOptions::SdFault fault;
        u32 from;
        u32 until;
    };
    const Good goods[] = {
        {"--sd-fault=absent@5", HostOptions::SdFault_Absent, 5, 0},
        {"--sd-fault=protected@1-2", HostOptions::SdFault_Protected, 1, 2},
        {"--sd-fault=invalid@30-120", HostOptions::SdFault_Invalid, 30, 120},
        {"--sd-fault=damaged@7", HostOptions::SdFault_Damaged, 7, 0},
        {"--sd-fault=title-outdated@9-10", HostOptions::SdFault_TitleOutdated, 9, 10},
        {"--sd-fault=title-damaged@3", HostOptions::SdFault_TitleDamaged, 3, 0},
    };
    for (const Good& c : goods)
    {
        const char* argv[] = {"qk", c.arg};
        const HostOptions options = HostOptions::parse(2, argv);
        EXPECT_TRUE(options.error.empty()) << c.arg << ": " << options.error;
        EXPECT_EQ(options.sdFault, c.fault) << c.arg;
        EXPECT_EQ(options.sdFaultFrom, c.from) << c.arg;
        EXPECT_EQ(options.sdFaultUntil, c.until) << c.arg;
        // "--sd-fault=" is 11 characters long, so the text from there up to the '@' is the kind as
        // typed: "--sd-fault=absent@5" gives "absent". sdFaultName must return that same word,
        // which keeps the names it gives and the names parse accepts in step.
        EXPECT_STREQ(HostOptions::sdFaultName(c.fault), std::string(c.arg + 11, std::strchr(c.arg, '@')).c_str());
    }
    const char* spaced[] = {"qk", "--sd-fault", "damaged@3-4", "--nosave"};
    const HostOptions options = HostOptions::parse(4, spaced);
    EXPECT_EQ(options.sdFaultUntil, 4u);
    EXPECT_EQ(options.optionText, "nosave=1");

    struct Bad
    {
        std::vector<const char*> argv;
        // A piece of the message, looked up with find, so a row can hold just the part that
        // matters to it.
        const char* error;
    };
    // The window's form and the kind fail with different messages: "absent" has no frame and gets
    // the form's message, while "@3" has a good frame and is refused for its empty kind. Each
    // option keeps its own list of kinds, so "no-disc" is unknown to "--sd-fault" and "absent" to
    // "--disc-fault". A window such as 5-5 would cover no frame and is refused like the backward
    // 5-3.
    const Bad bads[] = {
        {{"qk", "--sd-fault"}, "--sd-fault needs a value"},
        {{"qk", "--sd-fault=absent"}, "--sd-fault needs KIND@FRAME or KIND@FRAME-FRAME with frames from 1, not 'absent'"},
        {{"qk", "--sd-fault=absent@0"}, "not 'absent@0'"},
        {{"qk", "--sd-fault=absent@3-"}, "not 'absent@3-'"},
        {{"qk", "--sd-fault=absent@-3"}, "not 'absent@-3'"},
        {{"qk", "--sd-fault=absent@3x"}, "not 'absent@3x'"},
        {{"qk", "--sd-fault=absent@5-5"}, "--sd-fault: the fault must be lifted after it starts, not at frame 5 for frame 5"},
        {{"qk", "--sd-fault=absent@5-3"}, "not at frame 3 for frame 5"},
        {{"qk", "--disc-fault=no-disc@5-3"}, "--disc-fault: the fault must be lifted after it starts"},
        {{"qk", "--sd-fault=eject@3"},
         "--sd-fault: unknown kind 'eject' (absent, protected, invalid, damaged, title-outdated, title-damaged)"},
        {{"qk", "--sd-fault=@3"}, "unknown kind ''"},
        {{"qk", "--sd-fault=no-disc@3"}, "unknown kind 'no-disc'"},
        {{"qk", "--disc-fault=absent@3"}, "--disc-fault: unknown kind 'absent' (no-disc,"},
        {{"qk", "--sd-fault=absent@3", "--sd-fault=damaged@9"}, "--sd-fault is given once per run"},
    };
    for (const Bad& c : bads)
    {
        const std::string error = HostOptions::parse(int(c.argv.size()), c.argv.data()).error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.argv.back() << ": " << error;
    }
}

TEST(HostOptions, LongArgumentsAreKeptWhole)
{
    // The console joined its arguments into a fixed 1024-byte buffer.
    const std::string root = "--root=" + std::string(3000, 'r');
    const char* argv[] = {"qk", root.c_str(), "--nosave=1"};
    HostOptions options = HostOptions::parse(3, argv);
    // substr(2) takes off the two dashes. The expected text is 5 + 3000 + 9 = 3014 characters
    // long, and the option after the long one must survive too.
    EXPECT_EQ(options.optionText, root.substr(2) + ";nosave=1");
}

// Names are looked up as plain pieces of the help text, the host's with their dashes and the
// game's without. The list is kept by hand, so an option is covered once its name is added here.
TEST(HostOptions, HelpListsEveryOption)
{
    const std::string usage = HostOptions::usage();
    for (const char* name : {"--data", "--save-dir", "--headless", "--frames", "--replay", "--record", "--fixed-step",
                             "--digest-every", "--draw-threads", "--audio", "--audio-out", "--disc-fault", "--sd-fault", "--game-message", "--keyboard", "--dancer-cards", "--mojo", "--fitness", "--fitness-playlist", "--no-help-screens", "--verbose", "--show-collision", "--help", "--version",
                             "nologos", "nosave", "notrc", "root", "language", "map", "fps", "nosound", "fastexit", "assert"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

// A start map's tape steers an input with a gameplay event reading
// "input NAME VALUE", speaks with "say TEXT" and puts its actors in water
// with "swim ..."; any other text is left alone.
TEST(StartMapTapeInputs, OnlyAWholeInputLineIsTaken)
{
    // Runs of spaces between the words and at the end are skipped, but the line must hold exactly
    // a name and one finite number. "nan" and "inf" are refused although common number readers
    // accept them, and "2x" is refused for the letter left over.
    const struct
    {
        const char* text;
        bool taken;
        f32 value;
    } cases[] = {
        {"input near 2", true, 2.0f},      {"input  near   -0.25 ", true, -0.25f},
        {"input near", false, 0.0f},       {"near 2", false, 0.0f},
        {"input near 2 3", false, 0.0f},   {"input near 2x", false, 0.0f},
        {"input near nan", false, 0.0f},   {"input near inf", false, 0.0f},
        {"", false, 0.0f},
    };
    for (const auto& c : cases)
    {
        StringID name;
        // 7 is the value of no row, so a write made by a refused line shows up. In "input near 2
        // 3" the name and the 2 are good before the extra 3 is met, so the outputs may be set only
        // once the whole line has passed.
        f32 value = 7.0f;
        EXPECT_EQ(StartMapTapeInputs::parse(String8(c.text), name, value), c.taken) << c.text;
        EXPECT_EQ(value, c.taken ? c.value : 7.0f) << c.text << ": a refused line changes nothing";
        EXPECT_EQ(name, c.taken ? StringID("near") : StringID()) << c.text;
    }
    // "say TEXT" hands its actors the rest of the line to speak.
    const struct
    {
        const char* text;
        // Null marks a line that must be refused. One space after "say" is dropped and the rest is
        // kept as it stands, so "say  x" gives " x"; "say " has nothing left to speak.
        const char* line;
    } says[] = {{"say Hello there", "Hello there"}, {"say  x", " x"}, {"say ", nullptr}, {"say", nullptr},
                {"sayHi", nullptr}, {"input near 2", nullptr}};
    for (const auto& c : says)
    {
        // Filled beforehand so that a refused line can be seen to leave the text alone.
        String8 line("kept");
        EXPECT_EQ(StartMapTapeInputs::parseSay(String8(c.text), line), c.line != nullptr) << c.text;
        EXPECT_STREQ(line.cStr(), c.line ? c.line : "kept") << c.text;
    }
    // "swim NAME VX VY RADIUS" enters the water NAME, "leave NAME" leaves it.
    const struct
    {
        const char* text;
        bool taken, entering;
        // 9 is the value set before the call, so a row holding 9 says that the number must not be
        // touched. That goes for refused lines and also for "leave pool", which is taken but
        // carries no speed or radius.
        f32 vy, radius;
    } swims[] = {
        {"swim pool 0 -4.8 0.2", true, true, -4.8f, 0.2f}, {"leave pool", true, false, 9.f, 9.f},
        {"swim pool 0 -4.8 0", false, false, 9.f, 9.f},     {"swim pool 0 -4.8", false, false, 9.f, 9.f},
        {"swim pool 0 nan 0.2", false, false, 9.f, 9.f},   {"swim pool 0 -4.8 0.2 1", false, false, 9.f, 9.f},
        {"leave pool now", false, false, 9.f, 9.f},         {"leave", false, false, 9.f, 9.f},
        {"input pool 2", false, false, 9.f, 9.f},
    };
    for (const auto& c : swims)
    {
        StringID frieze;
        bool entering = false;
        Vec2d speed(9.f, 9.f);
        f32 radius = 9.f;
        EXPECT_EQ(StartMapTapeInputs::parseSwim(String8(c.text), frieze, entering, speed, radius), c.taken) << c.text;
        EXPECT_EQ(frieze, c.taken ? StringID("pool") : StringID()) << c.text;
        // False both for a "leave" line and for a refused one; the return value is what tells the
        // two apart.
        EXPECT_EQ(entering, c.entering) << c.text;
        // -4.8 has no exact binary form, so this equality holds only if the text is rounded to the
        // same float as the literal -4.8f.
        EXPECT_EQ(speed.m_y, c.vy) << c.text;
        EXPECT_EQ(radius, c.radius) << c.text;
    }
}
