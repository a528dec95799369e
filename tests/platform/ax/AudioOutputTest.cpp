/*
 * Checks the sound that leaves the ax library, as WAV files and through a host device. Tests
 * render frames of 96 samples at 32000 Hz, by hand with runFrames, by moving a fixed-step clock or
 * by a device that pulls them, then close the output and judge the result. The sox and soxi
 * programs serve as an independent reader of the files, so both must be installed. Clock mode,
 * faults and output are shared by the whole process, so tests put back what they change.
 */
#include "AxTestSupport.h"

#include "platform/ax/WavWriter.h"
#include "platform/os/os.h"
#include "platform/os/work.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{
using axtest::AxFixture;

// The process id keeps test programs that run at the same time apart. Within one process the same
// name gives the same path, so tests remove their file when done.
std::string tempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("qk_ax_") + std::to_string(::getpid()) + "_" + name))
        .string();
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, and a file that can't be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a command and answers what it printed on stdout and stderr.
std::string run(const std::string& command)
{
    std::string text;
    // stderr is joined in because sox prints its stat report there.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return text;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe))
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

// A value of `sox FILE -n stat`, e.g. "Rough   frequency".
f64 soxStat(const std::string& path, const std::string& name)
{
    const std::string out = run("sox '" + path + "' -n stat");
    // The name has to match sox's own spacing, as in "Rough   frequency". The number is read after
    // the next colon, and atof skips the blanks in front of it.
    const size_t at = out.find(name);
    if (at == std::string::npos)
    {
        ADD_FAILURE() << "sox stat has no '" << name << "':\n" << out;
        return -1;
    }
    return std::atof(out.c_str() + out.find(':', at) + 1);
}

// Returns void because gtest's ASSERT macros need that. A failure leaves only this helper, and the
// caller goes on.
void writeMono(const std::string& path, const std::vector<s16>& samples)
{
    ax::WavWriter wav;
    ASSERT_TRUE(wav.open(path, ax::SAMPLE_RATE, 1));
    wav.write(samples.data(), u32(samples.size()));
    ASSERT_TRUE(wav.finish());
}

TEST_F(AxFixture, HalfRatioDoublesTheLengthAndHalvesTheFrequency)
{
    // Half a second of a 1000 Hz tone, 32 samples to a period. The last sample, 15999, is number
    // 31 of its period and so isn't zero, which matters for the trimming below.
    std::vector<s16> tone(ax::SAMPLE_RATE / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = s16(std::lround(12000.0 * std::sin(2.0 * M_PI * 1000.0 * f64(i) / ax::SAMPLE_RATE)));
    struct RatioCase
    {
        // Source samples used up per output sample: at 0.5 the 16000 samples last for 32000 output
        // samples, a full second at 500 Hz.
        f32 ratio;
        f64 seconds;
        f64 frequency;
    };
    for (const RatioCase& c : {RatioCase{1.0f, 0.5, 1000.0}, RatioCase{0.5f, 1.0, 500.0}})
    {
        ax::Voice* v = pcmVoice(tone, false, 0, c.ratio);
        // A fifth more than the sound lasts, about 200 frames at ratio 1 and 400 at 0.5, so that
        // the voice reaches its end and stops by itself.
        const u32 frames = u32(1.2 * c.seconds * ax::SAMPLE_RATE / ax::FRAME_SAMPLES);
        ASSERT_TRUE(ax::runFrames(frames));
        EXPECT_EQ(ax::getVoiceState(v), ax::VoiceState_Stopped);
        std::vector<s16> left = leftChannel(ax::takeMainCapture());
        size_t length = left.size();
        // Cuts off the silence rendered after the voice stopped. What is left is the length of the
        // sound itself.
        while (length > 0 && left[length - 1] == 0)
            --length;
        // The last sample of a half-speed voice may be the one interpolated
        // towards the end.
        EXPECT_NEAR(f64(length), c.seconds * ax::SAMPLE_RATE, 2.0) << "ratio " << c.ratio;
        left.resize(length);
        const std::string path = tempPath("ratio.wav");
        writeMono(path, left);
        EXPECT_NEAR(soxStat(path, "Length (seconds)"), c.seconds, 0.001) << "ratio " << c.ratio;
        // sox only estimates this frequency, hence the margin of one percent.
        EXPECT_NEAR(soxStat(path, "Rough   frequency"), c.frequency, c.frequency * 0.01) << "ratio " << c.ratio;
        std::filesystem::remove(path);
        ax::freeVoice(v);
    }
}

TEST(AxOutput, FileOutputWritesAWavThatSoxReads)
{
    ax::init(ax::MAX_VOICES, nullptr);
    ax::setCapture(true);
    const std::string path = tempPath("manual.wav");
    std::string message;
    // With manual pacing, frames are made only by runFrames, so ten of them give exactly 960
    // samples.
    ASSERT_TRUE(ax::openOutput({ax::Output_File, path, ax::Pacing_Manual}, &message)) << message;
    ASSERT_TRUE(ax::runFrames(10));
    EXPECT_TRUE(ax::closeOutput(&message)) << message;
    EXPECT_EQ(ax::samplesOut(), 960u);
    const std::string bytes = readFile(path);
    // A 44-byte header, then 960 samples for two channels of 16 bits: 44 + 3840 = 3884 bytes.
    ASSERT_EQ(bytes.size(), 44u + 960u * 4u);
    EXPECT_EQ(run("soxi -s '" + path + "'"), "960\n");
    EXPECT_EQ(run("soxi -r '" + path + "'"), "32000\n");
    EXPECT_EQ(run("soxi -c '" + path + "'"), "2\n");
    EXPECT_EQ(run("soxi -b '" + path + "'"), "16\n");
    std::filesystem::remove(path);
    ax::setCapture(false);
    ax::quit();
}

TEST(AxOutput, FilesThatCannotBeWrittenAreReportedByName)
{
    std::string message;
    EXPECT_FALSE(ax::openOutput({ax::Output_File, "/nonexistent-dir/a.wav", ax::Pacing_Manual}, &message));
    EXPECT_NE(message.find("/nonexistent-dir/a.wav"), std::string::npos) << message;
    EXPECT_FALSE(ax::isOutputOpen());
    // On Linux this device opens normally but fails each write for lack of space. So the open
    // succeeds and the error has to be reported by closeOutput.
    if (std::filesystem::exists("/dev/full"))
    {
        ASSERT_TRUE(ax::openOutput({ax::Output_File, "/dev/full", ax::Pacing_Manual}, &message));
        ASSERT_TRUE(ax::runFrames(200));
        // Emptied so that the path found below can only have come from closeOutput.
        message.clear();
        EXPECT_FALSE(ax::closeOutput(&message));
        EXPECT_NE(message.find("/dev/full"), std::string::npos) << message;
    }
}

// Starts a voice from the frame callback at a fixed frame, so that the bytes
// depend on where the callback runs.
std::atomic<u32> s_frame{0};
void startAtFrame7()
{
    // Counts all calls, so the voice is started once, at the seventh. The count must be set back
    // before another run.
    if (++s_frame != 7)
        return;
    ax::Voice* v = ax::acquireVoice(15, nullptr, nullptr);
    void* block = ax::arenaAlloc(2000);
    for (u32 i = 0; i < 1000; ++i)
        static_cast<s16*>(block)[i] = s16(i * 13);
    // Voice addresses count 16-bit samples while the arena counts bytes, hence the division by 2.
    // The end address is the last sample itself, so 1000 samples end at start + 999.
    const u32 start = ax::arenaOffset(block) / 2;
    ax::Addresses a;
    a.format = ax::SampleFormat_Pcm16;
    a.current = a.loop = start;
    a.end = start + 999;
    ax::setVoiceAddresses(v, a);
    ax::setVoiceResampling(v, ax::Resampling_Linear, 0.75f);
    ax::setVoiceEnvelope(v, {ax::UNITY, 0});
    ax::Mix mix;
    mix.left = ax::UNITY;
    mix.right = 0x2000;
    ax::setVoiceMix(v, mix);
    ax::setVoiceState(v, ax::VoiceState_Running);
}

// Renders the same second twice and compares the files byte by byte. With the clock moved only by
// the loop and the work settled in each pass, host timing must leave no trace in the output.
TEST(AxOutput, FixedStepRunsRenderExactlyTheConsoleTimeThatPassed)
{
    std::string wavs[2];
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        os::setClockMode(os::ClockMode_FixedStep);
        os::setWorkSettling(true);
        ASSERT_TRUE(ax::arenaInit(1u << 16));
        ax::init(ax::MAX_VOICES, nullptr);
        ax::resetCounters();
        // Without this the second run would start counting beyond 7 and never start its voice.
        s_frame = 0;
        ax::setFrameCallback(&startAtFrame7);
        const std::string path = tempPath("fixed.wav");
        ASSERT_TRUE(ax::openOutput({ax::Output_File, path, ax::Pacing_Clock}));
        // 60 loop passes of a 60 Hz frame: one second of console time.
        for (int pass = 0; pass < 60; ++pass)
        {
            os::advanceClock(os::TIMER_CLOCK / 60);
            // Waits for the audio work that the clock step made due. Without it the frame count
            // below would depend on how fast the host is.
            ASSERT_TRUE(os::settleWork(os::secondsToTicks(10)));
            // Whole audio frames only, all of them done when the pass starts.
            const u64 due = u64(pass + 1) * (os::TIMER_CLOCK / 60) / (os::TIMER_CLOCK / 1000 * 3);
            // An audio frame lasts 3 ms. After the first pass 16.67 ms have gone by, so 5 frames
            // are due; after three passes 50 ms, so 16; after all sixty, 333.
            ASSERT_EQ(ax::getCounters().frames, due) << "pass " << pass;
        }
        std::string message;
        ASSERT_TRUE(ax::closeOutput(&message)) << message;
        // The 333 whole frames make 31968 samples. Closing the output has to add the last 32, so
        // that the file covers the full second.
        EXPECT_EQ(ax::samplesOut(), 32000u);
        EXPECT_EQ(run("soxi -s '" + path + "'"), "32000\n");
        wavs[runIndex] = readFile(path);
        std::filesystem::remove(path);
        // The library goes before the arena, because its voices point into arena memory.
        ax::quit();
        ax::arenaShutdown();
        // Both settings hold for the whole process and would change the timing of later tests.
        os::setWorkSettling(false);
        os::setClockMode(os::ClockMode_RealTime);
    }
    EXPECT_EQ(wavs[0].size(), 44u + 32000u * 4u);
    EXPECT_EQ(wavs[0], wavs[1]);
    // Two silent files would be equal as well, so some byte after the header must differ from
    // zero.
    EXPECT_NE(wavs[0].find_first_not_of('\0', 44), std::string::npos) << "the voice was never heard";
}

// A missing device is no failure: the open succeeds, the output kind tells what is really in use,
// and the message carries the warning.
TEST(AxOutput, HostOutputWithoutADeviceFallsBackToNull)
{
    ax::Faults faults;
    faults.noDevice = true;
    ax::setFaults(faults);
    std::string message;
    ASSERT_TRUE(ax::openOutput({ax::Output_Host, "", ax::Pacing_Clock}, &message));
    EXPECT_EQ(ax::outputKind(), ax::Output_Null);
    EXPECT_NE(message.find("no sound"), std::string::npos) << message;
    EXPECT_TRUE(ax::closeOutput());
    ax::setFaults({});
}

TEST(AxOutput, HostOutputPullsFramesFromTheDevice)
{
    // SDL's silent driver stands for a sound card and pulls in real time.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ax::init(ax::MAX_VOICES, nullptr);
    ax::resetCounters();
    std::string message;
    ASSERT_TRUE(ax::openOutput({ax::Output_Host, "", ax::Pacing_Clock}, &message));
    ASSERT_EQ(ax::outputKind(), ax::Output_Host) << message;
    // Nothing here calls runFrames, so frames come from the device alone. Twenty of them are 60 ms
    // of sound; the 10 seconds only keep a stalled device from hanging the test.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ax::getCounters().frames < 20 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(ax::getCounters().frames, 20u);
    EXPECT_TRUE(ax::closeOutput());
    ax::quit();
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
