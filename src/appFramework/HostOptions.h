#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{

// The host's command line: the options of the stand-ins (data and save
// directories, headless run, frame budget, remote replay, verbosity) are
// taken out, and every other argument becomes a piece of the engine's option
// text: "--name=value" gives "name=value", "--flag" gives "flag=1", a bare
// word goes to the default key. Pieces are joined with ';' into a text sized
// to the arguments.
struct HostOptions
{
    std::string dataDir = "data";
    std::string saveDir;
    bool headless = false;
    u32 frames = 0;
    std::string replayFile;
    // "silence", a 48 kHz mono 16-bit WAV file, or empty for no microphone.
    std::string micSource;
    // The online services' addresses and accounts (empty: QK_ONLINE_CONFIG,
    // or no online services at all).
    std::string onlineConfig;
    // Fixed-step clock and settled workers: implied by --headless.
    bool fixedStep = false;
    // Writes the remotes' per-frame state to this recording.
    std::string recordFile;
    // Sound output: "null" or "host" (empty: null when headless, else host);
    // a file name in audioOut writes the mix to that WAV instead.
    std::string audioOutput;
    std::string audioOut;
    // A memory-resident sound file (a path on the data root) played on a
    // loop from start-up, to hear and hash the sound path end to end.
    std::string playSound;
    // A text drawn over every frame in the default font, wrapped inside the
    // screen's width above its bottom edge, and the font-effect preset it
    // plays (empty: none). Its markup is honoured unless textPlain is set:
    // then it shows as typed, as a player's name would.
    std::string text;
    std::string textEffect;
    // The tape label the start map's tape cases play once it is loaded
    // (empty: none), for demo maps whose tapes nothing else starts.
    std::string mapTape;
    // Entry texts separated by ';' given to the start map's scrolling lists
    // and dropdowns, as a game page fills them (empty: none).
    std::string mapList;
    // "ACTION,MATERIAL": a feedback played on the start map (empty: none).
    std::string mapFeedback;
    std::string mapMusicInput;
    // The start map is one of the game manager's menu worlds (its menus
    // framed by a common menu), not a game world.
    bool mapAsMenu = false;
    bool textPlain = false;
    // The game's help-screens option is switched off when the first loop
    // pass ends, as a player would in the extras page: no how-to popup.
    bool noHelpScreens = false;
    // Prints the state digest every N frames (0: never).
    u32 digestEvery = 0;
    // Threads drawing the picture, the main one included (0: the host's
    // cores, at most 4).
    u32 drawThreads = 0;
    // Writes the picture on display after every N-th loop pass into DIR (0: never).
    u32 screenshotEvery = 0;
    std::string screenshotDir;
    // A disc-drive condition (a dvd::Status: no disc, wrong disc, ...) forced
    // from loop frame discFaultFrom on and lifted at discFaultUntil (0:
    // never); frames are frame times of the console clock, the disc
    // message's frames included. discFaultFrom 0: no fault.
    s32 discFaultStatus = 0;
    u32 discFaultFrom = 0;
    u32 discFaultUntil = 0;
    // Asks the game for a save when loop pass saveAt ends (0: never).
    u32 saveAt = 0;
    // Asks for the parental code before keyboardFor (1 the online floor,
    // 2 the video channel, 3 the shop) when loop pass keyboardAt ends (0:
    // never), as the screen on show would when the console restricts it.
    u32 keyboardFor = 0;
    u32 keyboardAt = 0;
    // User dancer cards the game makes when loop pass dancerCardsAt ends (0:
    // never), one per name, as the dancer-card module would; each may name
    // an avatar of the game's edition (0: none) and the average song score
    // its star gauge shows.
    struct DancerCard
    {
        std::string name;
        u32 avatar = 0;
        f32 stars = 0.0f;
    };
    std::vector<DancerCard> dancerCards;
    u32 dancerCardsAt = 0;
    // Mojo points the wallet gains when loop pass mojoAt ends (0: never), as
    // dancing would earn them: what costs mojo can be bought from a bare
    // start.
    u32 mojo = 0;
    u32 mojoAt = 0;
    // Results pages the player's journey has reached, set when loop pass
    // recapsAt ends (0: never): the greetings a player meets after some
    // songs show from a bare start.
    u32 recaps = 0;
    u32 recapsAt = 0;
    // Game messages raised as the game would raise them (a gameplay context
    // number each), each when its loop pass ends: what a player meets only
    // deep in the game can be seen and recorded from a bare start.
    struct GameMessage
    {
        u32 context = 0;
        u32 frame = 0;
    };
    std::vector<GameMessage> gameMessages;
    // Game modes started on a song (its map name) when their loop pass ends,
    // the way in a game-mode cover would give: a battle or a mash-up can be
    // seen and recorded before any menu leads to one.
    struct SongStart
    {
        std::string song;
        u32 frame = 0;
    };
    // A workout started when loop pass workoutFrame ends (0: none), its
    // programme chosen and its pages' "next" buttons pressed as they come,
    // until it is back on the programme screen.
    std::string workoutProgramme;
    u32 workoutFrame = 0;
    // Map names of the songs the workout's playlist is made of instead of
    // the drawn ones, in order (none: the drawn playlist stays).
    std::vector<std::string> workoutSongs;
    std::vector<SongStart> battles;
    std::vector<SongStart> mashups;
    std::vector<SongStart> partyMasters;
    // The party master's picks: the panel position (the start's song field,
    // 0 to 3) validated when loop pass `frame` ends.
    std::vector<SongStart> partyMasterPicks;
    // From the end of its frame, the shop connection connects (online
    // configuration's shop_url) and buys and downloads the pack whose song
    // or map is named; the purchase's end is logged. Once per run.
    std::vector<SongStart> shopBuys;
    // The shop connection connects when loop pass shopConnectAt ends (0:
    // only when a purchase asks it).
    u32 shopConnectAt = 0;
    // An internal-memory fault armed when loop pass nandFaultAt ends (0:
    // none): the next write fails after nandFaultBytes bytes, its commit is
    // cut, memory is full, or the write is slow (nandFaultSlowMs).
    enum NandFault : s32
    {
        NandFault_None = 0,
        NandFault_FailAfter = 1,
        NandFault_Commit = 2,
        NandFault_Full = 3,
        NandFault_Slow = 4,
    };
    NandFault nandFault = NandFault_None;
    u32 nandFaultAt = 0;
    u32 nandFaultBytes = 0;
    static constexpr u32 NAND_SLOW_WRITE_MS = 3000;
    // The SD card changes when loop pass `frame` ends: taken out, put in,
    // put in write-protected, or put in unreadable.
    enum SdCardKind : s32
    {
        SdCard_Remove = 0,
        SdCard_Insert = 1,
        SdCard_Protect = 2,
        SdCard_Corrupt = 3,
        SdCard_RemoveDuringTransfer = 4, // the next transfer loses the card after `bytes`
    };
    struct SdCardChange
    {
        SdCardKind kind = SdCard_Remove;
        u32 frame = 0;
        u32 bytes = 0;
    };
    std::vector<SdCardChange> sdCardChanges;
    // The SD card's condition forced from the end of loop pass sdFaultFrom
    // (0: never) and lifted at the end of sdFaultUntil (0: kept).
    enum SdFault : s32
    {
        SdFault_Absent = 0,
        SdFault_Protected = 1,
        SdFault_Invalid = 2,
        SdFault_Damaged = 3,
        SdFault_TitleOutdated = 4,
        SdFault_TitleDamaged = 5,
    };
    static const char* sdFaultName(SdFault fault);
    SdFault sdFault = SdFault_Absent;
    u32 sdFaultFrom = 0;
    u32 sdFaultUntil = 0;
    // From loop pass sdMoveAt on (0: never), once the SD card manager is
    // ready, it moves song content sdMoveIndex to the card or from it, as
    // the content-archives pages ask; the result is logged.
    u32 sdMoveAt = 0;
    s32 sdMoveIndex = 0;
    bool sdMoveToCard = false;
    // SD card transfers copy at most this many bytes per second of console
    // time (0: unpaced), from the start or from the end of loop pass
    // sdPaceAt (0: from the start).
    u32 sdPace = 0;
    u32 sdPaceAt = 0;
    bool verbose = false;
    bool showCollision = false;
    bool help = false;
    bool version = false;
    // The engine's option text.
    std::string optionText;
    // Set when the arguments could not be read; the text says why.
    std::string error;
    // Options that start-up does not know, each one line for stderr. They
    // still reach the option text, as any "name=value" piece does.
    std::vector<std::string> warnings;

    static HostOptions parse(int argc, const char* const* argv);
    // The usage text listing every option.
    static std::string usage();
};

} // namespace QAN
