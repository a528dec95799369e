// aulocook: cooks 16-bit PCM WAV files into wave containers and dumps them.
//   aulocook pcm in.wav out.aulo [--flags=N] [--marker=SAMPLE:NAME]...
//   aulocook adpcm in.wav out.aulo [--stream] [--flags=N] [--marker=SAMPLE:NAME]...
//   aulocook decode in.aulo out.wav
//   aulocook dump file.aulo [--header-only]

#include "AdpcmCodec.h"
#include "AuloWriter.h"
#include "MemoryStream.h"
#include "WavReader.h"

#include "AuloEngine/Data/BinWaveData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace
{

// False means the file could not be opened. An empty file still loads, as an empty vector, and is
// left to the parser; readWav() refuses it as too short.
bool loadFile(const char* path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators take the bytes unformatted, so values that look like white space are
    // not skipped.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool saveFile(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Serves both "pcm" and "adpcm", which differ only in the accepted options and the cooker called.
// The output file is not opened until cooking has succeeded, so bad input leaves an existing file
// alone. It returns 2 for a wrong command line, 1 for a file or content failure and 0 on success,
// as the other commands do.
int cookCommand(int argc, char** argv)
{
    // The comma expression prints the message and then returns the value after it.
    if (argc < 4)
        return std::fprintf(stderr, "usage: aulocook pcm in.wav out.aulo [--flags=N] [--marker=SAMPLE:NAME]...\n"), 2;
    std::vector<uint8_t> bytes;
    if (!loadFile(argv[2], bytes))
        return std::fprintf(stderr, "aulocook: cannot read %s\n", argv[2]), 1;
    aulocook::PcmWave wave;
    std::string error;
    if (!aulocook::readWav(bytes, wave, error))
        return std::fprintf(stderr, "aulocook: %s: %s\n", argv[2], error.c_str()), 1;
    const bool adpcm = std::strcmp(argv[1], "adpcm") == 0;
    bool streamed = false;
    uint32_t flags = 0;
    std::vector<aulocook::Marker> markers;
    for (int i = 4; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Under "pcm" this test fails, so --stream falls through to the unknown option error.
        if (adpcm && arg == "--stream")
            streamed = true;
        else if (arg.rfind("--flags=", 0) == 0)
            flags = uint32_t(std::strtoul(arg.c_str() + 8, nullptr, 0));
        else if (arg.rfind("--marker=", 0) == 0)
        {
            // The search starts behind the nine characters of "--marker=" and stops at the first
            // colon, so a name may contain colons itself: --marker=100:a:b is position 100 with
            // the name "a:b".
            const size_t colon = arg.find(':', 9);
            if (colon == std::string::npos)
                return std::fprintf(stderr, "aulocook: marker needs SAMPLE:NAME\n"), 2;
            markers.push_back({uint32_t(std::strtoul(arg.substr(9, colon - 9).c_str(), nullptr, 0)), arg.substr(colon + 1)});
        }
        else
            return std::fprintf(stderr, "aulocook: unknown option %s\n", argv[i]), 2;
    }
    const std::vector<uint8_t> cooked = adpcm ? aulocook::cookAdpcm(wave, streamed, markers, flags, &error)
                                              : aulocook::cookPcm16(wave.samples, wave.channels, wave.sampleRate, markers, flags, &error);
    // An empty vector is how both cookers report failure, with the reason in error.
    if (cooked.empty())
        return std::fprintf(stderr, "aulocook: %s\n", error.c_str()), 1;
    if (!saveFile(argv[3], cooked))
        return std::fprintf(stderr, "aulocook: cannot write %s\n", argv[3]), 1;
    return 0;
}

// Reads a container through the audio library and writes its decoded samples as a WAV. Failures
// inside the block set rc instead of returning, so that the memory system is shut down on each
// path once it is up.
int decodeCommand(int argc, char** argv)
{
    if (argc < 4)
        return std::fprintf(stderr, "usage: aulocook decode in.aulo out.wav\n"), 2;
    std::vector<uint8_t> bytes;
    if (!loadFile(argv[2], bytes))
        return std::fprintf(stderr, "aulocook: cannot read %s\n", argv[2]), 1;
    aulocook::HostAllocator allocator;
    // The library's memory system must be in place before the wave is built, and the allocator
    // must outlive it.
    aulo::Memory::init(&allocator);
    int rc = 0;
    {
        // The stream and the wave live in an inner scope so that they are destroyed before
        // uninit() takes the allocator away.
        aulocook::MemoryStream stream(std::move(bytes));
        aulo::BinWaveData wave;
        aulocook::PcmWave pcm;
        std::string error;
        if (!wave.read(stream))
        {
            std::fprintf(stderr, "aulocook: %s is not a valid container: %s\n", argv[2], wave.getError());
            rc = 1;
        }
        else if (!aulocook::decodeAdpcmContainer(wave, pcm, error))
        {
            std::fprintf(stderr, "aulocook: %s: %s\n", argv[2], error.c_str());
            rc = 1;
        }
        else if (!saveFile(argv[3], aulocook::writeWav(pcm)))
        {
            std::fprintf(stderr, "aulocook: cannot write %s\n", argv[3]);
            rc = 1;
        }
    }
    aulo::Memory::uninit();
    return rc;
}

// Prints the header, the chunk table, the format and the markers of a container. It keeps the same
// order as decodeCommand(): allocator first, library objects in an inner scope, uninit() last.
int dumpCommand(int argc, char** argv)
{
    if (argc < 3)
        return std::fprintf(stderr, "usage: aulocook dump file.aulo [--header-only]\n"), 2;
    std::vector<uint8_t> bytes;
    if (!loadFile(argv[2], bytes))
        return std::fprintf(stderr, "aulocook: cannot read %s\n", argv[2]), 1;
    // The switch is looked for only directly after the file name.
    const bool headerOnly = argc > 3 && std::strcmp(argv[3], "--header-only") == 0;
    aulocook::HostAllocator allocator;
    aulo::Memory::init(&allocator);
    int rc = 0;
    {
        aulocook::MemoryStream stream(std::move(bytes));
        aulo::BinWaveData wave;
        // Both reads fill in what the header and table lines print; the full read also brings in
        // the sample data, so the chunk lines differ between the two modes.
        if (!(headerOnly ? wave.readOnlyHeader(stream) : wave.read(stream)))
        {
            std::fprintf(stderr, "aulocook: %s is not a valid container: %s\n", argv[2], wave.getError());
            rc = 1;
        }
        else
        {
            const auto* h = wave.getHeader();
            std::printf("version %u platform %u format %u flags 0x%x\n", h->m_version, h->m_platform, h->m_format,
                        h->m_binFlags);
            std::printf("non-data %u data offset %u data size %llu samples %u\n", h->m_nonDataSize, h->m_dataOffset,
                        static_cast<unsigned long long>(wave.getDataSize()), wave.getSampleSize());
            for (u32 i = 0; i < wave.getNbChunks(); ++i)
            {
                aulo::BinWaveData::BinChunk c{};
                wave.getBinChunkAt(i, c);
                // The id is a 32-bit number with its first character in the top byte: 0x666D7420
                // unpacks to "fmt ". The added zero makes it a C string for the print and the
                // lookup below.
                const char id[5] = {char(c.m_typeId >> 24), char(c.m_typeId >> 16), char(c.m_typeId >> 8), char(c.m_typeId), 0};
                std::printf("chunk '%s' offset %u size %u%s\n", id, c.m_offset, c.m_size,
                            wave.getChunkData(id) ? "" : " (not loaded)");
            }
            aulo::BinWaveData::WaveFormat f{};
            if (wave.getFormat(f))
                std::printf("fmt tag %u channels %u rate %u block %u bits %u\n", f.wFormatTag, f.nChannels,
                            f.nSamplesPerSec, f.nBlockAlign, f.wBitsPerSample);
            aulo::MarkerContainerReader marks(wave.getChunkData("MARK"), wave.getChunkSize("MARK"));
            aulo::StringContainerReader names(wave.getChunkData("STRG"), wave.getChunkSize("STRG"));
            for (u32 i = 0; i < marks.getNbMarkers(); ++i)
            {
                // A marker holds an index into the name chunk, not the text, so each name takes
                // two lookups. An index without a string prints as "(none)".
                const char* name = names.getString(marks.getIndexOfMarkerNameInStringContainer(i));
                std::printf("marker %u at %u '%s'\n", i, marks.getMarkerOffset(i), name ? name : "(none)");
            }
        }
    }
    aulo::Memory::uninit();
    return rc;
}

} // namespace

// The argument count is tested before argv[1] is read, so running without arguments ends at the
// usage text with status 2, as an unknown command does.
int main(int argc, char** argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "pcm") == 0 || std::strcmp(argv[1], "adpcm") == 0))
        return cookCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "decode") == 0)
        return decodeCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0)
        return dumpCommand(argc, argv);
    std::fprintf(stderr, "usage: aulocook pcm|adpcm in.wav out.aulo [options] | aulocook decode in.aulo out.wav | aulocook dump file.aulo [--header-only]\n");
    return 2;
}
