#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

// A song a catalogue offers in the song selection, with the game modes in
// which it is not offered (by the StringID of the mode's name).
class CoverflowSong
{
public:
    QAN_DECLARE_SERIALIZE()

    vector<StringID> getExcludedModes() const { return m_excludedModes; }
    // "<name>.<cover path>", the object name text serialisers show.
    String8 getObjectName() const;

    String8 m_name;
    Path m_coverPath;
    vector<StringID> m_excludedModes;
};

} // namespace QAN
