/*
 * Feeds short scripts to parseRemoteScript and checks the Recording it builds: buttons,
 * acceleration samples, pointer, extension and keyboard line, frame by frame. The parser carries
 * held state forward, so a frame that no script line names still has samples and buttons, and 'end
 * N' gives frames 0 to N - 1. The keyboard test also sends a recording through encodeRecording and
 * decodeRecording, because the version written depends on what the frames hold. The last test
 * covers refusal, where the error begins with the line number and the recording comes back empty.
 */
#include "platform/remote/RemoteScript.h"
#include "platform/remote/remote.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using namespace remote;

namespace
{

TEST(RemoteScript, BuildsFramesFromHeldStateAndTheSampleRate)
{
    // Frame 2 stands on two lines: a frame number may repeat but not go back. Presses last until
    // released, a tap lasts one frame, and 'samples' or 'sample' changes the count for its own
    // frame alone. Frames 5 and 6 have no line, so they show what is carried over.
    const char* script = R"(# a short session
rate 200 59.94
frame 0: remote 0 connect; remote 0 battery 3
frame 1: remote 0 press A B; remote 0 accel 0.5 -1 0.25
frame 2: remote 0 tap HOME; remote 0 release B
frame 2: remote 1 connect; remote 1 extension classic; remote 1 classic press X ZR; remote 1 stick 0.5 0 0 -0.25
frame 3: remote 0 samples 70; remote 0 pointer 0.1 0.2 1.5 1
frame 4: remote 0 sample 0 0 1; remote 0 sample 0 0 2; remote 1 disconnect
end 7
)";
    Recording rec;
    std::string error;
    ASSERT_TRUE(parseRemoteScript(script, rec, error)) << error;
    EXPECT_EQ(rec.sampleRateHz, 200u);
    EXPECT_EQ(rec.frameRateMilliHz, 59940u);
    ASSERT_EQ(rec.frames.size(), 7u);

    // B is pressed in frame 1 and released in frame 2, so it counts as held in frame 1 alone. HOME
    // is tapped in frame 2 and gone in frame 3. A is never released and stays to the end.
    const u16 held[] = {0,
                        RemoteButton_A | RemoteButton_B,
                        RemoteButton_A | RemoteButton_Home,
                        RemoteButton_A,
                        RemoteButton_A,
                        RemoteButton_A,
                        RemoteButton_A};
    // An unscripted frame gets the whole samples by which the running total grows. The totals
    // after frames 0, 1 and 2 are 3.34, 6.67 and 10.01, which gives 3, 3 and 4. Frames 3 and 4 are
    // set by the script, yet frames 5 and 6 still follow the totals 16.68, 20.02 and 23.36, giving
    // 4 and 3.
    const size_t counts[] = {3, 3, 4, 70, 2, 4, 3}; // 200 Hz at 59.94 fps: 3.34 a frame
    u64 last = 0;
    for (size_t f = 0; f < rec.frames.size(); ++f)
    {
        SCOPED_TRACE(f);
        const RemoteFrame& r = rec.frames[f].remotes[0];
        EXPECT_TRUE(r.connected);
        EXPECT_EQ(r.battery, 3);
        EXPECT_EQ(r.buttons, held[f]);
        ASSERT_EQ(r.samples.size(), counts[f]);
        // The pointer is held state too: set in frame 3, it stays valid without being repeated.
        EXPECT_EQ(r.pointer.valid, f >= 3 ? 1 : 0);
        for (const AccelSample& s : r.samples)
        {
            // The variable last is not reset between frames, so times may not step back across a
            // frame boundary either, not even after the 70 samples of frame 3.
            EXPECT_GE(s.timeMicroseconds, last);
            last = s.timeMicroseconds;
        }
        // Each frame's samples lie within the frame's own time.
        EXPECT_GE(r.samples.front().timeMicroseconds, f * 1000000000ull / 59940);
        // Frame f begins at f * 1e9 / 59940 microseconds, the rate being in millihertz. Frame 1
        // thus runs from 16683 up to, but not including, 33366.
        EXPECT_LT(r.samples.back().timeMicroseconds, (f + 1) * 1000000000ull / 59940);
    }
    EXPECT_EQ(rec.frames[1].remotes[0].samples[0].x, 0.5f);
    EXPECT_EQ(rec.frames[4].remotes[0].samples[1].z, 2.0f);
    EXPECT_EQ(rec.frames[5].remotes[0].samples[0].y, -1.0f); // back to the held acceleration

    const RemoteFrame& classic = rec.frames[3].remotes[1];
    EXPECT_TRUE(classic.connected);
    EXPECT_EQ(classic.extension, Extension_Classic);
    EXPECT_EQ(classic.classicButtons, ClassicButton_X | ClassicButton_ZR);
    EXPECT_EQ(classic.classicSticks[ClassicStick_RightY], -0.25f);
    // Disconnecting takes effect in its own frame and drops everything: extension, buttons and
    // sticks are back to their defaults, not just the connected flag.
    EXPECT_EQ(rec.frames[4].remotes[1], RemoteFrame());
    EXPECT_EQ(rec.frames[6].remotes[2], RemoteFrame());
}

