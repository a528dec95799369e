// Music-track files on the disc stand-in: the header-only load of resource
// type 6, from containers the project's cooker writes.

#include "AuloWriter.h"
#include "SoundDisc.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/sound/musictrack/MusicTrackResource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace QAN;
using QANTest::SoundDisc;

namespace
{

// The defaults describe a file that loads, so the case with empty braces is the accepted one. The
// other cases list all five values in declaration order, and a new field has to go at the end to
// keep them valid.
struct TrackFile
{
    u16 tag = 2;
    u32 flags = 3;
    const char* dataName = "datS";
    u32 dataSize = 1600;
    u32 rate = 32000;
};

// Only tag 2 gets the ADPCM block layout of 8 bytes and 4 bits; another tag gets 4 bytes and 16
// bits, as 16-bit stereo PCM needs. The data is a plain fill of 0x11, because these tests check
// the header and do not decode it.
std::vector<u8> trackContainer(const TrackFile& f)
{
    aulocook::AuloWriter writer;
    writer.m_binFlags = f.flags;
    writer.addFormat(f.tag, 2, f.rate, f.tag == 2 ? 8 : 4, f.tag == 2 ? 4 : 16);
    writer.addChunk(f.dataName, std::vector<u8>(f.dataSize, 0x11), true);
    return writer.build();
}

class MusicTrackFiles : public SoundDisc
{
protected:
    // The file has to lie under the cooked name, since the resource is opened by its source path.
    // Parent folders are made here because the base fixture creates only data/sound. The stream is
    // a temporary, closed at the end of its statement, so the file is complete before a load
    // starts.
    void writeCooked(const char* path, const std::vector<u8>& bytes)
    {
        const Path cooked = m_server.getCookedName(Path(path), 1);
        const std::filesystem::path file = m_root / "data" / cooked.toString8().cStr();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
};

} // namespace

TEST_F(MusicTrackFiles, ReadsTheHeaderOfAStreamedAdpcmTrackOnly)
{
    struct Case
    {
        const char* name;
        TrackFile file;
        bool loads;
        // Counted per channel, with 8 bytes holding 14 samples. For datS the 1600 bytes are shared
        // by two channels: 1600 / 2 / 8 * 14 = 1400. For datL they belong to one channel: 1600 / 8
        // * 14 = 2800.
        u32 sampleSize;
    };
    const Case cases[] = {
        {"stereo data", {}, true, 1400},
        {"no stereo chunk", {2, 3, "datL", 1600, 32000}, true, 2800},
        {"an empty stereo chunk counts as none", {2, 3, "datS", 0, 32000}, true, 0},
        {"16-bit PCM", {1, 3, "datS", 1600, 32000}, false, 0},
        {"flag bit 1 missing", {2, 1, "datS", 1600, 32000}, false, 0},
        {"flag bit 0 missing", {2, 2, "datS", 1600, 32000}, false, 0},
        {"a rate of 0", {2, 3, "datS", 1600, 0}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeCooked("world/songs/track.aulo", trackContainer(c.file));
        MusicTrackResource resource(Path("world/songs/track.aulo"));
        EXPECT_EQ(resource.getType(), ResourceType_MusicTrackResource);
        LogSilencer quiet;
        ASSERT_EQ(resource.tryLoadFile(), c.loads);
        if (!c.loads)
        {
            EXPECT_EQ(resource.getWaveData(), nullptr);
            EXPECT_GE(quiet.count(), 1u) << "a refusal names the file";
            continue;
        }
        EXPECT_EQ(resource.m_sampleSize, c.sampleSize);
        EXPECT_EQ(resource.m_samplingRate, c.file.rate);
        ASSERT_NE(resource.getWaveData(), nullptr);
        // The header only: the data stays on the disc.
        EXPECT_LT(resource.getWaveData()->getBlock().getSize(), resource.getWaveData()->getDataOffset() + u64(c.file.dataSize) + 1);
        resource.flushPhysicalData();
        EXPECT_EQ(resource.getWaveData(), nullptr);
    }
    MusicTrackResource missing(Path("world/songs/none.aulo"));
    EXPECT_FALSE(missing.tryLoadFile());
}

// 320000 samples fill 22857 frames of 14 and part of another, so the count is 22858 * 14 = 320012.
// Converted to 48 kHz that is 320012 * 48000 / 32000 = 480018; the 64-bit cast keeps the product
// from overflowing.
TEST_F(MusicTrackFiles, TenSecondsOfACookedStereoSineHaveTheirSampleCount)
{
    aulocook::PcmWave wave;
    wave.channels = 2;
    wave.sampleRate = 32000;
    for (u32 i = 0; i < 320000; ++i)
        for (u32 c = 0; c < 2; ++c)
            wave.samples.push_back(s16(std::lround(8000.0 * std::sin(2.0 * 3.14159265358979 * (440.0 + 220.0 * c) * i / 32000.0))));
    writeCooked("world/songs/tune.aulo", aulocook::cookAdpcm(wave, true, {}, 3));
    MusicTrackResource resource(Path("world/songs/tune.aulo"));
    ASSERT_TRUE(resource.tryLoadFile());
    EXPECT_EQ(resource.m_samplingRate, 32000u);
    // Whole 14-sample frames: the last one is padded.
    EXPECT_EQ(resource.m_sampleSize, (320000u + 13) / 14 * 14);
    EXPECT_EQ(u64(resource.m_sampleSize) * 48000 / resource.m_samplingRate, 480018u);
}
