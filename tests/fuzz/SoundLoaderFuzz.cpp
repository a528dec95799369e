// Fuzz entry point of the sound resources' loaders: the input is a whole
// sound file, loaded as a memory-resident sound and as a prefetched streamed
// sound. Whatever the bytes, a loader either refuses and keeps nothing, or
// what it answers lies inside the file.
//
// Seeds in corpus/sound_loader are the wave-container seeds (see
// AuloContainerFuzz.cpp), written by the cooking tool from sox sines.

#include "MemoryStream.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "AuloEngine/Data/MemoryBlock.h"
#include "AuloEngine/System/AuloMemory.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/sound/AuloAllocator.h"
#include "engine/sound/Sound.h"
#include "engine/sound/StreamedSoundResource.h"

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
    {
        aulocook::MemoryStream stream(bytes);
        QAN::Sound sound(QAN::Path("fuzz.aulo"));
        const bool loaded = sound.loadFrom(stream);
        if (loaded != sound.isLoaded() || (loaded && sound.getWaveData()->getStreamSize() != size))
            abort();
    }
    {
        aulocook::MemoryStream stream(bytes);
        QAN::StreamedSoundResource streamed(QAN::Path("fuzz.aulo"));
        streamed.m_isPrefetched = true;
        if (streamed.loadFrom(stream))
        {
            if (u64(streamed.m_byteSize) > size || streamed.m_sampleSize > streamed.m_byteSize * 14 / 8 ||
                (streamed.getPrefetchData() && streamed.getPrefetchData()->getSize() > streamed.m_byteSize))
                abort();
        }
        else if (streamed.getWaveData() || streamed.getPrefetchData())
            abort();
    }
    if (s_allocator.getUsedSize() != 0)
        abort();
    aulo::Memory::uninit();
    return 0;
}
