#pragma once

// Host stand-in for the console's system configuration: the settings the
// console's owner chose in its menus (language, display, sound, remotes,
// parental control). They come from "sysconf.txt" under the save root, a
// small text file of `key = value` lines ('#' starts a comment):
//
//   language               japanese english german french spanish italian dutch
//                          simplified_chinese traditional_chinese korean, or a code 0..255
//   region                 japan america europe korea china
//   country                two letters (ISO 3166), e.g. GB
//   aspect_ratio           4:3 or 16:9
//   progressive_scan       on/off          pal60      on/off (60 Hz output on a 50 Hz console)
//   sound_mode             mono stereo surround, or a code 0..255
//   tv_format              ntsc pal mpal eurgb60 (the video hardware's standard)
//   component_cable        on/off (a cable that can carry progressive output)
//   sensor_bar             bottom or top
//   speaker_volume         0..127          rumble     on/off
//   parental_control       on/off          parental_pin  four digits
//   parental_rating_age    0..18 (0: no age limit)
//   parental_restrict_online, parental_restrict_shop   on/off
//   update_allowed         on/off          silent_mode   on/off
//
// Booleans accept on/off, yes/no, true/false and 1/0. A missing file, an
// unreadable line or a bad value keeps the console's default for what it
// could not read and reports a warning; nothing in it can stop the program.
// The parental PIN exists only in the file (or set by a test): there is no
// built-in code. Every call is safe from any thread.

#include "core/Types.h"

#include <string>
#include <vector>

// Not `sysconf`: that name belongs to the C library.
namespace sysconfig
{

// Console language codes as the engine maps them; the setting may hold any
// byte (an unknown code is the caller's to interpret).
enum Language : u8
{
    Language_Japanese = 0,
    Language_English = 1,
    Language_German = 2,
    Language_French = 3,
    Language_Spanish = 4,
    Language_Italian = 5,
    Language_Dutch = 6,
    Language_SimplifiedChinese = 7,
    Language_TraditionalChinese = 8,
    Language_Korean = 9,
};

enum Region : u8
{
    Region_Japan = 0,
    Region_America = 1,
    Region_Europe = 2,
    Region_Korea = 3,
    Region_China = 4,
};

// The television standard of the console's video output.
enum TvFormat : u8
{
    TvFormat_NTSC = 0,
    TvFormat_PAL = 1,
    TvFormat_MPAL = 2,
    TvFormat_EURGB60 = 5,
};

enum AspectRatio : u8
{
    AspectRatio_4x3 = 0,
    AspectRatio_16x9 = 1,
};

// Any byte is possible, as for the language.
enum SoundMode : u8
{
    SoundMode_Mono = 0,
    SoundMode_Stereo = 1,
    SoundMode_Surround = 2,
};

enum SensorBarPosition : u8
{
    SensorBar_Bottom = 0,
    SensorBar_Top = 1,
};

// Features that parental control can restrict.
enum ParentalFeature : u8
{
    ParentalFeature_Online = 0, // messages and network communication with other players
    ParentalFeature_Shop = 1,   // purchases in the shop
    ParentalFeature_Count = 2,
};

inline constexpr const char* SETTINGS_FILE_NAME = "sysconf.txt";
inline constexpr u8 SPEAKER_VOLUME_MAX = 127;
inline constexpr u8 RATING_AGE_MAX = 18;
inline constexpr u32 PIN_LENGTH = 4;
// A settings file larger than this is refused as damaged.
inline constexpr u32 SETTINGS_FILE_MAX_BYTES = 64 * 1024;

// Every setting; a default-constructed value holds the console's defaults.
struct Settings
{
    Language language = Language_English;
    Region region = Region_Europe;
    std::string country = "GB";
    AspectRatio aspectRatio = AspectRatio_4x3;
    bool progressiveScan = false;
    bool pal60 = false;
    TvFormat tvFormat = TvFormat_NTSC;
    bool componentCable = false;
    SoundMode soundMode = SoundMode_Stereo;
    SensorBarPosition sensorBar = SensorBar_Bottom;
    u8 speakerVolume = 85;
    bool rumble = true;
    bool parentalControl = false;
    std::string parentalPin; // empty: none set, every code is refused
    u8 ratingAgeLimit = 0;
    bool restrictOnline = false;
    bool restrictShop = false;
    bool updateAllowed = true;
    bool silentMode = false;

    bool operator==(const Settings&) const = default;
};

// ---------------------------------------------------------------- loading
// Reads `saveRoot`/sysconf.txt over the defaults. True when the file was read
// and every line understood; false when it is missing, unreadable or has bad
// lines (each reported as a warning, the rest of the file still applies).
bool load(const char* saveRoot);
// Back to the console's defaults; forgets the warnings.
void resetToDefaults();
// Sets one setting from its file form, as a line of the file would. False
// (with a warning) for an unknown key or a bad value, which changes nothing.
bool set(const char* key, const char* value);
// A copy of every setting, and a way for tests to replace them all at once.
Settings current();
void replace(const Settings& settings);

// Warnings go to the sink as they happen (the default prints them to stderr)
// and are kept until the next load or reset. A null sink restores the default.
using WarningSink = void (*)(const char* text, void* context);
void setWarningSink(WarningSink sink, void* context);
std::vector<std::string> warnings();

// ---------------------------------------------------------------- queries
Language language();
Region region();
// Two upper-case letters.
std::string country();
AspectRatio aspectRatio();
bool progressiveScan();
bool pal60();
TvFormat tvFormat();
bool componentCable();
SoundMode soundMode();
SensorBarPosition sensorBarPosition();
// 0..SPEAKER_VOLUME_MAX.
u8 speakerVolume();
// Whether the owner allows the remotes' motors.
bool rumbleEnabled();
bool parentalControlEnabled();
// 1 when parental control is on and restricts the feature, else 0.
u8 parentalRestriction(ParentalFeature feature);
// The highest age rating allowed while parental control is on; 0 means none.
u8 ratingAgeLimit();
// True only when a PIN is set and `code` is exactly that PIN.
bool checkParentalPin(const char* code);
// Whether the owner allows the game to install updates.
bool updateAllowed();
bool silentMode();

} // namespace sysconfig
