#pragma once

// The engine's binding of the audio library: its allocator, its threads on
// the engine's thread manager, and the console set-up of the voice library.

#include "AuloEngine/Engine/Engine.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/sound/AuloAllocator.h"

#include <memory>

namespace QAN
{

class ReadFileStream;

// Also the engine's stream creator: the library's file streams come from here.
class AuloInterface : public TemplateSingleton<AuloInterface>, public aulo::StreamCreator
{
public:
    // The data-header version of the sound files this engine reads.
    static constexpr u32 DATA_HEADER_VERSION = 8;
    // Seconds of sound each stream buffer holds.
    static constexpr f32 STREAM_BUFFER_SECONDS = 0.5f;

    AuloInterface();
    ~AuloInterface() override;

    // The mono flag follows the console's sound-mode setting.
    void initLowLevelAudio(void* axBuffer);
    void uninitLowLevelAudio();
    AuloAllocator& getAllocator() { return m_allocator; }

    // The stream creator's: a closed read or write stream of the engine's
    // files in the library's memory (null without it).
    aulo::SeekableStream* createReadFileStream() override;
    aulo::SeekableStream* createWriteFileStream() override;
    // The same read stream, typed; give it back with destroyReadFileStream.
    static ReadFileStream* newReadFileStream();
    static void destroyReadFileStream(ReadFileStream* stream);

private:
    AuloAllocator m_allocator;
    std::unique_ptr<aulo::Initializer> m_initializer;
};

} // namespace QAN
