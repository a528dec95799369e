#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class Animation3D;
class String8;

// The cooked description of one named 3D clip: its file, the name it is
// played by and how its playback cursor runs. Shared by every actor of the
// template; start and stop are filled by resolve once the clip is loaded.
class Animation3DInfo_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    // The loaded clip's times (stop = last frame over frequency) and its
    // resource; false, nothing changed, while the clip is not loaded.
    bool resolve(String8& error);
    // The clip of the resolved resource, null without one.
    Animation3D* getAnimation3D() const;
    // The clip's frequency, 0 without a clip.
    f32 getFrequency() const;

    Path m_path;
    StringID m_friendlyName;
    f32 m_playRate = 1.0f;
    f32 m_syncRatio = 1.0f;
    u32 m_loop = 0;
    u32 m_reversed = 0;
    u32 m_procedural = 0;
    u32 m_sync = 0;
    u32 m_allowSyncOffset = 1;
    ResourceID m_resourceID;
    f32 m_start = 0.0f;
    f32 m_stop = 0.0f;
};

// One playable clip of an actor's set.
class Animation3DInfo
{
public:
    const Animation3DInfo_Template* m_template = nullptr;
    f32 m_syncOffset = 0.0f;
};

} // namespace QAN
