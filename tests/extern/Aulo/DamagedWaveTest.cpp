// Wave containers whose headers contradict their own data. Each is refused,
// with an error naming the field, by the container reader (read whole, and
// header-only where the field lies in the non-data part) and by the cooking
// tool's dump and decode; the fuzz corpus holds every one of them.

#include "AuloTestSupport.h"

#include "AdpcmCodec.h"
#include "MemoryStream.h"

#include "AuloEngine/Data/BinWaveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{

void patch32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (24 - 8 * i));
}

uint32_t load32(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// The table entry of chunk `id`: its position in the file.
size_t entryOf(const std::vector<uint8_t>& bytes, const char* id)
{
    for (size_t e = 32; e + 12 <= 32 + 12 * size_t(load32(bytes, 24)); e += 12)
        if (std::equal(id, id + 4, bytes.begin() + long(e)))
            return e;
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

size_t offsetOf(const std::vector<uint8_t>& bytes, const char* id) { return load32(bytes, entryOf(bytes, id) + 4); }

aulocook::PcmWave sine(uint16_t channels, int frames)
{
    aulocook::PcmWave pcm;
    pcm.channels = channels;
    pcm.sampleRate = 32000;
    for (int i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(9000 * std::sin(i * (0.07 + 0.05 * c))));
    return pcm;
}

// A mono sound held in memory and a stereo streamed one, both with markers,
// as the cooker writes them: 280 samples are 20 frames, 160 bytes a channel.
std::vector<uint8_t> memoryMono()
{
    return aulocook::cookAdpcm(sine(1, 280), false, {{0, "intro"}, {140, "verse"}}, 0);
}
std::vector<uint8_t> streamedStereo()
{
    return aulocook::cookAdpcm(sine(2, 280), true, {{0, "intro"}, {140, "verse"}}, 3);
}

struct DamagedWave
{
    const char* name; // also the corpus file's name
    std::vector<uint8_t> bytes;
    const char* field; // what the error must name
    bool inNonDataPart; // a header-only read sees the fault too
};

std::vector<DamagedWave> damagedWaves()
{
    auto mono = [](auto edit) {
        std::vector<uint8_t> b = memoryMono();
        edit(b);
        return b;
    };
    auto stereo = [](auto edit) {
        std::vector<uint8_t> b = streamedStereo();
        edit(b);
        return b;
    };
    // DSP-ADPCM header fields, from the start of a "dspL" chunk.
    constexpr size_t sampleRate = 8, sa = 16, ea = 20, ps = 62;
    return {
        {"data_offset_past_end", mono([](auto& b) { patch32(b, 20, uint32_t(b.size() + 1)); }), "m_dataOffset", true},
        {"end_address_past_data",
         mono([&](auto& b) { patch32(b, offsetOf(b, "dspL") + ea, 2 * 160 + 2); }), "'dspL' ea", true},
        {"end_address_on_frame_header",
         mono([&](auto& b) { patch32(b, offsetOf(b, "dspL") + ea, 16 * 19); }), "'dspL' ea", true},
        {"loop_start_past_end_address",
         mono([&](auto& b) { patch32(b, offsetOf(b, "dspL") + sa, load32(b, offsetOf(b, "dspL") + ea) + 1); }),
         "'dspL' sa", true},
        {"channel_predictor_above_7", mono([&](auto& b) { b[offsetOf(b, "dspL") + ps + 1] = 0x93; }), "'dspL' ps",
         true},
        {"frame_predictor_above_7", mono([&](auto& b) { b[offsetOf(b, "datL") + 8 * 5] = 0x84; }), "'datL' frame 5",
         false},
        {"format_sample_rate_0", mono([&](auto& b) { patch32(b, offsetOf(b, "fmt ") + 4, 0); }),
         "'fmt ' nSamplesPerSec", true},
        {"channel_sample_rate_0", mono([&](auto& b) { patch32(b, offsetOf(b, "dspL") + sampleRate, 0); }),
         "'dspL' sample_rate", true},
        // The right channel's header moved onto the sample data: still inside
        // the file, but not in the part a streamed sound loads.
        {"channel_header_past_non_data_part",
         stereo([&](auto& b) { patch32(b, entryOf(b, "dspR") + 4, load32(b, 20)); }), "'dspR': lies past the non-data",
         true},
        {"stream_not_whole_frame_pairs",
         stereo([&](auto& b) { patch32(b, entryOf(b, "datS") + 8, load32(b, entryOf(b, "datS") + 8) - 8); }),
         "not whole frame pairs", true},
        {"stream_trailing_bytes",
         stereo([&](auto& b) {
             b.insert(b.end(), 32, 0x11);
             patch32(b, entryOf(b, "datS") + 8, load32(b, entryOf(b, "datS") + 8) + 32);
         }),
         "32 trailing bytes", true},
        {"marker_count_past_chunk", stereo([&](auto& b) { patch32(b, offsetOf(b, "MARK"), 3); }), "'MARK' count",
         true},
        {"string_offset_past_chunk",
         stereo([&](auto& b) {
             const size_t at = offsetOf(b, "STRG") + 4 + 2;
             b[at] = 0x01, b[at + 1] = 0x00;
         }),
         "'STRG' offset 1", true},
        {"string_without_terminator",
         stereo([&](auto& b) {
             const size_t end = offsetOf(b, "STRG") + load32(b, entryOf(b, "STRG") + 8);
             b[end - 1] = 'x';
         }),
         "'STRG' string 1: no terminator", true},
        {"marker_name_not_a_string", stereo([&](auto& b) { b[offsetOf(b, "MARK") + 4 + 8 + 3] = 7; }),
         "'MARK' name 1", true},
    };
}

struct ReadResult
{
    bool ok;
    std::string error;
};

ReadResult readWave(const std::vector<uint8_t>& bytes, bool headerOnly)
{
    aulocook::MemoryStream stream(bytes);
    aulo::BinWaveData wave;
    const bool ok = headerOnly ? wave.readOnlyHeader(stream) : wave.read(stream);
    EXPECT_EQ(ok, wave.getHeader() != nullptr);
    return {ok, wave.getError()};
}

// Runs the cooking tool on `bytes`: its exit code and what it printed.
struct ToolRun
{
    int exitCode;
    std::string output;
};

ToolRun runTool(const std::string& arguments)
{
    const std::string log = ::testing::TempDir() + "aulocook_" + std::to_string(::getpid()) + ".log";
    const int status = std::system((std::string(QK_AULOCOOK_PATH) + " " + arguments + " >'" + log + "' 2>&1").c_str());
    std::ifstream in(log);
    ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
    std::remove(log.c_str());
    return run;
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".aulo";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return path;
}

struct WaveMemory : aulotest::CountedMemoryTest
{
};

} // namespace

TEST_F(WaveMemory, DamagedFilesAreRefusedNamingTheField)
{
    // The files they are made from are sound.
    for (const auto& good : {memoryMono(), streamedStereo()})
        for (bool headerOnly : {false, true})
        {
            const ReadResult r = readWave(good, headerOnly);
            EXPECT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.error, "");
        }

    for (const DamagedWave& c : damagedWaves())
    {
        SCOPED_TRACE(c.name);
        const ReadResult whole = readWave(c.bytes, false);
        EXPECT_FALSE(whole.ok);
        EXPECT_NE(whole.error.find(c.field), std::string::npos) << whole.error;
        const ReadResult header = readWave(c.bytes, true);
        EXPECT_EQ(header.ok, !c.inNonDataPart) << header.error;
        if (c.inNonDataPart)
        {
            EXPECT_NE(header.error.find(c.field), std::string::npos) << header.error;
        }

        const std::string path = writeTemp(c.name, c.bytes);
        for (const std::string& command : {"dump '" + path + "'", "decode '" + path + "' /dev/null"})
        {
            const ToolRun run = runTool(command);
            EXPECT_EQ(run.exitCode, 1) << command;
            EXPECT_NE(run.output.find(c.field), std::string::npos) << command << ": " << run.output;
        }
        std::remove(path.c_str());

        // The replayed fuzz corpus holds the same bytes. With
        // QK_WRITE_FUZZ_CORPUS set the test writes them there first, for a
        // case added to the table.
        const std::string seedPath = std::string(QK_AULO_CORPUS_DIR) + "/damaged_" + c.name + ".aulo";
        if (std::getenv("QK_WRITE_FUZZ_CORPUS"))
            std::ofstream(seedPath, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), long(c.bytes.size()));
        std::ifstream in(seedPath, std::ios::binary);
        const std::vector<uint8_t> seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(seed == c.bytes) << "corpus file damaged_" << c.name << ".aulo differs or is missing";
    }
}

TEST_F(WaveMemory, AFileWithoutSamplesIsNotDamaged)
{
    for (bool streamed : {false, true})
    {
        SCOPED_TRACE(streamed ? "streamed" : "memory");
        const std::vector<uint8_t> empty = aulocook::cookAdpcm(sine(streamed ? 2 : 1, 0), streamed, {}, streamed ? 3 : 0);
        for (bool headerOnly : {false, true})
        {
            const ReadResult r = readWave(empty, headerOnly);
            EXPECT_TRUE(r.ok) << r.error;
        }
        aulocook::MemoryStream stream(empty);
        aulo::BinWaveData wave;
        ASSERT_TRUE(wave.read(stream));
        EXPECT_EQ(wave.getSampleSize(), 0u);
        aulocook::PcmWave decoded;
        std::string error;
        ASSERT_TRUE(aulocook::decodeAdpcmContainer(wave, decoded, error)) << error;
        EXPECT_TRUE(decoded.samples.empty());

        const std::string path = writeTemp("no_samples", empty);
        EXPECT_EQ(runTool("decode '" + path + "' /dev/null").exitCode, 0);
        std::remove(path.c_str());
    }
}
