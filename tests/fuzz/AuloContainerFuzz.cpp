// Fuzz entry point of the wave-container reader: the input is a whole file.
// It is read whole and header-only; whatever the bytes, each read either
// fails and leaves nothing behind, or every chunk it answers lies inside the
// loaded bytes, and the marker and string readers over those chunks (and over
// the raw input) never answer a string that does not end inside its chunk.
// Decoding an ADPCM container, or its channel headers, stays inside its chunks.
//
// Seeds in corpus/aulo_container are written by the cooking tool from sox
// sines (sox -n -r 32000 -b 16 -c N x.wav synth 0.01 sine 440):
//   aulocook pcm stereo.wav stereo_markers.aulo --flags=3 --marker=0:intro --marker=100:verse
//   aulocook pcm mono.wav mono.aulo --flags=1
//   aulocook adpcm mono.wav mono_memory_adpcm.aulo
//   aulocook adpcm st2.wav stereo_stream_adpcm.aulo --stream --flags=3 --marker=14:beat
// (st2.wav: sox -n -r 32000 -b 16 -c 2 st2.wav synth 0.01 sine 440 sine 1000)
// The damaged_*.aulo seeds are the rows of the damaged-file table test
// (tests/extern/Aulo/DamagedWaveTest.cpp), which checks they stay in step.

#include "AdpcmCodec.h"
#include "MemoryStream.h"

#include "AuloEngine/Data/BinWaveData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

void checkStrings(const u8* data, u32 size)
{
    aulo::MarkerContainerReader marks(data, size);
    aulo::StringContainerReader names(data, size);
    const u32 nbMarkers = marks.getNbMarkers();
    if (nbMarkers && 4 + 6 * u64(nbMarkers) > size)
        abort();
    for (u32 i = 0; i < nbMarkers && i < 4096; ++i)
        (void)(marks.getMarkerOffset(i) + marks.getIndexOfMarkerNameInStringContainer(i));
    const u32 nbStrings = names.getNbStrings();
    for (u32 i = 0; i <= nbStrings && i < 4096; ++i)
    {
        const char* s = names.getString(i);
        if (!s)
            continue;
        const u8* p = reinterpret_cast<const u8*>(s);
        if (p < data || p >= data + size || !std::memchr(p, 0, size_t(data + size - p)))
            abort();
    }
}

void checkWave(const aulo::BinWaveData& wave, bool ok)
{
    if (!ok)
    {
        if (wave.getHeader() || wave.getStreamSize() != 0 || wave.getChunkData("fmt "))
            abort();
        return;
    }
    const aulo::MemoryBlock& block = wave.getBlock();
    for (u32 i = 0; i < wave.getNbChunks() && i < 4096; ++i)
    {
        aulo::BinWaveData::BinChunk c{};
        if (!wave.getBinChunkAt(i, c))
            abort();
        const char id[5] = {char(c.m_typeId >> 24), char(c.m_typeId >> 16), char(c.m_typeId >> 8), char(c.m_typeId), 0};
        const u8* p = wave.getChunkData(id);
        if (p && (p < block.getBuffer() || u64(p - block.getBuffer()) + wave.getChunkSize(id) > block.getSize()))
            abort();
    }
    (void)(wave.getSampleSize() + wave.getByteBlockPosForSamplePos(12345) + wave.getSamplePosForByteBlockPos(12345));
    checkStrings(wave.getChunkData("MARK"), wave.getChunkSize("MARK"));
    checkStrings(wave.getChunkData("STRG"), wave.getChunkSize("STRG"));
    for (const char* name : {"dspL", "dspR"})
    {
        aulo::DSPADPCM header{};
        const bool decoded = aulo::readDspAdpcm(wave.getChunkData(name), wave.getChunkSize(name), header);
        if (decoded != (wave.getChunkData(name) && wave.getChunkSize(name) >= aulo::DSPADPCM::kSize))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    aulocook::HostAllocator allocator;
    aulo::Memory::init(&allocator);
    {
        const std::vector<uint8_t> bytes(data, data + size);
        for (bool headerOnly : {false, true})
        {
            aulocook::MemoryStream stream(bytes);
            aulo::BinWaveData wave;
            const bool ok = headerOnly ? wave.readOnlyHeader(stream) : wave.read(stream);
            checkWave(wave, ok);
            // The cooker's decoder trusts nothing in the channel headers either.
            aulocook::PcmWave decoded;
            std::string error;
            if (ok && aulocook::decodeAdpcmContainer(wave, decoded, error) && decoded.samples.size() > size * 4)
                abort();
        }
        checkStrings(data, u32(size));
    }
    aulo::Memory::uninit();
    return 0;
}