TEST(RemoteScript, SineAddsAPeriodicMotionToTheHeldAccelerationUpToItsLastFrame)
{
    // 240 Hz at 60 fps: four samples a frame, a quarter period apart with a
    // period of one frame's length.
    const char* script = "rate 240 60\n"
                         "frame 0: remote 0 connect; remote 0 accel 0 -1 0\n"
                         "frame 2: remote 0 sine y 2 0.0166667 until 4; remote 0 sine x 1 1 until 3\n"
                         "end 6\n";
    Recording rec;
    std::string error;
    ASSERT_TRUE(parseRemoteScript(script, rec, error)) << error;
    ASSERT_EQ(rec.frames.size(), 6u);
    for (size_t f = 0; f < rec.frames.size(); ++f)
    {
        SCOPED_TRACE(f);
        const std::vector<AccelSample>& samples = rec.frames[f].remotes[0].samples;
        ASSERT_EQ(samples.size(), 4u);
        const float wave[] = {0.0f, 2.0f, 0.0f, -2.0f};
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const bool yOn = f == 2 || f == 3;
            // The frame after 'until' is the first without the sine, so 'until 4' from frame 2
            // covers frames 2 and 3. The wave is added to the held -1, giving -1, 1, -1 and -3.
            // The period in the script is rounded, which shifts the values by less than 1e-4, well
            // inside the tolerance.
            EXPECT_NEAR(samples[i].y, -1.0f + (yOn ? wave[i] : 0.0f), 1e-3f) << i;
            // The slow sine on x starts at its own first frame and stops after frame 2.
            const double t = (f - 2) / 60.0 + i / 240.0;
            // The phase counts from the frame that starts the sine, not from the recording's
            // start, so sample 1 of frame 2 is sin(2 pi / 240), about 0.026. Since f is unsigned,
            // f - 2 wraps in frames 0 and 1, but t is used for frame 2 alone.
            EXPECT_NEAR(samples[i].x, f == 2 ? std::sin(2.0 * 3.14159265358979 * t) : 0.0, 1e-4) << i;
            EXPECT_EQ(samples[i].z, 0.0f);
        }
    }
}

// Keyboard lines ride in their frame, survive a version 2 recording's
// round trip, and leave every recording without them at version 1.
TEST(RemoteScript, KeyboardLinesReachTheirFramesAndAVersionTwoRecording)
{
    Recording rec;
    std::string error;
    ASSERT_TRUE(parseRemoteScript("frame 0: remote 0 connect\nframe 2: keyboard type Alice  B\n"
                                  "frame 3: keyboard close\nframe 4: keyboard cancel\nend 6",
                                  rec, error))
            << error;
    ASSERT_EQ(rec.frames.size(), 6u);
    EXPECT_EQ(rec.frames[1].keyboard, KeyboardLine());
    EXPECT_EQ(rec.frames[2].keyboard.kind, Keyboard_Type);
    EXPECT_EQ(rec.frames[2].keyboard.text, "Alice B") << "words joined by one space";
    EXPECT_EQ(rec.frames[3].keyboard.kind, Keyboard_Close);
    EXPECT_EQ(rec.frames[4].keyboard.kind, Keyboard_Cancel);
    std::vector<u8> bytes;
    ASSERT_TRUE(encodeRecording(rec, bytes, error)) << error;
    // The version is a big-endian 16-bit number at bytes 4 and 5. One frame with a keyboard line
    // is enough to raise it to 2.
    EXPECT_EQ((bytes[4] << 8) | bytes[5], 2);
    Recording back;
    RecordingError readError;
    ASSERT_TRUE(decodeRecording(bytes.data(), bytes.size(), back, readError)) << readError.describe();
    EXPECT_EQ(back, rec);
    // The keyboard record is the frame's last: a kind past the known ones
    // and a text longer than the bytes left are refused where they stand.
    for (const u8 bad : {u8(7), u8(1)})
    {
        Recording one;
        one.frames.resize(1);
        std::vector<u8> single;
        ASSERT_TRUE(encodeRecording(one, single, error));
        // An empty one-frame recording is encoded as version 1, so it ends after the remotes.
        // Raising the low version byte makes the decoder expect a keyboard record there, and the
        // byte pushed next becomes its kind.
        single[5] = 2; // version 2: one keyboard byte after the remotes
        single.push_back(bad);
        EXPECT_FALSE(decodeRecording(single.data(), single.size(), back, readError)) << int(bad);
        // Kind 7 is refused at the kind byte itself, the last one, so the offset is size - 1. Kind
        // 1 is known and gets past it, then the text is missing, so the offset is the size.
        EXPECT_EQ(readError.offset, single.size() - (bad == 1 ? 0 : 1)) << readError.describe();
    }
    Recording plain;
    ASSERT_TRUE(parseRemoteScript("frame 0: remote 0 connect\nend 2", plain, error));
    ASSERT_TRUE(encodeRecording(plain, bytes, error));
    EXPECT_EQ((bytes[4] << 8) | bytes[5], 1);
    std::vector<u8> frameBytes;
    std::array<u64, RECORDING_REMOTES> lastTimes = {};
    // Frame 2 holds the typed text, so appending it by itself must fail with a reason instead of
    // losing the line.
    EXPECT_FALSE(appendRecordingFrame(frameBytes, rec.frames[2], 2, lastTimes, error));
    EXPECT_NE(error.find("needs a version 2 recording"), std::string::npos) << error;
}

