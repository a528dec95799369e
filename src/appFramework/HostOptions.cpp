/*
 * Turns the host program's command line into a HostOptions value and builds the text of --help.
 * parse() walks the arguments once from left to right; a branch recognises an option by name,
 * takeValue() fetches its text, and the other take functions check that text and store the result.
 * The first problem found fills the error field and ends the walk, so a caller has to look at that
 * field before relying on the others. Options meant for the game are not interpreted here: they
 * are joined with ';' into one option text, the form ApplicationFramework::init reads. The help
 * tables and the parsing branches are separate, so a new option needs an entry in both.
 */
#include "appFramework/HostOptions.h"
#include "platform/dvd/dvd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace QAN
{

namespace
{
// One entry of the help list. The struct only feeds usage(); parsing does not look at it.
struct OptionHelp
{
    const char* name;
    // Null when the name goes on in the next entry; usage() then prints the name alone, without
    // padding.
    const char* text;
};

// Printed in this order by usage(). An entry here does not make an option work: parse() needs its
// own branch for it, or the argument falls through to the generic form and is passed to the game
// with a warning.
const OptionHelp s_hostOptions[] = {
    {"--data DIR", "directory that stands for the disc (default: data)"},
    {"--save-dir DIR", "directory for internal memory and SD card (default: $HOME/.local/share/qk)"},
    {"--headless", "run without a window"},
    {"--frames N", "press the power button after N frames"},
    {"--replay FILE", "replay a remote recording"},
    {"--mic FILE.wav|silence", "a plugged microphone singing a 48 kHz mono 16-bit WAV file, or silence"},
    {"--online-config FILE", "online service addresses and accounts (also QK_ONLINE_CONFIG); without it the game "
                             "stays offline"},
    {"--record FILE", "record the remotes to FILE (finished on every way out)"},
    {"--fixed-step", "one frame time per loop pass on a virtual clock (with --headless always)"},
    {"--digest-every N", "print a hash of the run's state every N frames"},
    {"--draw-threads N", "threads that draw the picture, 1 to 16 (default: the host cores qk may run on, at most 4); every count "
                         "draws the same pictures"},
    {"--map-tape LABEL", "once the --map is loaded, every actor of it with a tape case plays its tape LABEL; a "
                         "gameplay event of those tapes reading \"input NAME VALUE\" gives its actors that float input"},
    {"--map-music-input NAME=VALUE@FRAME", "at frame FRAME (or once the --map is loaded, if later), the music "
                                           "input NAME of every music tree takes VALUE"},
    {"--map-as-menu", "the --map loads as a menu world: its common menu frames the top menu, an item named "
                      "open_MENU opens the map's MENU, a popup's answer or a list's back closes it"},
    {"--map-list TEXT;TEXT;...", "once the --map is loaded, every scrolling list and dropdown of it gets one entry "
                                 "per TEXT, made from its first item model, the first one chosen"},
    {"--map-feedback ACTION,MATERIAL[,FRAME]", "at frame FRAME (or once the --map is loaded, if later), every actor of the map with an effect controller plays the feedback of ACTION on the game material template MATERIAL"},
    {"--audio null|host", "sound output (default: null with --headless, else the host's device)"},
    {"--audio-out FILE", "write the 32 kHz stereo mix to a WAV file"},
    {"--play-sound PATH", "play a sound file of the data root on a loop from start-up"},
    {"--text TEXT", "draw TEXT (UTF-8) in the default font, shadowed, near the bottom of every frame, wrapped to the "
                    "screen's width; markup such as [C:AARRGGBB], [S:size], [s:factor] and [m:n] is honoured"},
    {"--text-plain", "show the text of --text as typed, markup included (as a player's name is shown)"},
    {"--text-effect NAME", "the line of --text plays the font-effect preset NAME (bounce, pulse, wobble, popin, "
                           "clamp, edgefade in the default data)"},
    {"--screenshot-every N DIR", "write the picture on display every N frames as DIR/frame_000010.png ...; frames of "
                                 "the HOME menu as home_000010.png ..., the disc-error message as disc_000010.png ..."},
    {"--disc-fault KIND@F[-L]", "the disc drive reports KIND from frame F (until frame L): no-disc, wrong-disc, retry, "
                                "motor-stopped, or fatal (never lifted: the power button ends the run)"},
    {"--save-at F", "ask the game for a save when frame F ends"},
    {"--no-help-screens", "switch the game's help-screens option off when the first frame ends, as a player would in "
                          "the extras: no how-to popup before a song"},
    {"--game-message CONTEXT@F", "raise the game's message of gameplay context CONTEXT (1401: the first how-to) when "
                                 "frame F ends; may be given several times"},
    {"--battle SONG@F", "when frame F ends, the chosen song becomes SONG (a map name of the song database) and "
                        "the battle mode starts on it, as a battle cover would start it; may be given several times"},
    {"--fitness PROGRAMME@F", "when frame F ends, the workout mode starts; qk chooses PROGRAMME (a song count, or "
                              "Free) and presses each page's next button as it comes, through the playlist, the "
                              "songs and their recaps, until the programme screen is back"},
    {"--fitness-playlist SONG,SONG,...", "with --fitness, the drawn playlist's songs are replaced in order by "
                                         "these (map names of the song database, danced in the classic mode), as "
                                         "the playlist's carousel would replace them; songs past the drawn ones are added"},
    {"--mashup SONG@F", "when frame F ends, the chosen song becomes SONG (a map name of the song database with a "
                        "mash-up block flow) and the mash-up mode starts on it, as a mash-up cover would start it; "
                        "may be given several times"},
    {"--partymaster SONG@F", "when frame F ends, the chosen song becomes SONG (a map name of the song database "
                             "with a party-master block flow) and the party-master mode starts on it, its module "
                             "made through the module factory on the first frame (the game's module list leaves it "
                             "out); may be given several times"},
    {"--partymaster-pick SLOT@F", "when frame F ends, the party master validates the choice panel at position "
                                  "SLOT (0 to 3) of the remote screen, as the master's remote would; may be given "
                                  "several times"},
    {"--keyboard WHAT@F", "when frame F ends, the screen on show asks for the parental code before WHAT (online, "
                          "video or shop) on the on-screen keyboard, as the song selection does"},
    {"--dancer-cards NAME,NAME,...@F", "when frame F ends, the game makes a user dancer card for each NAME (at "
                                       "most 8 cards in all), as the dancer-card module does for a confirmed name; "
                                       "NAME:A:S gives the card avatar A of the game's edition and the average "
                                       "song score S (0 to 1) its star gauge shows"},
    {"--mojo N@F", "when frame F ends, the mojo wallet gains N points, as dancing would earn them"},
    {"--recaps N@F", "when frame F ends, the player's journey counts N results pages reached, as N danced songs would"},
    {"--nand-fault KIND@F", "internal memory fails from the end of frame F: after-N (the next write stops after N "
                            "bytes), commit (the next write is cut before it replaces the file), full, or slow (the "
                            "next write takes 3 s)"},
    {"--sd-card KIND@F", "the SD card changes when frame F ends: remove, insert, protect (inserted write-protected), "
                         "corrupt (inserted unreadable), or remove-after-N (the next transfer loses the card after N "
                         "bytes); may be given several times. A save root holding an sd folder starts with the card in"},
    {"--sd-fault KIND@F[-L]", "the SD card is in fault from the end of frame F (until the end of frame L): absent, "
                              "protected (write-protected), invalid (not usable by the console), damaged, "
                              "title-outdated or title-damaged (the card's record of the game's contents is older "
                              "than the game's, or unreadable)"},
    {"--sd-pace BYTES[@F]", "SD card transfers started from then on (from the start, or when frame F ends) copy at "
                            "most BYTES bytes per second of console time, in headless runs too, so their progress "
                            "shows frame by frame (without it: as fast as the host copies)"},
    {"--sd-move to-card|from-card:INDEX@F", "from the end of frame F, once the SD card manager is ready, move the "
                                            "bought song of content INDEX to the SD card or back from it"},
    {"--shop-buy SONG@F", "from the end of frame F, the shop connection connects to the online configuration's shop "
                          "and buys and downloads the song SONG (its song or map name) through the game's shop "
                          "manager once its list of the shop's songs is in; the end is logged"},
    {"--shop-connect F", "from the end of frame F, the shop connection connects to the online configuration's shop; "
                         "the shop manager's tabs are logged whenever its lists are built"},
    {"--show-collision", "draw the friezes' collision lines as thin red bands over them"},
    {"--verbose", "verbose log; also lists the steps of the first frame"},
    {"--help", "print this list and exit"},
    {"--version", "print the program's name and version and exit"},
};

// Help for the options that go to the game as text. The keys accepted without a warning are listed
// apart in s_engineKeys, so the two tables have to be kept in step by hand. The last two entries
// form one sentence, the first of them without a text.
const OptionHelp s_engineOptions[] = {
    {"--nologos[=0|1]", "skip the boot logos"},
    {"--nosave[=0|1]", "disable saving"},
    {"--notrc[=0|1]", "disable the system messages (and the power and reset handling)"},
    {"--norewards=1", "disable rewards"},
    {"--nosound", "run the sound manager without the audio engine"},
    {"--no_soundfree=N", "keep sound data after use when N is not 0"},
    {"--root=DIR", "data root on the disc"},
    {"--map PATH, --map=PATH or PATH", "start map, loaded and made active (dropped, with an error, when its cooked file does not exist)"},
    {"--language=N", "language 0..16"},
    {"--fps=F", "loop rate (default: the display's refresh rate)"},
    {"--fastexit=0|1", "force the fast or the orderly teardown"},
    {"--assert=N|-1", "assert mask"},
    {"--lip=N", "load-in-place templates when N > 0"},
    {"--editor=1", "do not load the game"},
    {"--remote", "remote mode"},
    {"--silent", "silent system adapter"},
    {"--waitvbl=N", "wait for the vertical blank when N is not 0"},
    {"--shadersFolder=DIR", "shader folder"},
    {"--hiddenatboot", "start with the window hidden"},
    {"--disableautofocus", "no auto-focus"},
    {"--disablestats", "no debug statistics"},
    {"--player_nodamage=1", "player invincibility"},
    {"--no_warnings, --inputfocus, --onlinemode, --onlinesession, --onlinedebug, --graphic,", nullptr},
    {"--reopenLastOpenedScene, --port, --disableundo, --disablescheduler, --scheduleroff", "recorded only"},
};

// Every key the start-up's option table reads, lower case as the option set
// stores them.
const char* const s_engineKeys[] = {
    "no_warnings", "no_soundfree", "editor", "nologos", "nosave", "notrc", "norewards", "inputfocus",
    "onlinemode", "onlinesession", "onlinedebug", "fastexit", "assert", "graphic", "lip", "remote", "silent",
    "root", "map", "language", "reopenlastopenedscene", "port", "disableundo", "disableautofocus",
    "disablescheduler", "disablestats", "waitvbl", "shadersfolder", "hiddenatboot", "fps", "scheduleroff",
    "nosound", "player_nodamage",
};

// Compares in lower case, so "shadersFolder" finds "shadersfolder". The answer only decides
// whether parse() adds a warning; the key is passed on with the spelling the user typed.
bool isEngineKey(const std::string& key)
{
    // Only the letters A to Z are folded, on a copy, which is enough because the table holds plain
    // ASCII keys and keeps the result independent of the locale.
    std::string lower = key;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const char* known : s_engineKeys)
        if (lower == known)
            return true;
    return false;
}

// Fetches the value of the option at argv[i], written as "--frames=5" or as "--frames 5". The
// argument must already start with the name, which matches() has established, or arg[length] could
// lie past its end. In the second form i moves on to the value, so the loop in parse() does not
// read it again as an option.
bool takeValue(int argc, const char* const* argv, int& i, const char* name, std::string& value, std::string& error)
{
    const char* arg = argv[i];
    const size_t length = std::strlen(name);
    // With '=' the rest of the argument is the value, further '=' signs included. It may be empty
    // ("--record=" gives an empty text), so a branch that cannot use an empty value checks for it
    // itself.
    if (arg[length] == '=')
    {
        value = arg + length + 1;
        return true;
    }
    // The option is the last argument, so there is nothing to take; i stays where it is.
    if (i + 1 >= argc)
    {
        error = std::string(name) + " needs a value";
        return false;
    }
    // The next argument is taken whatever it looks like: "--record --verbose" records to a file
    // called "--verbose".
    value = argv[++i];
    return true;
}

// A whole number from 1 to 4294967295 for the option; false with `error` otherwise.
bool takeCount(const char* name, const std::string& value, u32& out, std::string& error)
{
    char* end = nullptr;
    // strtoull sets errno when the number does not fit but does not clear it on success, so an
    // older error would otherwise make a good number look bad.
    errno = 0;
    const unsigned long long number = std::strtoull(value.c_str(), &end, 10);
    // The end pointer refuses trailing text ("12x"), and errno refuses numbers past 64 bits. The
    // minus sign needs its own test because strtoull accepts it and wraps: "-18446744073709551615"
    // would come back as 1 and pass the range check. Zero is refused too, which lets callers use 0
    // for "not given".
    if (value.empty() || *end != 0 || errno != 0 || number == 0 || number > 0xFFFFFFFFull || value[0] == '-')
    {
        error = std::string(name) + " needs a whole number from 1 to 4294967295, not '" + value + "'";
        return false;
    }
    // Written only on success, so after a refused value the caller's variable keeps what it held.
    out = u32(number);
    return true;
}

// A named condition an option can force, and its value.
struct FaultKind
{
    const char* name;
    // A dvd status or a HostOptions::SdFault, depending on the table the entry is in; the function
    // that picks the table knows which one to read it as.
    s32 value;
};

// The names are what the user types before '@' and are also listed, in this order, in the message
// for an unknown kind.
const FaultKind s_discFaultKinds[] = {
    {"no-disc", dvd::Status_NoDisc},     {"wrong-disc", dvd::Status_WrongDisc},
    {"retry", dvd::Status_Retry},        {"motor-stopped", dvd::Status_MotorStopped},
    {"fatal", dvd::Status_Fatal},
};

// Read in both directions: takeSdFault() goes from name to value, HostOptions::sdFaultName() from
// value to name. Both names and values therefore have to stay unique.
const FaultKind s_sdFaultKinds[] = {
    {"absent", HostOptions::SdFault_Absent},
    {"protected", HostOptions::SdFault_Protected},
    {"invalid", HostOptions::SdFault_Invalid},
    {"damaged", HostOptions::SdFault_Damaged},
    {"title-outdated", HostOptions::SdFault_TitleOutdated},
    {"title-damaged", HostOptions::SdFault_TitleDamaged},
};

// "KIND@FIRST" or, when `window`, "KIND@FIRST-LAST" of an option: the kind
// and frames from 1, LAST after FIRST (0 when not given); false with `error`
// otherwise.
bool takeKindAtFrames(const char* option, const std::string& value, bool window, std::string& kind, u32& first,
                      u32& last, HostOptions& options)
{
    // For "retry@10-20" the kind becomes "retry", the frames "10-20", first 10 and last 20. The
    // kind is not checked here, not even for being empty; the callers compare it with the names
    // they know.
    const size_t at = value.find('@');
    kind = value.substr(0, at);
    const std::string frames = at == std::string::npos ? std::string() : value.substr(at + 1);
    // The dash is searched only behind the '@', so a kind such as "remove-after-5" keeps its own
    // dashes. Without a window it is not searched at all: "5-9" then goes to takeCount() whole and
    // is refused.
    const size_t dash = window ? frames.find('-') : std::string::npos;
    // Collects takeCount()'s message, which is dropped in favour of one that shows the whole
    // expected form.
    std::string ignored;
    // Cleared first so that last stays 0 when no end is given. A given end cannot be 0, since
    // takeCount() starts at 1, so the two cases stay distinct.
    first = last = 0;
    // The tests rely on their order: frames is empty without an '@', and the end is read only when
    // a dash was found. substr(0, dash) takes the whole text when there is none.
    if (at == std::string::npos || !takeCount(option, frames.substr(0, dash), first, ignored) ||
        (dash != std::string::npos && !takeCount(option, frames.substr(dash + 1), last, ignored)))
    {
        options.error = std::string(option) +
                        (window ? " needs KIND@FRAME or KIND@FRAME-FRAME with frames from 1, not '"
                                : " needs KIND@FRAME with a frame from 1, not '") +
                        value + "'";
        return false;
    }
    // The end has to lie after the start: "retry@10-10" is refused just as "retry@10-5" is, while
    // "retry@10-11" is accepted.
    if (dash != std::string::npos && last <= first)
    {
        options.error = std::string(option) + ": the fault must be lifted after it starts, not at frame " +
                        std::to_string(last) + " for frame " + std::to_string(first);
        return false;
    }
    return true;
}

// "KIND@FRAME" of an option: the kind and a frame from 1; false with
// `error` otherwise.
bool takeKindAtFrame(const char* option, const std::string& value, std::string& kind, u32& frame,
                     HostOptions& options)
{
    // Needed only to call the general form; with the window switched off it stays 0.
    u32 last = 0;
    return takeKindAtFrames(option, value, false, kind, frame, last, options);
}

// "KIND@FIRST[-LAST]" of a fault option with its table of kinds: the kind's
// value and its window; null with `error` otherwise.
template <size_t N>
const FaultKind* takeFault(const char* option, const std::string& value, const FaultKind (&kinds)[N], u32& first,
                           u32& last, HostOptions& options)
{
    // The array reference lets the compiler deduce the table's size, so a table can grow without a
    // count to update. The pointer returned points into that static table and stays valid after
    // the call.
    std::string kind;
    if (!takeKindAtFrames(option, value, true, kind, first, last, options))
        return nullptr;
    // The list of known names grows during the search and is used only when the loop ends without
    // a match, for example "absent, protected, invalid" and so on.
    std::string names;
    for (const FaultKind& k : kinds)
    {
        if (kind == k.name)
            return &k;
        names += names.empty() ? k.name : std::string(", ") + k.name;
    }
    options.error = std::string(option) + ": unknown kind '" + kind + "' (" + names + ")";
    return nullptr;
}

// Checks everything before the first write to the disc fault fields, so a refused value leaves
// them as they were. A start frame other than 0 afterwards tells parse() that the option has been
// given.
bool takeDiscFault(const std::string& value, HostOptions& options)
{
    u32 first = 0, last = 0;
    const FaultKind* found = takeFault("--disc-fault", value, s_discFaultKinds, first, last, options);
    if (!found)
        return false;
    // Whether an end is allowed depends on the kind, so it can be tested only after the lookup:
    // "retry@5-9" passes, "fatal@5-9" does not, "fatal@5" does.
    if (last != 0 && found->value == dvd::Status_Fatal)
    {
        options.error = "--disc-fault: a fatal disc error is never lifted; give it no last frame";
        return false;
    }
    options.discFaultStatus = found->value;
    options.discFaultFrom = first;
    options.discFaultUntil = last;
    return true;
}

bool takeSdFault(const std::string& value, HostOptions& options)
{
    u32 first = 0, last = 0;
    const FaultKind* found = takeFault("--sd-fault", value, s_sdFaultKinds, first, last, options);
    if (!found)
        return false;
    // The cast fits because s_sdFaultKinds, the table searched above, holds SdFault values only.
    options.sdFault = static_cast<HostOptions::SdFault>(found->value);
    options.sdFaultFrom = first;
    options.sdFaultUntil = last;
    return true;
}

// "KIND@FRAME" of --nand-fault into the options; false with `error` otherwise.
bool takeNandFault(const std::string& value, HostOptions& options)
{
    // The kind may carry a number of its own: "after-512@30" gives the kind "after-512" and frame
    // 30, and the count 512 is cut from the kind further down.
    std::string kind, ignored;
    u32 frame = 0;
    if (!takeKindAtFrame("--nand-fault", value, kind, frame, options))
        return false;
    // The fixed names are compared whole and "after-" as a prefix of 6 characters. A bad count, as
    // in "after-0" or "after-x", fails the last condition and so ends in the unknown-kind message,
    // which shows the form after-N.
    if (kind == "commit")
        options.nandFault = HostOptions::NandFault_Commit;
    else if (kind == "full")
        options.nandFault = HostOptions::NandFault_Full;
    else if (kind == "slow")
        options.nandFault = HostOptions::NandFault_Slow;
    else if (kind.compare(0, 6, "after-") == 0 &&
             takeCount("--nand-fault", kind.substr(6), options.nandFaultBytes, ignored))
        options.nandFault = HostOptions::NandFault_FailAfter;
    else
    {
        options.error = "--nand-fault: unknown kind '" + kind + "' (after-N, commit, full, slow)";
        return false;
    }
    // Stored last, once the kind is known to be good. The test for a repeated option in parse()
    // looks at nandFault, not at this frame.
    options.nandFaultAt = frame;
    return true;
}

// "KIND@FRAME" of --sd-card appended to the options; false with `error` otherwise.
bool takeSdCard(const std::string& value, HostOptions& options)
{
    std::string kind, ignored;
    HostOptions::SdCardChange change;
    // The frame goes straight into the local change, which reaches the options only at the end; a
    // refused value adds nothing to the list.
    if (!takeKindAtFrame("--sd-card", value, kind, change.frame, options))
        return false;
    // "remove" is an exact match, so "remove-after-100" passes it by and reaches the prefix test,
    // where the 13 characters of "remove-after-" are cut off and 100 becomes the byte count.
    if (kind == "remove")
        change.kind = HostOptions::SdCard_Remove;
    else if (kind == "insert")
        change.kind = HostOptions::SdCard_Insert;
    else if (kind == "protect")
        change.kind = HostOptions::SdCard_Protect;
    else if (kind == "corrupt")
        change.kind = HostOptions::SdCard_Corrupt;
    else if (kind.compare(0, 13, "remove-after-") == 0 &&
             takeCount("--sd-card", kind.substr(13), change.bytes, ignored))
        change.kind = HostOptions::SdCard_RemoveDuringTransfer;
    else
    {
        options.error = "--sd-card: unknown kind '" + kind + "' (remove, insert, protect, corrupt, remove-after-N)";
        return false;
    }
    // Changes are kept in the order of the command line, not sorted by frame; whoever applies them
    // cannot assume rising frame numbers.
    options.sdCardChanges.push_back(change);
    return true;
}

// "to-card|from-card:INDEX@FRAME" of --sd-move into the options; false with `error` otherwise.
bool takeSdMove(const std::string& value, HostOptions& options)
{
    // For "to-card:12@300" the colon is at 7 and the '@' at 10, which gives the way "to-card", the
    // index 12 and the frame 300.
    const size_t colon = value.find(':');
    const size_t at = value.find('@');
    std::string ignored;
    u32 index = 0, frame = 0;
    const std::string way = value.substr(0, colon);
    // Both positions and their order are tested before the index is cut out, because at - colon -
    // 1 would wrap round if the '@' came first. The lower bound of the index is takeCount()'s,
    // which refuses 0; only the upper bound of 511 is tested here.
    if (colon == std::string::npos || at == std::string::npos || at < colon || (way != "to-card" && way != "from-card") ||
        !takeCount("--sd-move", value.substr(colon + 1, at - colon - 1), index, ignored) || index > 511 ||
        !takeCount("--sd-move", value.substr(at + 1), frame, ignored))
    {
        options.error = "--sd-move needs to-card:INDEX@FRAME or from-card:INDEX@FRAME with a content from 1 to 511 "
                        "and a frame from 1, not '" + value + "'";
        return false;
    }
    // Anything else is "from-card", as the condition above has let only the two words through.
    options.sdMoveToCard = way == "to-card";
    options.sdMoveIndex = static_cast<s32>(index);
    options.sdMoveAt = frame;
    return true;
}

// "CONTEXT@FRAME" of --game-message into the options; false with `error` otherwise.
bool takeGameMessage(const std::string& value, HostOptions& options)
{
    // Both halves are numbers from 1, so "1401@60" gives context 1401 at frame 60. The message is
    // appended to a list, which is what lets the option be repeated.
    const size_t at = value.find('@');
    std::string ignored;
    HostOptions::GameMessage message;
    if (at == std::string::npos || !takeCount("--game-message", value.substr(0, at), message.context, ignored) ||
        !takeCount("--game-message", value.substr(at + 1), message.frame, ignored))
    {
        options.error = "--game-message needs CONTEXT@FRAME with numbers from 1, not '" + value + "'";
        return false;
    }
    options.gameMessages.push_back(message);
    return true;
}

// "SONG@FRAME" of a game-mode option (the song is what precedes the last
// '@', so a song name may hold one) into `starts`; false with `error`
// otherwise.
bool takeSongStart(const char* option, const std::string& value, std::vector<HostOptions::SongStart>& starts,
                   HostOptions& options)
{
    // Searching from the end splits "a@b@12" into the song "a@b" and frame 12. An '@' in first
    // place means an empty song and is refused. Whether the song exists is not checked here.
    const size_t at = value.rfind('@');
    std::string ignored;
    HostOptions::SongStart start;
    if (at == std::string::npos || at == 0 || !takeCount(option, value.substr(at + 1), start.frame, ignored))
    {
        options.error = std::string(option) + " needs SONG@FRAME with a frame from 1, not '" + value + "'";
        return false;
    }
    // The song is filled in and the entry appended only after the frame was accepted, so a list
    // holds complete entries only. Repeated options keep their command-line order.
    start.song = value.substr(0, at);
    starts.push_back(start);
    return true;
}

// "PROGRAMME@FRAME" of --fitness into the options; false with `error` otherwise.
bool takeFitness(const std::string& value, HostOptions& options)
{
    // The programme is any text that is not empty and is stored unchecked; "Free@100" and "3@100"
    // are both accepted. A later --fitness replaces an earlier one.
    const size_t at = value.rfind('@');
    std::string ignored;
    if (at == std::string::npos || at == 0 ||
        !takeCount("--fitness", value.substr(at + 1), options.workoutFrame, ignored))
    {
        options.error = "--fitness needs PROGRAMME@FRAME with a frame from 1, not '" + value + "'";
        return false;
    }
    options.workoutProgramme = value.substr(0, at);
    return true;
}

// "WHAT@FRAME" of --keyboard into the options; false with `error` otherwise.
bool takeKeyboard(const std::string& value, HostOptions& options)
{
    const size_t at = value.find('@');
    const std::string what = value.substr(0, at == std::string::npos ? value.size() : at);
    const char* const names[] = {"online", "video", "shop"};
    std::string ignored;
    // Cleared first because the option may come twice: without it an unknown word in the second
    // one would leave the first one's choice in place and pass the test below.
    options.keyboardFor = 0;
    // Stored as the position plus one: online is 1, video 2, shop 3, and 0 stands for no keyboard.
    // The order of the names therefore matters to whoever reads the number.
    for (u32 i = 0; i < 3; ++i)
        if (what == names[i])
            options.keyboardFor = i + 1;
    if (at == std::string::npos || options.keyboardFor == 0 ||
        !takeCount("--keyboard", value.substr(at + 1), options.keyboardAt, ignored))
    {
        // The word may have been right and only the frame wrong, so the choice made in the loop is
        // taken back.
        options.keyboardFor = 0;
        options.error = "--keyboard needs WHAT@FRAME with WHAT online, video or shop, not '" + value + "'";
        return false;
    }
    return true;
}

// One card of --dancer-cards: "NAME", "NAME:AVATAR" or "NAME:AVATAR:STARS"
// (an avatar number, an average score from 0 to 1); false when malformed.
bool takeDancerCard(const std::string& text, HostOptions::DancerCard& card)
{
    // "ANNA:3:0.5" gives the name "ANNA", avatar 3 and score 0.5. Parts left out at the end keep
    // the card's defaults, but the avatar cannot be skipped: "ANNA::0.5" fails because an empty
    // number is refused.
    const size_t first = text.find(':');
    card.name = text.substr(0, first);
    if (card.name.empty())
        return false;
    if (first == std::string::npos)
        return true;
    const size_t second = text.find(':', first + 1);
    const std::string avatar = text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    std::string ignored;
    // Avatar numbers start at 1 here, because takeCount() refuses 0.
    if (!takeCount("--dancer-cards", avatar, card.avatar, ignored))
        return false;
    if (second == std::string::npos)
        return true;
    const std::string stars = text.substr(second + 1);
    char* end = nullptr;
    card.stars = std::strtof(stars.c_str(), &end);
    // The end pointer refuses text after the number, and the empty test is needed because strtof
    // would read an empty text as 0. A NaN fails both comparisons and is refused along with values
    // outside 0 to 1. The score is already stored in the card by then; takeDancerCards() throws
    // the cards away on failure.
    return !stars.empty() && *end == 0 && card.stars >= 0.0f && card.stars <= 1.0f;
}

// "NAME,NAME,...@FRAME" of --dancer-cards into the options; false with
// `error` otherwise.
bool takeDancerCards(const std::string& value, HostOptions& options)
{
    const size_t at = value.rfind('@');
    std::string ignored;
    // A second --dancer-cards replaces the first list instead of adding to it.
    options.dancerCards.clear();
    bool named = at != std::string::npos && at > 0;
    if (named)
    {
        size_t start = 0;
        // For "ANNA,BEN@40" the '@' is at 8: the first pass takes 0 to 4, the second 5 to 8, and
        // start becomes 9, which ends the loop. The comparison includes equality so that a comma
        // right before the '@' yields an empty last name, which is then refused.
        while (start <= at)
        {
            const size_t comma = value.find(',', start);
            // A card ends at the next comma or at the '@', whichever comes first; a comma behind
            // the '@' belongs to the frame text and must not extend the card.
            const size_t end = comma == std::string::npos || comma > at ? at : comma;
            // The card is appended first and filled in place. The call stands to the left of "&&
            // named", so it runs even after an earlier failure, and one bad card keeps the result
            // false.
            named = takeDancerCard(value.substr(start, end - start), options.dancerCards.emplace_back()) && named;
            start = end + 1;
        }
    }
    // When the names are bad the frame is not read at all. That also covers a missing '@', where
    // at + 1 would be meaningless.
    if (!named || !takeCount("--dancer-cards", value.substr(at + 1), options.dancerCardsAt, ignored))
    {
        options.dancerCards.clear();
        options.dancerCardsAt = 0;
        options.error = "--dancer-cards needs NAME,NAME,...@FRAME, not '" + value + "'";
        return false;
    }
    return true;
}

// The character after the name has to be the end or '=', so "--map" does not match "--map-tape"
// and "--text" does not match "--text-effect". The order of the branches in parse() therefore does
// not matter for names that begin alike.
bool matches(const char* arg, const char* name)
{
    const size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 && (arg[length] == 0 || arg[length] == '=');
}

// Puts the separator between pieces only: "map=a" followed by "lip=1" gives "map=a;lip=1". A piece
// must not contain a ';' itself, which the callers check.
void appendPiece(std::string& text, const std::string& piece)
{
    if (!text.empty())
        text += ';';
    text += piece;
}
} // namespace

