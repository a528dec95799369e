#pragma once

// A music part file: its header, its markers and, when asked, its first
// stream buffer, read by the resource loader. The samples stream later.

#include "core/Types.h"
#include "core/container/map.h"
#include "core/strings/StringID.h"
#include "engine/resources/Resource.h"
#include "engine/sound/music/MusicPart_Template.h"

#include <memory>

namespace aulo
{
class BinWaveData;
class MemoryBlock;
class SeekableStream;
} // namespace aulo

namespace QAN
{

class MusicPart : public Resource
{
public:
    // Bytes of one stream buffer of a two-channel ADPCM stream.
    static constexpr u32 PREFETCH_BUFFER_SIZE = 18432;

    explicit MusicPart(const Path& path);
    explicit MusicPart(const URI& uri);
    ~MusicPart() override;

    ResourceType getType() const override { return ResourceType_MusicPart; }
    // Needs header flag bits 0 and 1 and DSP-ADPCM; false, with nothing
    // kept, for anything else.
    bool tryLoadFile() override;
    void flushPhysicalData() override;
    // The same from any stream of the file's bytes.
    bool loadFrom(aulo::SeekableStream& stream);

    // Makes resources of type 5; called once at start-up.
    static void registerResourceClass();

    void setTemplate(const MusicPart_Template& tpl)
    {
        m_template = tpl;
        m_bUseTemplate = 1;
    }
    // The template's name when one was copied, else m_name.
    StringID getName() const { return m_bUseTemplate ? m_template.m_name : m_name; }
    // Seconds: samples per channel over the file's rate (0 without a rate).
    f32 getDuration() const;
    const aulo::MemoryBlock* getPrefetchData() const { return m_prefetchData.get(); }
    const aulo::BinWaveData* getWave() const { return m_wave.get(); }

    std::unique_ptr<aulo::MemoryBlock> m_prefetchData;
    std::unique_ptr<aulo::BinWaveData> m_wave;
    MusicPart_Template m_template;
    int m_bUseTemplate = 0;
    u32 m_sampleSize = 0;
    u32 m_byteSize = 0;
    u32 m_bytesPerSample = 0;
    u32 m_samplerate = 0;
    int m_forcePrefetch = 0;
    StringID m_name;
    // Seconds from the part's start to each named marker.
    map<f32, StringID> m_markerMap;
};

} // namespace QAN
