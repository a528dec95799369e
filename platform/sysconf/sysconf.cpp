/*
 * Holds one process-wide set of settings behind a mutex, fills it from a text file and answers
 * queries from it. Loading resets to the defaults, reads the file in one go, then passes it line
 * by line through applyLine to apply, the one place that knows the keys and their valid values;
 * set uses the same apply for a single key. Problems become warnings, which are stored and handed
 * to the sink. Public functions take the lock themselves and the mutex is not recursive, so code
 * that already holds it must work on State directly.
 */
#include "platform/sysconf/sysconf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string_view>

namespace sysconfig
{

namespace
{

// Everything the lock protects. A load or a reset replaces the settings and warnings but leaves
// the sink and its context in place.
struct State
{
    std::mutex lock;
    Settings settings;
    std::vector<std::string> warnings;
    WarningSink sink = nullptr;
    void* sinkContext = nullptr;
};

// A function-local static is built on first use, so a call made while other files' globals are
// still being constructed finds it ready.
State& state()
{
    static State s;
    return s;
}

void printWarning(const char* text, void*)
{
    std::fprintf(stderr, "warning: sysconf: %s\n", text);
}

// Called with the lock held; the sink runs under it, so a sink must not call
// back into this layer (the engine's log forwarder does not).
void warnLocked(State& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Text beyond 511 characters is cut off by vsnprintf. The warning is stored before the sink runs,
// and the sink gets a pointer to the local buffer, so it must copy the text if it wants to keep
// it.
void warnLocked(State& s, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    s.warnings.emplace_back(text);
    (s.sink ? s.sink : printWarning)(text, s.sinkContext);
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result.
// Counting '\r' as a space lets files with CRLF line ends parse the same as LF ones.
std::string_view trim(std::string_view text)
{
    const char* spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string_view::npos)
        return {};
    // Cannot be npos here, as at least one other character was found above.
    const size_t last = text.find_last_not_of(spaces);
    return text.substr(first, last - first + 1);
}

// Folds ASCII letters only, so the result does not depend on the C locale.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Accepts plain decimal digits only, with no sign or spaces, and leaves `out` alone on failure.
// The limit of six characters keeps the value at 999999 or less, so the u32 cannot overflow before
// it is compared with `max`; it also refuses padded forms such as "0000085".
bool parseNumber(std::string_view text, u32 max, u32& out)
{
    if (text.empty() || text.size() > 6)
        return false;
    u32 value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<u32>(c - '0');
    }
    if (value > max)
        return false;
    out = value;
    return true;
}

bool parseBool(std::string_view text, bool& out)
{
    // The comma expression stores the flag and then returns true for "understood", whichever value
    // was stored.
    for (const char* yes : {"on", "yes", "true", "1"})
        if (equalsNoCase(text, yes))
            return out = true, true;
    for (const char* no : {"off", "no", "false", "0"})
        if (equalsNoCase(text, no))
            return out = false, true;
    return false;
}

// A named value or, where `numericMax` allows it, its code.
template <typename Enum>
bool parseNamed(std::string_view text, std::initializer_list<const char*> names, u32 numericMax, Enum& out)
{
    // The position in the list becomes the enum value, so each list must follow the enum's
    // numbering from 0: "german" is third, giving 2, which is Language_German. A list that departs
    // from it needs a mapping afterwards, as tv_format does.
    u32 index = 0;
    for (const char* name : names)
    {
        if (equalsNoCase(text, name))
        {
            out = static_cast<Enum>(index);
            return true;
        }
        ++index;
    }
    // With a numericMax of 0 digits are refused: "2" is a bad region, while the same text is a
    // valid language code. The largest limit passed is 255, which fits the u8 enums.
    u32 code = 0;
    if (numericMax > 0 && parseNumber(text, numericMax, code))
    {
        out = static_cast<Enum>(code);
        return true;
    }
    return false;
}

enum class Applied
{
    Ok,
    UnknownKey,
    BadValue,
};

// Applies one setting to `settings`; nothing changes unless it answers Ok.
Applied apply(Settings& settings, std::string_view key, std::string_view value)
{
    u32 number = 0;
    bool flag = false;
    // Shared by the on/off keys: parses into a local flag first, so the field is written only when
    // the text is valid.
    auto boolean = [&](bool& field) {
        if (!parseBool(value, flag))
            return Applied::BadValue;
        field = flag;
        return Applied::Ok;
    };

    // Keys are compared exactly, including case, while named values and booleans ignore case:
    // "Language = german" is an unknown setting, "language = GERMAN" is accepted.
    if (key == "language")
    {
        return parseNamed(value,
                          {"japanese", "english", "german", "french", "spanish", "italian", "dutch",
                           "simplified_chinese", "traditional_chinese", "korean"},
                          255, settings.language)
                   ? Applied::Ok
                   : Applied::BadValue;
    }
    if (key == "region")
        return parseNamed(value, {"japan", "america", "europe", "korea", "china"}, 0, settings.region)
                   ? Applied::Ok
                   : Applied::BadValue;
    if (key == "country")
    {
        if (value.size() != 2)
            return Applied::BadValue;
        // Built up separately so that a bad second letter leaves the old country whole: "gb" is
        // stored as "GB", while "g1" is refused after its first letter.
        std::string code;
        for (char c : value)
        {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c < 'A' || c > 'Z')
                return Applied::BadValue;
            code.push_back(c);
        }
        settings.country = code;
        return Applied::Ok;
    }
    if (key == "aspect_ratio")
        return parseNamed(value, {"4:3", "16:9"}, 0, settings.aspectRatio) ? Applied::Ok : Applied::BadValue;
    if (key == "progressive_scan")
        return boolean(settings.progressiveScan);
    if (key == "pal60")
        return boolean(settings.pal60);
    if (key == "tv_format")
    {
        TvFormat format = TvFormat_NTSC;
        if (!parseNamed(value, {"ntsc", "pal", "mpal", "eurgb60"}, 0, format))
            return Applied::BadValue;
        // "eurgb60" is fourth in the list and so parses as 3, but its enum value is 5; the other
        // three names already match their positions.
        settings.tvFormat = format == 3 ? TvFormat_EURGB60 : format;
        return Applied::Ok;
    }
    if (key == "component_cable")
        return boolean(settings.componentCable);
    if (key == "sound_mode")
        return parseNamed(value, {"mono", "stereo", "surround"}, 255, settings.soundMode) ? Applied::Ok
                                                                                           : Applied::BadValue;
    if (key == "sensor_bar")
        return parseNamed(value, {"bottom", "top"}, 0, settings.sensorBar) ? Applied::Ok : Applied::BadValue;
    if (key == "speaker_volume")
    {
        if (!parseNumber(value, SPEAKER_VOLUME_MAX, number))
            return Applied::BadValue;
        settings.speakerVolume = static_cast<u8>(number);
        return Applied::Ok;
    }
    if (key == "rumble")
        return boolean(settings.rumble);
    if (key == "parental_control")
        return boolean(settings.parentalControl);
    if (key == "parental_pin")
    {
        // Kept as text rather than a number, so leading zeros count: "0042" and "42" differ, and
        // the second is refused for its length.
        if (value.size() != PIN_LENGTH || value.find_first_not_of("0123456789") != std::string_view::npos)
            return Applied::BadValue;
        settings.parentalPin.assign(value);
        return Applied::Ok;
    }
    if (key == "parental_rating_age")
    {
        if (!parseNumber(value, RATING_AGE_MAX, number))
            return Applied::BadValue;
        settings.ratingAgeLimit = static_cast<u8>(number);
        return Applied::Ok;
    }
    if (key == "parental_restrict_online")
        return boolean(settings.restrictOnline);
    if (key == "parental_restrict_shop")
        return boolean(settings.restrictShop);
    if (key == "update_allowed")
        return boolean(settings.updateAllowed);
    if (key == "silent_mode")
        return boolean(settings.silentMode);
    return Applied::UnknownKey;
}

// Applies one line of the file; false (after a warning) when it is not understood.
bool applyLine(State& s, std::string_view line, u32 lineNumber)
{
    // The comment is cut off before anything else is parsed, so a value can never contain '#'. A
    // line that is blank or only a comment counts as understood.
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos)
        line = line.substr(0, hash);
    line = trim(line);
    if (line.empty())
        return true;
    // Splits at the first '=', so any later one belongs to the value: "country = G=B" gives the
    // value "G=B", which is then refused.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
    {
        // The views are not NUL-terminated, so each is printed with an explicit length, here
        // capped at 64 characters to leave room in the warning buffer.
        warnLocked(s, "%s line %u: no '=' in \"%.*s\", line ignored", SETTINGS_FILE_NAME, lineNumber,
                   static_cast<int>(std::min<size_t>(line.size(), 64)), line.data());
        return false;
    }
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    switch (apply(s.settings, key, value))
    {
    case Applied::Ok:
        return true;
    case Applied::UnknownKey:
        warnLocked(s, "%s line %u: unknown setting \"%.*s\", ignored", SETTINGS_FILE_NAME, lineNumber,
                   static_cast<int>(std::min<size_t>(key.size(), 64)), key.data());
        return false;
    case Applied::BadValue:
        warnLocked(s, "%s line %u: bad value \"%.*s\" for %.*s, default kept", SETTINGS_FILE_NAME, lineNumber,
                   static_cast<int>(std::min<size_t>(value.size(), 64)), value.data(),
                   static_cast<int>(key.size()), key.data());
        return false;
    }
    return false;
}

