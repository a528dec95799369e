#pragma once

// Resource type 6: a music track's audio file. Only its header and chunk
// table are read at load; the music-track instances stream the samples while
// they play.

#include "core/Types.h"
#include "engine/resources/Resource.h"

#include <memory>

namespace aulo
{
class BinWaveData;
class SeekableStream;
} // namespace aulo

namespace QAN
{

class MusicTrackResource : public Resource
{
public:
    explicit MusicTrackResource(const Path& path);
    explicit MusicTrackResource(const URI& uri);
    ~MusicTrackResource() override;

    ResourceType getType() const override { return ResourceType_MusicTrackResource; }
    // Needs header flag bits 0 and 1, a DSP-ADPCM "fmt " with a non-zero
    // rate and chunks inside the file; false, with nothing kept, otherwise.
    bool tryLoadFile() override;
    void flushPhysicalData() override;
    // The same from any stream of the file's bytes (left open).
    bool loadFrom(aulo::SeekableStream& stream);

    // Makes resources of type 6; called once at start-up.
    static void registerResourceClass();

    // Samples per channel of `dataSize` bytes of DSP-ADPCM: eight bytes carry
    // fourteen samples of each channel, and stereo data holds both channels.
    static u32 sampleSizeOf(u64 dataSize, bool stereo);

    const aulo::BinWaveData* getWaveData() const { return m_wave.get(); }

    std::unique_ptr<aulo::BinWaveData> m_wave;
    u32 m_samplingRate = 0;
    u32 m_sampleSize = 0;
};

} // namespace QAN
