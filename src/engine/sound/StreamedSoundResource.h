#pragma once

// Resource type 11: a sound file played from disc. Only its header and chunk
// table are read at load (and, when asked, the first stream buffer of its
// data); stream instances read the samples while they play.

#include "core/Types.h"
#include "engine/resources/Resource.h"

#include <memory>

namespace aulo
{
class BinWaveData;
class MemoryBlock;
class SeekableStream;
} // namespace aulo

namespace QAN
{

class StreamedSoundResource : public Resource
{
public:
    explicit StreamedSoundResource(const Path& path);
    explicit StreamedSoundResource(const URI& uri);
    ~StreamedSoundResource() override;

    ResourceType getType() const override { return ResourceType_SoundStreamed; }
    // Needs header flag bit 0 and a DSP-ADPCM "fmt "; false, with nothing
    // kept, for anything else.
    bool tryLoadFile() override;
    void flushPhysicalData() override;
    // The same from any stream of the file's bytes (left open).
    bool loadFrom(aulo::SeekableStream& stream);

    // Bytes prefetched from a data chunk of `dataSize` with stream buffers of
    // `bufferSize`: the whole chunk when what is left after one buffer would
    // not fill another, else one buffer.
    static u64 prefetchSize(u64 dataSize, u64 bufferSize);
    // Bytes of the audio engine's stream buffer for a stereo ADPCM stream;
    // without an engine, what its 0.5 s buffers hold (18432).
    static u64 stereoAdpcmBufferSize();
    // The file tryLoadFile reads: the cooked path of a local resource, the
    // address of a remote one.
    const Path& getFilePath() const { return getCookedPath(); }
    const aulo::BinWaveData* getWaveData() const { return m_binWaveData.get(); }
    const aulo::MemoryBlock* getPrefetchData() const { return m_prefetchData.get(); }

    std::unique_ptr<aulo::MemoryBlock> m_prefetchData;
    std::unique_ptr<aulo::BinWaveData> m_binWaveData;
    // Set by the owner before the load.
    bool m_isPrefetched = false;
    u32 m_sampleSize = 0;
    u32 m_byteSize = 0;
    u32 m_bytesPerSample = 0;
    u32 m_nbChannels = 0;
};

} // namespace QAN