// Reads the whole settings file (refusing anything but a small regular file,
// and a symbolic link that could lead out of the save root). O_NONBLOCK keeps
// the open of a FIFO or device from waiting for a writer; it is refused by
// the type check below, and means nothing for the regular file we read.
bool readFile(const std::string& path, std::string& text, std::string& why)
{
    // O_NOFOLLOW applies to the last path component only; a save root that is itself reached
    // through a link still opens.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
    {
        why = errno == ENOENT ? "not found" : std::strerror(errno);
        return false;
    }
    struct stat info = {};
    // Checks the open descriptor rather than the path, so the file examined is the same one that
    // is read, even if the name is replaced meanwhile.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok)
        why = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        ok = false, why = "not a regular file";
    else if (info.st_size > static_cast<off_t>(SETTINGS_FILE_MAX_BYTES))
        ok = false, why = "larger than " + std::to_string(SETTINGS_FILE_MAX_BYTES) + " bytes";
    if (ok)
    {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // read may deliver less than asked, so the loop goes on from `done`: a 100-byte file may
        // arrive as 60 and then 40. An empty file skips the loop and succeeds with empty text.
        while (done < text.size())
        {
            const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero means the file ended before the size fstat gave, for instance because it was
            // truncated in between; without this exit the loop would never finish.
            if (got <= 0)
            {
                ok = false;
                why = got < 0 ? std::strerror(errno) : "shorter than its size";
                break;
            }
            done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

} // namespace

// Holds the lock from the reset to the last line, so other threads see either the old settings or
// the finished result, never a half-applied file. Since the reset comes first, a file that cannot
// be read leaves the defaults rather than the previous settings.
bool load(const char* saveRoot)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.settings = Settings();
    s.warnings.clear();

    const std::string path = std::string(saveRoot ? saveRoot : ".") + "/" + SETTINGS_FILE_NAME;
    std::string text;
    std::string why;
    if (!readFile(path, text, why))
    {
        warnLocked(s, "%s: %s; the console's default settings are used", path.c_str(), why.c_str());
        return false;
    }
    if (text.find('\0') != std::string::npos)
    {
        warnLocked(s, "%s: contains a NUL byte, not a text file; the console's default settings are used",
                   path.c_str());
        return false;
    }

    bool clean = true;
    u32 lineNumber = 0;
    std::string_view rest(text);
    while (!rest.empty())
    {
        ++lineNumber;
        // Without a final newline `end` is npos, so substr takes all that remains and `rest`
        // becomes empty, ending the loop. When a key appears twice, the later valid line wins.
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // `&=` still calls applyLine after an earlier failure, so one bad line does not stop those
        // after it from being applied.
        clean &= applyLine(s, line, lineNumber);
    }
    // Checked after the last line because the two keys may come in either order.
    if (s.settings.parentalControl && s.settings.parentalPin.empty())
    {
        warnLocked(s, "%s: parental control is on without a parental_pin; every code will be refused",
                   path.c_str());
        clean = false;
    }
    return clean;
}

void resetToDefaults()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.settings = Settings();
    s.warnings.clear();
}

