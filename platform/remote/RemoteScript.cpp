/*
 * Turns script text into a Recording in two stages, both held in one ScriptBuilder. Parsing cuts
 * the text into commands tagged with line and frame, and settles the rates and the frame count.
 * Building replays those commands twice over the per-remote state: once to count samples against
 * the limits, then, from fresh state, to fill the frames. The result goes through the recording
 * encoder as a last check before it is handed out. Commands hold views into the script text, so
 * the text must stay alive until building ends. The first fault stops the work and leaves its
 * message in the builder.
 */
#include "platform/remote/RemoteScript.h"

#include "platform/remote/remote.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <vector>

namespace remote
{

namespace
{

// Names must be written in upper case here: equalsNoCase folds the script's word but compares the
// table's name as it stands.
struct NamedBit
{
    const char* name;
    u16 bit;
};

constexpr NamedBit REMOTE_BUTTONS[] = {
    {"A", RemoteButton_A},         {"B", RemoteButton_B},       {"1", RemoteButton_One},
    {"2", RemoteButton_Two},       {"PLUS", RemoteButton_Plus}, {"MINUS", RemoteButton_Minus},
    {"HOME", RemoteButton_Home},   {"UP", RemoteButton_Up},     {"DOWN", RemoteButton_Down},
    {"LEFT", RemoteButton_Left},   {"RIGHT", RemoteButton_Right},
};

// Kept apart from the remote's table because the same name, such as A or HOME, maps to a different
// enum there; the verb decides which table is searched.
constexpr NamedBit CLASSIC_BUTTONS[] = {
    {"A", ClassicButton_A},       {"B", ClassicButton_B},         {"X", ClassicButton_X},
    {"Y", ClassicButton_Y},       {"L", ClassicButton_L},         {"R", ClassicButton_R},
    {"ZL", ClassicButton_ZL},     {"ZR", ClassicButton_ZR},       {"PLUS", ClassicButton_Plus},
    {"MINUS", ClassicButton_Minus}, {"HOME", ClassicButton_Home}, {"UP", ClassicButton_Up},
    {"DOWN", ClassicButton_Down}, {"LEFT", ClassicButton_Left},   {"RIGHT", ClassicButton_Right},
};

// One piece of a frame line between semicolons. The line number is kept for error messages, since
// commands run long after their line was read. The words point into the script text and own
// nothing.
struct Command
{
    u32 line = 0;
    u32 frame = 0;
    std::vector<std::string_view> words; // "remote", index, verb, arguments
};

// What one remote is doing while the script runs.
struct ScriptRemote
{
    bool connected = false;
    Extension extension = Extension_None;
    u8 battery = BATTERY_LEVEL_MAX;
    u16 buttons = 0;
    u16 tapped = 0; // held for the current frame only
    u16 classicButtons = 0;
    u16 classicTapped = 0;
    // Indexed by ClassicStick; each value stays within -1 to 1, and leaving the classic extension
    // sets them back to 0.
    std::array<f32, ClassicStick_Count> sticks = {};
    PointerState pointer;
    // Held acceleration in g, which sines are added to. It starts at 0 on each axis, so a remote
    // that is connected but given no 'accel' reports no gravity.
    f32 accel[3] = {0.0f, 0.0f, 0.0f};
    // Per axis: a sine added to the held acceleration, up to its last frame.
    struct Sine
    {
        f32 amplitude = 0.0f;
        f32 periodSeconds = 0.0f;
        // Time origin of the wave: the start of the frame holding the 'sine' command, so the phase
        // is 0 there whatever the frame number.
        u64 startMicroseconds = 0;
        u32 untilFrame = 0; // exclusive; 0: none
    };
    std::array<Sine, 3> sines = {};
    // This frame only.
    s32 sampleCount = -1;
    // When not empty, this list sets both the number of samples and their values for the frame;
    // the 'samples' count, the held acceleration and the sines are then passed over.
    std::vector<std::array<f32, 3>> givenSamples;
};

// Counts '\r' as blank, so a script with CRLF line ends reads the same as one with LF. Text made
// of blanks alone gives an empty view.
std::string_view trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (true)
    {
        pos = text.find_first_not_of(" \t\r", pos);
        if (pos == std::string_view::npos)
            break;
        const size_t end = text.find_first_of(" \t\r", pos);
        // With no blank after the word, end is npos and the length is huge; substr clamps it to
        // the end of the text.
        out.push_back(text.substr(pos, end - pos));
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    return out;
}

// Accepts plain decimal digits filling the whole word: a sign, a trailing letter as in "12x", an
// empty word, a value too big for 64 bits or one above max is refused. out keeps its old value on
// failure.
bool toUnsigned(std::string_view text, u64 max, u64& out)
{
    u64 value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return false;
    out = value;
    return true;
}

bool toFloat(std::string_view text, f32& out)
{
    f32 value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which would slip through or upset the range checks
    // made later, so the finite test is needed here.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

bool equalsNoCase(std::string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
    {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    // Both must end together; otherwise "Z" would match "ZL", or "ZLX" would.
    return i == a.size() && b[i] == '\0';
}

class ScriptBuilder
{
public:
    // Returns false so that a caller can report and leave in one statement. Callers pass that
    // false straight up, which is why the message of the first fault is the one that remains.
    bool fail(u32 line, const std::string& message)
    {
        m_error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    const std::string& error() const { return m_error; }

    // Checks the shape of lines and the order of frames; what a command's words mean is left to
    // run(), so an unknown button is reported while building, not here.
    bool parse(std::string_view text)
    {
        u32 lineNumber = 0;
        bool seenFrame = false;
        while (!text.empty())
        {
            ++lineNumber;
            const size_t newline = text.find('\n');
            std::string_view line = text.substr(0, newline);
            text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
            // The comment is cut before anything else is looked at, so a '#' cannot be part of
            // keyboard text either.
            line = trim(line.substr(0, line.find('#')));
            if (line.empty())
                continue;
            // Taking the words before the first colon lets "frame 10:" and "frame 10 :" both give
            // the two words "frame" and "10". A line that starts with a colon has no words here
            // and is refused just below.
            const std::vector<std::string_view> head = words(line.substr(0, line.find(':')));
            if (head.empty())
                return fail(lineNumber, "a line must begin with rate, frame or end");
            if (head[0] == "rate")
            {
                if (seenFrame)
                    return fail(lineNumber, "'rate' must come before the first frame");
                u64 hz = 0;
                f32 fps = 0.0f;
                // The lower bound on the frame rate matters for more than sense: 0.001 becomes 1
                // millihertz, and anything that rounded to 0 would make the later divisions by the
                // rate fail.
                if (head.size() != 3 || !toUnsigned(head[1], 10000, hz) || !toFloat(head[2], fps) || hz == 0 ||
                    fps < 0.001f || fps > 1000.0f)
                    return fail(lineNumber, "expected 'rate <samples per second 1..10000> <frames per second>'");
                m_recording.sampleRateHz = static_cast<u32>(hz);
                m_sizeLine = lineNumber;
                // Rounded rather than truncated, because a decimal rate is seldom exact in binary:
                // 59.94 must become 59940, not 59939.
                m_recording.frameRateMilliHz = static_cast<u32>(std::lround(fps * 1000.0f));
            }
            else if (head[0] == "end")
            {
                u64 count = 0;
                if (head.size() != 2 || !toUnsigned(head[1], SCRIPT_MAX_FRAMES, count))
                    return fail(lineNumber, "expected 'end <frame count>' of at most " +
                                                std::to_string(SCRIPT_MAX_FRAMES));
                m_endLine = lineNumber;
                m_frameCount = static_cast<u32>(count);
            }
            else if (head[0] == "frame")
            {
                u64 frame = 0;
                if (head.size() != 2 || line.find(':') == std::string_view::npos ||
                    !toUnsigned(head[1], SCRIPT_MAX_FRAMES - 1, frame))
                    return fail(lineNumber, "expected 'frame <number below " + std::to_string(SCRIPT_MAX_FRAMES) +
                                                ">: <commands>'");
                // Equal numbers pass, so several lines may add to one frame. Refusing a step back
                // keeps m_commands sorted by frame, which walk() relies on to run them in a single
                // sweep.
                if (seenFrame && frame < m_lastFrame)
                    return fail(lineNumber, "frame " + std::to_string(frame) + " comes after frame " +
                                                std::to_string(m_lastFrame));
                seenFrame = true;
                m_lastFrame = static_cast<u32>(frame);
                std::string_view rest = line.substr(line.find(':') + 1);
                while (true)
                {
                    const size_t semicolon = rest.find(';');
                    Command command;
                    command.line = lineNumber;
                    command.frame = m_lastFrame;
                    command.words = words(rest.substr(0, semicolon));
                    // Empty pieces, as after a trailing semicolon, are dropped. A bare "frame 5:"
                    // therefore adds no command, yet it still counts as the last frame and makes
                    // the recording at least 6 frames long.
                    if (!command.words.empty())
                        m_commands.push_back(std::move(command));
                    if (semicolon == std::string_view::npos)
                        break;
                    rest = rest.substr(semicolon + 1);
                }
            }
            else
            {
                return fail(lineNumber, "unknown line '" + std::string(head[0]) + "' (rate, frame or end)");
            }
        }
        // Errors about too many samples need a line to point at. Without a 'rate' line that is the
        // 'end' line, and without either the last line read.
        if (m_sizeLine == 0)
            m_sizeLine = m_endLine != 0 ? m_endLine : lineNumber;
        // Lines are numbered from 1, so 0 means there was no 'end'. The count is one past the
        // highest frame: with 'end 120' frame 119 is accepted and frame 120 refused. A script with
        // neither 'end' nor frames gives 0 frames.
        if (m_endLine == 0)
            m_frameCount = seenFrame ? m_lastFrame + 1 : 0;
        else if (seenFrame && m_frameCount <= m_lastFrame)
            return fail(m_endLine, "the script has frame " + std::to_string(m_lastFrame) + ", past 'end " +
                                       std::to_string(m_frameCount) + "'");
        return true;
    }

    bool build(Recording& out)
    {
        // A first pass only counts, so a script that would pass the bound is
        // refused before any frame or sample is made.
        if (!walk(false))
            return false;
        // The counting pass left the remotes as they stood after the last frame. Without this
        // reset the second pass would begin with buttons held and remotes connected before their
        // 'connect' ran.
        m_remotes = {};
        m_recording.frames.resize(m_frameCount);
        if (!walk(true))
            return false;
        std::vector<u8> bytes;
        std::string why;
        // The encoder is run for its checks; the bytes are dropped. A script is thus accepted just
        // when its recording can also be encoded.
        if (!encodeRecording(m_recording, bytes, why))
        {
            m_error = "the script makes an invalid recording: " + why;
            return false;
        }
        out = std::move(m_recording);
        return true;
    }

    // Runs the commands frame by frame; with `make`, fills the frames.
    bool walk(bool make)
    {
        size_t next = 0;
        u64 totalSamples = 0;
        for (u32 f = 0; f < m_frameCount; ++f)
        {
            for (ScriptRemote& r : m_remotes)
            {
                // Ends last frame's taps before this frame's commands run, so a tap lasts one
                // frame and the same button can be tapped again in the next. The tapped mask must
                // be cleared after it is used here.
                r.buttons = static_cast<u16>(r.buttons & ~r.tapped);
                r.classicButtons = static_cast<u16>(r.classicButtons & ~r.classicTapped);
                r.tapped = r.classicTapped = 0;
                r.sampleCount = -1;
                r.givenSamples.clear();
            }
            m_keyboard = KeyboardLine();
            // next moves forward through the sorted commands and is not reset between frames.
            // State left by a command carries into later frames, including those without commands.
            for (; next < m_commands.size() && m_commands[next].frame == f; ++next)
                if (!run(m_commands[next]))
                    return false;
            if (make)
                m_recording.frames[f].keyboard = m_keyboard;
            for (u32 i = 0; i < RECORDING_REMOTES; ++i)
            {
                const ScriptRemote& r = m_remotes[i];
                const u64 n = r.connected ? samplesOf(r, f) : 0;
                // Counts given by 'sample' and 'samples' are capped at 65535 when they run, so
                // this is reached through the rates: 10000 Hz at 0.1 frames per second is due
                // 100000 samples a frame. That is why the line of the rates is blamed.
                if (n > 0xFFFF)
                    return fail(m_sizeLine, "frame " + std::to_string(f) + " would hold " + std::to_string(n) +
                                                " samples of remote " + std::to_string(i) + ", at most 65535");
                // Summed over the remotes and frames, and tested before fill() so that no sample
                // is allocated past the bound.
                totalSamples += n;
                if (totalSamples > SCRIPT_MAX_SAMPLES)
                    return fail(m_sizeLine, "the script would hold more than " +
                                                std::to_string(SCRIPT_MAX_SAMPLES) + " samples (passed at frame " +
                                                std::to_string(f) + ")");
                if (make)
                    fill(r, f, static_cast<u32>(n), m_recording.frames[f].remotes[i]);
            }
        }
        return true;
    }

private:
    // Start of a frame in microseconds, rounded down from the exact value each time instead of
    // adding up a rounded frame length, so no drift builds up. At 60 frames per second (60000
    // millihertz) frame 1 starts at 16666 and frame 3 at 50000.
    u64 frameStart(u64 frame) const { return frame * 1000000000ull / m_recording.frameRateMilliHz; }

    u64 samplesDue(u64 frame) const
    {
        const u64 perFrame = static_cast<u64>(m_recording.sampleRateHz) * 1000;
        // The samples due by the end of the frame minus those due by its start, each rounded down,
        // so the counts add up to the exact total. At 200 Hz and 60 frames per second the running
        // totals are 3, 6 and 10, which gives 3, 3 and 4.
        return (frame + 1) * perFrame / m_recording.frameRateMilliHz - frame * perFrame / m_recording.frameRateMilliHz;
    }

    // Given samples win over a 'samples' count, and that wins over the rate. A count of 0 is a
    // real request for none, so -1 marks the absence of one.
    u64 samplesOf(const ScriptRemote& r, u32 f) const
    {
        return !r.givenSamples.empty() ? r.givenSamples.size()
               : r.sampleCount >= 0    ? static_cast<u64>(r.sampleCount)
                                       : samplesDue(f);
    }

    // n must come from samplesOf() for the same remote and frame: with given samples it is also
    // the bound for indexing them.
    void fill(const ScriptRemote& r, u32 f, u32 n, RemoteFrame& out) const
    {
        out = RemoteFrame();
        if (!r.connected)
            return;
        out.connected = true;
        out.extension = r.extension;
        out.battery = r.battery;
        out.buttons = r.buttons;
        out.classicButtons = r.classicButtons;
        out.classicSticks = r.sticks;
        out.pointer = r.pointer;
        const u64 start = frameStart(f);
        // Measured to the next frame's start, not from the rate, so the frames join without gap or
        // overlap despite rounding.
        const u64 length = frameStart(f + 1) - start;
        out.samples.resize(n);
        for (u32 i = 0; i < n; ++i)
        {
            AccelSample& s = out.samples[i];
            // Spreads the samples from the frame's start, leaving its end to the next frame. Frame
            // 0 at 60 frames per second is 16666 microseconds long, so 3 samples fall at 0, 5555
            // and 11110. With n at 0 the loop does not run, so nothing is divided by 0.
            s.timeMicroseconds = start + length * i / n;
            const f32* a = r.givenSamples.empty() ? r.accel : r.givenSamples[i].data();
            f32 v[3] = {a[0], a[1], a[2]};
            if (r.givenSamples.empty())
                for (u32 axis = 0; axis < 3; ++axis)
                {
                    const ScriptRemote::Sine& sine = r.sines[axis];
                    // Also skips an axis that has no sine, as its untilFrame is 0.
                    if (f >= sine.untilFrame)
                        continue;
                    // The unsigned difference cannot wrap, because a sine starts at the beginning
                    // of the frame that set it. For amplitude 1.5 and period 0.5, a sample 0.125 s
                    // in is a quarter period along and adds the full 1.5.
                    const double t = static_cast<double>(s.timeMicroseconds - sine.startMicroseconds) / 1e6;
                    v[axis] += static_cast<f32>(sine.amplitude * std::sin(2.0 * std::numbers::pi * t / sine.periodSeconds));
                }
            s.x = v[0];
            s.y = v[1];
            s.z = v[2];
        }
    }

    // Reads button names from the fourth word on and joins their bits; naming one twice changes
    // nothing. An unknown name fails the whole command, so no button of it is applied.
    bool buttonMask(const Command& c, const NamedBit* table, size_t size, u16& mask)
    {
        mask = 0;
        if (c.words.size() < 4)
            return fail(c.line, "name at least one button");
        for (size_t w = 3; w < c.words.size(); ++w)
        {
            bool known = false;
            for (size_t i = 0; i < size; ++i)
                if (equalsNoCase(c.words[w], table[i].name))
                {
                    mask |= table[i].bit;
                    known = true;
                }
            if (!known)
                return fail(c.line, "unknown button '" + std::string(c.words[w]) + "'");
        }
        return true;
    }

    // Demands exactly count numbers from word first to the end, each within the limit either way.
    // out is filled as it reads and may be partly changed on failure, which does not matter as a
    // failed command ends the build.
    bool floats(const Command& c, size_t first, size_t count, f32* out, f32 limit, const char* what)
    {
        if (c.words.size() != first + count)
            return fail(c.line, std::string("expected ") + std::to_string(count) + " numbers for " + what);
        for (size_t i = 0; i < count; ++i)
            if (!toFloat(c.words[first + i], out[i]) || std::fabs(out[i]) > limit)
                return fail(c.line, std::string("bad ") + what + " value '" + std::string(c.words[first + i]) +
                                        "' (within +-" + std::to_string(static_cast<int>(limit)) + ")");
        return true;
    }

    // A bit in tapped means the button is let go at the next frame. 'press' clears it, so a press
    // after a tap in the same frame keeps the button held; 'tap' on a button already held ends
    // that hold too.
    static void press(u16& held, u16& tapped, const std::string_view verb, u16 mask)
    {
        if (verb == "press")
        {
            held |= mask;
            tapped = static_cast<u16>(tapped & ~mask);
        }
        else if (verb == "tap")
        {
            held |= mask;
            tapped |= mask;
        }
        else
        {
            held = static_cast<u16>(held & ~mask);
            tapped = static_cast<u16>(tapped & ~mask);
        }
    }

    static bool isPressVerb(std::string_view verb) { return verb == "press" || verb == "release" || verb == "tap"; }

    // keyboard type <text> | keyboard close | keyboard cancel
    bool runKeyboard(const Command& c)
    {
        // walk() empties m_keyboard at the start of each frame, so a kind other than none means an
        // earlier command of this frame has set it.
        if (m_keyboard.kind != Keyboard_None)
            return fail(c.line, "one keyboard line a frame");
        KeyboardLine line;
        const std::string_view verb = c.words.size() > 1 ? c.words[1] : std::string_view();
        if (verb == "type" && c.words.size() > 2)
        {
            line.kind = Keyboard_Type;
            // The text was split at blanks, so the words are joined again with one space each: a
            // run of blanks in the script shrinks to one. A semicolon cannot be typed, since it
            // ends the command.
            for (size_t w = 2; w < c.words.size(); ++w)
            {
                if (w > 2)
                    line.text += ' ';
                line.text += c.words[w];
            }
        }
        else if ((verb == "close" || verb == "cancel") && c.words.size() == 2)
            line.kind = verb == "close" ? Keyboard_Close : Keyboard_Cancel;
        else
            return fail(c.line, "expected 'keyboard type <text>', 'keyboard close' or 'keyboard cancel'");
        std::string message;
        if (!checkKeyboardLine(line, message))
            return fail(c.line, message);
        m_keyboard = line;
        return true;
    }

    bool run(const Command& c)
    {
        if (!c.words.empty() && c.words[0] == "keyboard")
            return runKeyboard(c);
        u64 index = 0;
        if (c.words.size() < 3 || c.words[0] != "remote" || !toUnsigned(c.words[1], RECORDING_REMOTES - 1, index))
            return fail(c.line, "expected 'remote <0..3> <action>'");
        ScriptRemote& r = m_remotes[index];
        const std::string_view verb = c.words[2];
        if (verb == "connect" || verb == "disconnect")
        {
            if (c.words.size() != 3)
                return fail(c.line, std::string(verb) + " takes nothing more");
            // Both verbs wipe the whole state, so a remote that comes back has full battery, no
            // extension, nothing held and no sines. Samples given earlier in the same frame are
            // lost as well.
            r = ScriptRemote();
            r.connected = verb == "connect";
            return true;
        }
        if (!r.connected)
            return fail(c.line, "remote " + std::to_string(index) + " is not connected");

        if (isPressVerb(verb))
        {
            u16 mask = 0;
            if (!buttonMask(c, REMOTE_BUTTONS, std::size(REMOTE_BUTTONS), mask))
                return false;
            press(r.buttons, r.tapped, verb, mask);
            return true;
        }
        if (verb == "classic")
        {
            if (r.extension != Extension_Classic)
                return fail(c.line, "classic buttons need 'extension classic' first");
            if (c.words.size() < 4 || !isPressVerb(c.words[3]))
                return fail(c.line, "expected 'classic press|release|tap <buttons>'");
            // Dropping the word "classic" from a copy turns "remote 0 classic press X" into
            // "remote 0 press X", which puts the button names where buttonMask() looks for them.
            // The verb is still read from c.
            Command shifted = c;
            shifted.words.erase(shifted.words.begin() + 2);
            u16 mask = 0;
            if (!buttonMask(shifted, CLASSIC_BUTTONS, std::size(CLASSIC_BUTTONS), mask))
                return false;
            press(r.classicButtons, r.classicTapped, c.words[3], mask);
            return true;
        }
        if (verb == "extension")
        {
            // Indexed by the Extension value, so the names must follow the order of that enum,
            // with one for each value below Extension_Count.
            const char* names[] = {"none", "classic", "motionplus"};
            for (u8 e = 0; e < Extension_Count; ++e)
                if (c.words.size() == 4 && c.words[3] == names[e])
                {
                    r.extension = static_cast<Extension>(e);
                    if (r.extension != Extension_Classic)
                    {
                        // Classic buttons and sticks can be set just while that extension is
                        // plugged in; clearing them here keeps stale ones out of the frames that
                        // follow.
                        r.classicButtons = r.classicTapped = 0;
                        r.sticks = {};
                    }
                    return true;
                }
            return fail(c.line, "expected 'extension none|classic|motionplus'");
        }
        if (verb == "stick")
        {
            if (r.extension != Extension_Classic)
                return fail(c.line, "sticks need 'extension classic' first");
            return floats(c, 3, ClassicStick_Count, r.sticks.data(), 1.0f, "stick");
        }
        if (verb == "battery")
        {
            u64 level = 0;
            if (c.words.size() != 4 || !toUnsigned(c.words[3], BATTERY_LEVEL_MAX, level))
                return fail(c.line, "expected 'battery <0..4>'");
            r.battery = static_cast<u8>(level);
            return true;
        }
        if (verb == "accel")
            return floats(c, 3, 3, r.accel, ACCEL_LIMIT_G, "acceleration");
        if (verb == "sine")
        {
            // "sine <x|y|z> <amplitude> <period seconds> until <frame>"
            static constexpr const char* AXES[] = {"x", "y", "z"};
            // 3 means no axis matched. It also stays 3 when the command does not have 8 words, so
            // the test below stops before it reads words that are not there.
            u32 axis = 3;
            for (u32 a = 0; a < 3; ++a)
                if (c.words.size() == 8 && c.words[3] == AXES[a])
                    axis = a;
            f32 amplitude = 0.0f, period = 0.0f;
            u64 until = 0;
            if (axis == 3 || !toFloat(c.words[4], amplitude) || !toFloat(c.words[5], period) || c.words[6] != "until" ||
                !toUnsigned(c.words[7], SCRIPT_MAX_FRAMES, until))
                return fail(c.line, "expected 'sine <x|y|z> <amplitude> <period seconds> until <frame>'");
            // The magnitudes are added because the wave swings both ways, so at its peak it pushes
            // the held value further from 0 whatever their signs.
            if (std::fabs(r.accel[axis]) + std::fabs(amplitude) > ACCEL_LIMIT_G)
                return fail(c.line, "the sine would pass +-" + std::to_string(static_cast<int>(ACCEL_LIMIT_G)) + " g");
            if (period < 0.001f || until <= c.frame)
                return fail(c.line, "a sine needs a period of at least 0.001 s and a last frame after its first");
            // Replaces a sine already running on this axis; the other axes keep theirs.
            r.sines[axis] = {amplitude, period, frameStart(c.frame), static_cast<u32>(until)};
            return true;
        }
        if (verb == "sample")
        {
            std::array<f32, 3> a = {};
            if (!floats(c, 3, 3, a.data(), ACCEL_LIMIT_G, "acceleration"))
                return false;
            if (r.givenSamples.size() == 0xFFFF)
                return fail(c.line, "more than 65535 samples in one frame");
            r.givenSamples.push_back(a);
            return true;
        }
        if (verb == "samples")
        {
            u64 count = 0;
            if (c.words.size() != 4 || !toUnsigned(c.words[3], 0xFFFF, count))
                return fail(c.line, "expected 'samples <0..65535>'");
            r.sampleCount = static_cast<s32>(count);
            return true;
        }
        if (verb == "pointer")
        {
            f32 v[3] = {};
            // Seven words mean that a validity follows the three numbers. It is taken off a copy
            // because floats() insists on an exact count and would also hold it to the pointer's
            // range.
            const bool withValidity = c.words.size() == 7;
            Command values = c;
            if (withValidity)
                values.words.pop_back();
            if (!floats(values, 3, 3, v, 1000.0f, "pointer"))
                return false;
            u64 validity = 2;
            if (withValidity && (!toUnsigned(c.words[6], 2, validity) || validity == 0))
                return fail(c.line, "pointer validity must be 1 or 2");
            if (v[2] < 0.0f)
                return fail(c.line, "pointer distance must not be negative");
            r.pointer = {v[0], v[1], v[2], static_cast<u8>(validity)};
            return true;
        }
        if (verb == "nopointer")
        {
            r.pointer = PointerState();
            return true;
        }
        return fail(c.line, "unknown action '" + std::string(verb) + "'");
    }

    Recording m_recording;
    // The keyboard line of the frame being walked.
    KeyboardLine m_keyboard;
    // In ascending frame order, and in script order within a frame, so a later command sees what
    // the earlier ones did.
    std::vector<Command> m_commands;
    std::array<ScriptRemote, RECORDING_REMOTES> m_remotes;
    u32 m_lastFrame = 0;
    u32 m_frameCount = 0;
    u32 m_endLine = 0;
    u32 m_sizeLine = 0; // the line that set the rates, else the one that set the frame count
    std::string m_error;
};

} // namespace

bool parseRemoteScript(std::string_view text, Recording& out, std::string& error)
{
    // Cleared at the start and again on failure, so the caller does not see an old or partial
    // recording. error is written on failure and otherwise left as it was.
    out = Recording();
    ScriptBuilder builder;
    if (!builder.parse(text) || !builder.build(out))
    {
        error = builder.error();
        out = Recording();
        return false;
    }
    return true;
}

} // namespace remote
