#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"

namespace QAN
{

// One short piece of interactive music, measured in bars.
class MusicPart_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    StringID m_name;
    Path m_path;
    u32 m_nbMeasures = 0;
    u32 m_beatsPerBar = 0;
    // Keep the first stream buffer of the part in memory.
    bbool m_prefetch = 0;
};

// The parts a music component can play.
class MusicPartSet_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    vector<MusicPart_Template> m_musicPartList;
};

} // namespace QAN