// The value is trimmed as in the file, but the key is not, so "rumble " is unknown. A null key is
// treated as empty and is unknown too; a null value is treated as empty, which no key accepts.
bool set(const char* key, const char* value)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string_view k = key ? std::string_view(key) : std::string_view();
    const std::string_view v = value ? trim(value) : std::string_view();
    Settings changed = s.settings;
    switch (apply(changed, k, v))
    {
    case Applied::Ok:
        s.settings = changed;
        return true;
    case Applied::UnknownKey:
        warnLocked(s, "unknown setting \"%.*s\"", static_cast<int>(std::min<size_t>(k.size(), 64)), k.data());
        return false;
    case Applied::BadValue:
        warnLocked(s, "bad value \"%.*s\" for %.*s", static_cast<int>(std::min<size_t>(v.size(), 64)), v.data(),
                   static_cast<int>(k.size()), k.data());
        return false;
    }
    return false;
}

Settings current()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings;
}

// Stores the values as given, without the checks in apply, and keeps the existing warnings.
void replace(const Settings& settings)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.settings = settings;
}

// Takes the same lock the sink runs under, so once this returns the previous sink is no longer
// running and will not be called again, and its context can be released.
void setWarningSink(WarningSink sink, void* context)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = sink;
    s.sinkContext = sink ? context : nullptr;
}

