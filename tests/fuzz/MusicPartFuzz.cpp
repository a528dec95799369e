// Fuzz entry point of the music-part loader: the input is a whole part file,
// loaded with and without its prefetch. Whatever the bytes, the loader either
// refuses and keeps nothing, or its sizes, prefetch and markers come from
// inside the file.
//
// Seeds in corpus/music_part are the wave-container seeds (see
// AuloContainerFuzz.cpp), written by the cooking tool from sox sines;
// stereo_stream_adpcm.aulo carries both header flags and a marker.

#include "MemoryStream.h"

#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/System/AuloMemory.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/sound/AuloAllocator.h"
#include "engine/sound/music/MusicPart.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    QAN::LogSilencer quiet;
    static QAN::AuloAllocator s_allocator;
    aulo::Memory::init(&s_allocator);
    const std::vector<uint8_t> bytes(data, data + size);
    for (int prefetch : {0, 1})
    {
        aulocook::MemoryStream stream(bytes);
        QAN::MusicPart part(QAN::Path("fuzz.aulo"));
        part.m_forcePrefetch = prefetch;
        if (!part.loadFrom(stream))
        {
            if (part.getWave() || part.getPrefetchData() || !part.m_markerMap.empty())
                abort();
            continue;
        }
        if (u64(part.m_byteSize) > size || part.m_markerMap.size() * 6 > size ||
            (part.getPrefetchData() && part.getPrefetchData()->getSize() > part.m_byteSize))
            abort();
        if (part.m_samplerate == 0 && !part.m_markerMap.empty())
            abort();
    }
    if (s_allocator.getUsedSize() != 0)
        abort();
    aulo::Memory::uninit();
    return 0;
}