TEST(RemoteScript, RejectsBadLinesNamingTheLine)
{
    // Limits worth keeping in mind: 'end 5' allows frames 0 to 4, and a sine is judged together
    // with the held acceleration, so 10 + 7 = 17 is refused. For the total, 10000 Hz at 1 fps on
    // two remotes makes 20000 samples a frame. Frames 0 to 208 make 4180000, and frame 209 brings
    // 4200000, past 4194304.
    const struct
    {
        const char* script;
        const char* error;
    } cases[] = {
        {"frame 0: remote 0 press A", "line 1: remote 0 is not connected"},
        {"frame 0: remote 0 connect\nframe 1: remote 0 press Q", "line 2: unknown button 'Q'"},
        {"frame 0: remote 4 connect", "line 1: expected 'remote <0..3> <action>'"},
        {"frame 2: remote 0 connect\nframe 1: remote 0 disconnect", "line 2: frame 1 comes after frame 2"},
        {"frame 0: remote 0 connect\nrate 100 60", "line 2: 'rate' must come before the first frame"},
        {"frame 5: remote 0 connect\nend 5", "line 2: the script has frame 5, past 'end 5'"},
        {"frame 0: remote 0 connect; remote 0 classic press X", "line 1: classic buttons need 'extension classic'"},
        {"frame 0: remote 0 connect; remote 0 accel 0 0 17", "line 1: bad acceleration value '17'"},
        {"frame 0: remote 0 connect; remote 0 battery 5", "line 1: expected 'battery <0..4>'"},
        {"frame 0: remote 0 connect; remote 0 pointer 0 0 -1", "line 1: pointer distance must not be negative"},
        {"frame 0: remote 0 connect; remote 0 jump", "line 1: unknown action 'jump'"},
        {"frame 100000: remote 0 connect", "line 1: expected 'frame <number below 100000>: <commands>'"},
        {"frame 0 remote 0 connect", "line 1: expected 'frame <number below"},
        {"wait 3", "line 1: unknown line 'wait'"},
        // Counted before anything is made: these once asked for gigabytes.
        {"rate 10000 0.001\nframe 0: remote 0 connect\nend 100000", "line 1: frame 0 would hold 10000000 samples"},
        {"rate 10000 1\nframe 0: remote 0 connect; remote 1 connect\nend 100000",
         "line 1: the script would hold more than 4194304 samples (passed at frame 209)"},
        {"frame 0: remote 0 connect; remote 0 sine w 1 1 until 5", "line 1: expected 'sine <x|y|z> <amplitude>"},
        {"frame 0: remote 0 connect; remote 0 sine x 1 1 to 5", "line 1: expected 'sine <x|y|z> <amplitude>"},
        {"frame 0: remote 0 connect; remote 0 accel 0 0 10; remote 0 sine z 7 1 until 5",
         "line 1: the sine would pass +-16 g"},
        {"frame 3: remote 0 connect; remote 0 sine x 1 0 until 5", "line 1: a sine needs a period of at least"},
        {"frame 3: remote 0 connect; remote 0 sine x 1 1 until 3", "line 1: a sine needs a period of at least"},
        {": nothing", "line 1: a line must begin with rate, frame or end"},
        {"frame 0: keyboard type", "line 1: expected 'keyboard type <text>'"},
        {"frame 0: keyboard close now", "line 1: expected 'keyboard type <text>'"},
        {"frame 0: keyboard type a; keyboard close", "line 1: one keyboard line a frame"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        Recording rec;
        // Start with a frame in place, so that the check for an empty result proves the parser
        // cleared it.
        rec.frames.resize(1);
        std::string error;
        EXPECT_FALSE(parseRemoteScript(c.script, rec, error));
        // Only the start of the message is compared, so a case may give a shortened text, but the
        // line number must be right.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_TRUE(rec.frames.empty());
    }
}

} // namespace