std::vector<std::string> warnings()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.warnings;
}

namespace
{
// Copies one field while the lock is held; returning a reference would let the country string be
// read during a change. Two separate queries may fall on either side of a load, so use current()
// when several settings must agree.
template <typename T>
T read(T Settings::*field)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.*field;
}
} // namespace

Language language() { return read(&Settings::language); }
Region region() { return read(&Settings::region); }
std::string country() { return read(&Settings::country); }
AspectRatio aspectRatio() { return read(&Settings::aspectRatio); }
bool progressiveScan() { return read(&Settings::progressiveScan); }
bool pal60() { return read(&Settings::pal60); }
TvFormat tvFormat() { return read(&Settings::tvFormat); }
bool componentCable() { return read(&Settings::componentCable); }
SoundMode soundMode() { return read(&Settings::soundMode); }
SensorBarPosition sensorBarPosition() { return read(&Settings::sensorBar); }
u8 speakerVolume() { return read(&Settings::speakerVolume); }
bool rumbleEnabled() { return read(&Settings::rumble); }
bool parentalControlEnabled() { return read(&Settings::parentalControl); }
bool updateAllowed() { return read(&Settings::updateAllowed); }
bool silentMode() { return read(&Settings::silentMode); }

u8 parentalRestriction(ParentalFeature feature)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    // The master switch comes first: with parental control off even an unknown feature gets 0, and
    // the stored restrictions have no effect.
    if (!s.settings.parentalControl)
        return 0;
    switch (feature)
    {
    case ParentalFeature_Online: return s.settings.restrictOnline ? 1 : 0;
    case ParentalFeature_Shop: return s.settings.restrictShop ? 1 : 0;
    default: return 1; // an unknown feature is restricted rather than opened
    }
}

u8 ratingAgeLimit()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.settings.parentalControl ? s.settings.ratingAgeLimit : 0;
}

// Does not look at whether parental control is on; only the stored PIN matters. The length test
// also keeps the loop below inside `code`, which must be NUL-terminated.
bool checkParentalPin(const char* code)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    const std::string& pin = s.settings.parentalPin;
    if (code == nullptr || pin.empty() || std::strlen(code) != pin.size())
        return false;
    // Compared in full whatever the first difference, so timing tells nothing.
    u32 difference = 0;
    // XOR gives 0 for equal characters and OR keeps any bit that was ever set: "1234" against
    // "1235" ends as 1, so the codes differ.
    for (size_t i = 0; i < pin.size(); ++i)
        difference |= static_cast<u32>(static_cast<u8>(code[i]) ^ static_cast<u8>(pin[i]));
    return difference == 0;
}

} // namespace sysconfig