// Gives the word the user would type for the fault, or "?" for a value the table does not hold.
// The result is a string literal and must not be freed.
const char* HostOptions::sdFaultName(SdFault fault)
{
    for (const FaultKind& k : s_sdFaultKinds)
        if (k.value == fault)
            return k.name;
    return "?";
}

HostOptions HostOptions::parse(int argc, const char* const* argv)
{
    HostOptions options;
    // HOME may be unset, for instance in a bare service environment; saves then go to a folder
    // relative to the working directory. A --save-dir on the command line overrides either
    // default.
    if (const char* home = std::getenv("HOME"))
        options.saveDir = std::string(home) + "/.local/share/qk";
    else
        options.saveDir = "save";

    // Starts at 1 because argv[0] is the program. The loop ends at the first error, so one message
    // is reported and it belongs to the earliest bad argument. --help and --version do not stop
    // it: a mistake behind them still sets the error.
    for (int i = 1; i < argc && options.error.empty(); ++i)
    {
        const char* arg = argv[i];
        std::string value;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            options.help = true;
        else if (std::strcmp(arg, "--version") == 0)
            options.version = true;
        else if (std::strcmp(arg, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(arg, "--verbose") == 0)
            options.verbose = true;
        else if (std::strcmp(arg, "--show-collision") == 0)
            options.showCollision = true;
        else if (std::strcmp(arg, "--text-plain") == 0)
            options.textPlain = true;
        else if (std::strcmp(arg, "--no-help-screens") == 0)
            options.noHelpScreens = true;
        else if (matches(arg, "--data"))
        {
            if (takeValue(argc, argv, i, "--data", value, options.error))
                options.dataDir = value;
        }
        else if (matches(arg, "--save-dir"))
        {
            if (takeValue(argc, argv, i, "--save-dir", value, options.error))
                options.saveDir = value;
        }
        else if (matches(arg, "--replay"))
        {
            if (takeValue(argc, argv, i, "--replay", value, options.error))
                options.replayFile = value;
        }
        else if (matches(arg, "--online-config"))
        {
            if (takeValue(argc, argv, i, "--online-config", value, options.error))
                options.onlineConfig = value;
        }
        else if (matches(arg, "--mic"))
        {
            if (takeValue(argc, argv, i, "--mic", value, options.error))
                options.micSource = value;
        }
        else if (matches(arg, "--frames"))
        {
            // Two steps that share one error field: takeValue() reports a missing value,
            // takeCount() a bad number. Given twice, the later number counts.
            if (takeValue(argc, argv, i, "--frames", value, options.error))
                takeCount("--frames", value, options.frames, options.error);
        }
        else if (matches(arg, "--draw-threads"))
        {
            // takeCount() has already stored the number when the limit of 16 is tested, so after
            // this error the field can hold a larger one; the error is what keeps it from being
            // used.
            if (takeValue(argc, argv, i, "--draw-threads", value, options.error) &&
                takeCount("--draw-threads", value, options.drawThreads, options.error) && options.drawThreads > 16)
                options.error = "--draw-threads needs a whole number from 1 to 16, not '" + value + "'";
        }
        else if (matches(arg, "--digest-every"))
        {
            if (takeValue(argc, argv, i, "--digest-every", value, options.error))
                takeCount("--digest-every", value, options.digestEvery, options.error);
        }
        else if (matches(arg, "--screenshot-every"))
        {
            if (takeValue(argc, argv, i, "--screenshot-every", value, options.error) &&
                takeCount("--screenshot-every", value, options.screenshotEvery, options.error))
            {
                // The option takes two values. The interval may follow '=' or stand alone, but the
                // directory is a separate argument in either case: "--screenshot-every=10 shots".
                // takeValue() has left i on the last argument used, so the directory is the one
                // after it.
                if (i + 1 < argc && argv[i + 1][0] != '\0')
                    options.screenshotDir = argv[++i];
                else
                    options.error = "--screenshot-every needs a directory after the interval";
            }
        }
        else if (matches(arg, "--disc-fault"))
        {
            // Start frames are at least 1, so a value other than 0 means the option was seen
            // before. The fields hold a single fault, and a second one would silently replace the
            // first.
            if (options.discFaultFrom != 0)
                options.error = "--disc-fault is given once per run";
            else if (takeValue(argc, argv, i, "--disc-fault", value, options.error))
                takeDiscFault(value, options);
        }
        else if (matches(arg, "--sd-fault"))
        {
            if (options.sdFaultFrom != 0)
                options.error = "--sd-fault is given once per run";
            else if (takeValue(argc, argv, i, "--sd-fault", value, options.error))
                takeSdFault(value, options);
        }
        else if (matches(arg, "--sd-move"))
        {
            // sdMoveAt is the last field takeSdMove() writes and is at least 1, which makes it a
            // reliable mark that a move was already accepted.
            if (options.sdMoveAt != 0)
                options.error = "--sd-move is given once per run";
            else if (takeValue(argc, argv, i, "--sd-move", value, options.error))
                takeSdMove(value, options);
        }
        else if (matches(arg, "--sd-pace"))
        {
            if (takeValue(argc, argv, i, "--sd-pace", value, options.error))
            {
                // BYTES, or BYTES@FRAME to start pacing when that frame ends.
                std::string bytes = value;
                // "50000@20" is split into the text "50000" and start frame 20, and the rate is
                // then read from the text. The search for '@' is repeated in the else branch so
                // that a failed split keeps its own message and is not read again as a plain
                // number.
                if (value.find('@') != std::string::npos && takeKindAtFrame("--sd-pace", value, bytes, options.sdPaceAt, options))
                    takeCount("--sd-pace", bytes, options.sdPace, options.error);
                else if (value.find('@') == std::string::npos)
                    takeCount("--sd-pace", value, options.sdPace, options.error);
            }
        }
        else if (matches(arg, "--sd-card"))
        {
            if (takeValue(argc, argv, i, "--sd-card", value, options.error))
                takeSdCard(value, options);
        }
        else if (matches(arg, "--save-at"))
        {
            if (takeValue(argc, argv, i, "--save-at", value, options.error))
                takeCount("--save-at", value, options.saveAt, options.error);
        }
        else if (matches(arg, "--game-message"))
        {
            if (takeValue(argc, argv, i, "--game-message", value, options.error))
                takeGameMessage(value, options);
        }
        else if (matches(arg, "--dancer-cards"))
        {
            if (takeValue(argc, argv, i, "--dancer-cards", value, options.error))
                takeDancerCards(value, options);
        }
        else if (matches(arg, "--mojo") || matches(arg, "--recaps"))
        {
            // The two options have the same form, number and frame, and differ only in name and
            // target. The references below choose the pair of fields once, so that the checks are
            // written once.
            const bool mojo = matches(arg, "--mojo");
            const char* option = mojo ? "--mojo" : "--recaps";
            u32& amount = mojo ? options.mojo : options.recaps;
            u32& frame = mojo ? options.mojoAt : options.recapsAt;
            // When takeValue() fails, at is set to "not found", which leads into the same error
            // branch as a value without '@'.
            const size_t at = takeValue(argc, argv, i, option, value, options.error) ? value.find('@') : std::string::npos;
            std::string ignored;
            if (at == std::string::npos || !takeCount(option, value.substr(0, at), amount, ignored) ||
                !takeCount(option, value.substr(at + 1), frame, ignored))
            {
                // The amount may have been stored before the frame turned out bad, as in "5@x";
                // both are cleared so that no half-read pair stays behind.
                amount = frame = 0;
                // A message is already there when the value was missing, and that more exact one
                // is kept.
                if (options.error.empty())
                    options.error = std::string(option) + (mojo ? " needs POINTS@FRAME, not '" : " needs COUNT@FRAME, not '") +
                                    value + "'";
            }
        }
        else if (matches(arg, "--battle") || matches(arg, "--mashup") || matches(arg, "--partymaster"))
        {
            const bool battle = matches(arg, "--battle");
            const bool mashup = matches(arg, "--mashup");
            // The branch is entered for three names, so what is neither battle nor mashup is the
            // party master. The same choice is made again for the list that receives the entry.
            const char* option = battle ? "--battle" : mashup ? "--mashup" : "--partymaster";
            if (takeValue(argc, argv, i, option, value, options.error))
                takeSongStart(option, value,
                              battle ? options.battles : mashup ? options.mashups : options.partyMasters, options);
        }
        else if (matches(arg, "--partymaster-pick"))
        {
            // Reuses the SONG@FRAME reader, so the slot arrives as text in the song field: "2@500"
            // is stored as song "2" at frame 500.
            if (takeValue(argc, argv, i, "--partymaster-pick", value, options.error) &&
                takeSongStart("--partymaster-pick", value, options.partyMasterPicks, options))
            {
                // The entry just appended is checked where it lies. The slot has to be a single
                // character from '0' to '3', so "02" is refused. A refused entry stays in the
                // list, and the error set here ends the parsing.
                const std::string& slot = options.partyMasterPicks.back().song;
                if (slot.size() != 1 || slot[0] < '0' || slot[0] > '3')
                    options.error = "--partymaster-pick needs SLOT@FRAME with a slot from 0 to 3, not '" + value + "'";
            }
        }
        else if (matches(arg, "--shop-buy"))
        {
            // The purchase is kept in a list only because takeSongStart() fills one; this test
            // limits it to one entry.
            if (!options.shopBuys.empty())
                options.error = "--shop-buy is given once per run";
            else if (takeValue(argc, argv, i, "--shop-buy", value, options.error))
                takeSongStart("--shop-buy", value, options.shopBuys, options);
        }
        else if (matches(arg, "--shop-connect"))
        {
            if (takeValue(argc, argv, i, "--shop-connect", value, options.error))
                takeCount("--shop-connect", value, options.shopConnectAt, options.error);
        }
        else if (matches(arg, "--fitness"))
        {
            if (takeValue(argc, argv, i, "--fitness", value, options.error))
                takeFitness(value, options);
        }
        else if (matches(arg, "--fitness-playlist"))
        {
            if (takeValue(argc, argv, i, "--fitness-playlist", value, options.error))
            {
                // For "A,B" the passes take 0 to 1 and 2 to 3, and from ends at 4, past the size
                // of 3. The comparison includes equality so that an empty value or a trailing
                // comma gives one more pass, which finds the empty name. Repeating the option adds
                // songs to the list.
                size_t from = 0;
                while (from <= value.size())
                {
                    // find() answers npos when no comma is left; the minimum turns that into the
                    // end of the text, so the last name needs no case of its own.
                    const size_t comma = std::min(value.find(',', from), value.size());
                    if (comma == from)
                    {
                        options.error = "--fitness-playlist needs SONG,SONG,... with no empty name, not '" + value + "'";
                        break;
                    }
                    options.workoutSongs.push_back(value.substr(from, comma - from));
                    from = comma + 1;
                }
            }
        }
        else if (matches(arg, "--keyboard"))
        {
            if (takeValue(argc, argv, i, "--keyboard", value, options.error))
                takeKeyboard(value, options);
        }
        else if (matches(arg, "--nand-fault"))
        {
            // Here the kind is the mark for "already given", since takeNandFault() sets one other
            // than NandFault_None whenever it succeeds.
            if (options.nandFault != HostOptions::NandFault_None)
                options.error = "--nand-fault is given once per run";
            else if (takeValue(argc, argv, i, "--nand-fault", value, options.error))
                takeNandFault(value, options);
        }
        else if (matches(arg, "--record"))
        {
            if (takeValue(argc, argv, i, "--record", value, options.error))
                options.recordFile = value;
            // Catches "--record=" and an empty argument. The error is tested first so that the
            // message for a missing value is not replaced by this one. The text options below
            // follow the same pattern.
            if (options.error.empty() && options.recordFile.empty())
                options.error = "--record needs a file name";
        }
        else if (matches(arg, "--play-sound"))
        {
            if (takeValue(argc, argv, i, "--play-sound", value, options.error))
                options.playSound = value;
            if (options.error.empty() && options.playSound.empty())
                options.error = "--play-sound needs a path";
        }
        else if (matches(arg, "--map-tape"))
        {
            if (takeValue(argc, argv, i, "--map-tape", value, options.error))
                options.mapTape = value;
            if (options.error.empty() && options.mapTape.empty())
                options.error = "--map-tape needs a tape label";
        }
        else if (matches(arg, "--map-list"))
        {
            if (takeValue(argc, argv, i, "--map-list", value, options.error))
                options.mapList = value;
            if (options.error.empty() && options.mapList.empty())
                options.error = "--map-list needs at least one entry text";
        }
        else if (matches(arg, "--map-music-input"))
        {
            if (takeValue(argc, argv, i, "--map-music-input", value, options.error))
                options.mapMusicInput = value;
            // The text is only checked here and kept whole; splitting it is left to its reader.
            // For "speed=3@120" the '=' is at 5 and the '@' at 7.
            const std::string& v = options.mapMusicInput;
            const size_t eq = v.find('=');
            // The '@' is searched behind the '=', so a name may contain one. Without a '=' both
            // positions are "not found".
            const size_t at = eq == std::string::npos ? eq : v.find('@', eq);
            // True for 1 to 9 digits in the range from (included) to to (excluded). Nine digits
            // reach 999999999, which fits 32 bits, so a later conversion cannot overflow. The
            // search answers npos when only digits follow, and that also counts as "not before
            // to". Unlike with takeCount(), 0 is accepted.
            auto digits = [&v](size_t from, size_t to) {
                return to > from && to - from <= 9 && v.find_first_not_of("0123456789", from) >= to;
            };
            if (options.error.empty() &&
                (eq == std::string::npos || eq == 0 || at == std::string::npos || !digits(eq + 1, at) ||
                 !digits(at + 1, v.size())))
                options.error = "--map-music-input needs NAME=VALUE@FRAME";
        }
        else if (matches(arg, "--map-feedback"))
        {
            if (takeValue(argc, argv, i, "--map-feedback", value, options.error))
                options.mapFeedback = value;
            const std::string& v = options.mapFeedback;
            // "dance,gold,90" has its commas at 5 and 10: action, material and frame. Without a
            // second comma the material runs to the end of the text.
            const size_t comma = v.find(',');
            const size_t second = comma == std::string::npos ? comma : v.find(',', comma + 1);
            // The frame is optional, but a second comma has to be followed by 1 to 9 digits:
            // "dance,gold," is refused, and "dance,gold,0" is accepted.
            const bool frameOk = second == std::string::npos ||
                                 (second + 1 < v.size() && v.find_first_not_of("0123456789", second + 1) == std::string::npos &&
                                  v.size() - second - 1 <= 9);
            // Refuses an empty action (",gold"), an empty material at the end ("dance,") and an
            // empty one between two commas ("dance,,90").
            if (options.error.empty() && (comma == std::string::npos || comma == 0 || comma + 1 == v.size() ||
                                          second == comma + 1 || !frameOk))
                options.error = "--map-feedback needs ACTION,MATERIAL[,FRAME]";
        }
        else if (matches(arg, "--text-effect"))
        {
            if (takeValue(argc, argv, i, "--text-effect", value, options.error))
                options.textEffect = value;
            if (options.error.empty() && options.textEffect.empty())
                options.error = "--text-effect needs a preset name";
        }
        else if (matches(arg, "--text"))
        {
            if (takeValue(argc, argv, i, "--text", value, options.error))
                options.text = value;
            if (options.error.empty() && options.text.empty())
                options.error = "--text needs a text";
        }
        else if (matches(arg, "--audio-out"))
        {
            if (takeValue(argc, argv, i, "--audio-out", value, options.error))
                options.audioOut = value;
            if (options.error.empty() && options.audioOut.empty())
                options.error = "--audio-out needs a file name";
        }
        else if (matches(arg, "--audio"))
        {
            if (takeValue(argc, argv, i, "--audio", value, options.error))
                options.audioOutput = value;
            // Tests the value just read, not the stored field, so an empty "--audio=" is refused
            // as well.
            if (options.error.empty() && value != "null" && value != "host")
                options.error = "--audio needs null or host, not '" + value + "'";
        }
        else if (matches(arg, "--map"))
        {
            // Also "--map PATH": the generic form would keep only "map=1".
            if (takeValue(argc, argv, i, "--map", value, options.error))
            {
                // A ';' in the path would cut it in two once the pieces are joined, and the rest
                // would be read as another option.
                if (value.empty() || value.find(';') != std::string::npos)
                    options.error = "--map needs a path without ';'";
                else
                    appendPiece(options.optionText, "map=" + value);
            }
        }
        else if (std::strcmp(arg, "--fixed-step") == 0)
            options.fixedStep = true;
        else if (std::strcmp(arg, "--map-as-menu") == 0)
            options.mapAsMenu = true;
        else if (arg[0] == '-' && arg[1] == '-' && arg[2] != 0)
        {
            // Generic form for whatever the branches above did not take; the condition guarantees
            // at least one character after the dashes. A value has to be attached with '=' here:
            // "--root DIR" becomes "root=1", and DIR is then read as a bare argument.
            std::string piece(arg + 2);
            if (piece.find(';') != std::string::npos)
                options.error = std::string("'") + arg + "' holds a ';', which separates options";
            else if (piece[0] == '=')
                options.error = std::string("'") + arg + "' has no name";
            else
            {
                const size_t equals = piece.find('=');
                // An unknown name is a warning, not an error, and is still passed on. A misspelt
                // host option therefore ends up in the game's option text, and this warning is the
                // only sign of it.
                if (!isEngineKey(piece.substr(0, equals)))
                    options.warnings.push_back(std::string("unknown option '") + arg +
                                               "' (passed to the game as it is; see qk --help)");
                // A name alone stands for 1: "--nosound" becomes "nosound=1", while "--lip=2"
                // becomes "lip=2".
                appendPiece(options.optionText, equals == std::string::npos ? piece + "=1" : piece);
            }
        }
        else if (arg[0] == '-')
            options.error = std::string("unknown option '") + arg + "' (see qk --help)";
        else if (std::strchr(arg, ';'))
            options.error = std::string("'") + arg + "' holds a ';', which separates options";
        else
            appendPiece(options.optionText, arg);
    }
    // Done after the loop so that it holds wherever --headless stands on the command line.
    if (options.headless)
        options.fixedStep = true;
    return options;
}

// Builds the whole text and returns it, leaving the printing to the caller.
std::string HostOptions::usage()
{
    std::string text = "Usage: qk [options] [map]\n\nHost options:\n";
    auto add = [&text](const OptionHelp& o) {
        text += "  ";
        text += o.name;
        if (o.text)
        {
            const size_t width = std::strlen(o.name);
            // Texts start in one column: "--headless" has 10 characters and gets 16 spaces. A name
            // of 26 characters or more gets a single space, because the unsigned subtraction would
            // otherwise wrap to a huge count.
            text += std::string(width < 26 ? 26 - width : 1, ' ');
            text += o.text;
        }
        text += '\n';
    };
    for (const OptionHelp& o : s_hostOptions)
        add(o);
    text += "\nGame options (--name=value, or --name for 1):\n";
    for (const OptionHelp& o : s_engineOptions)
        add(o);
    return text;
}

} // namespace QAN
