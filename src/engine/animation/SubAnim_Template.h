#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/StringID.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/Metronome.h"

namespace QAN
{

class AnimTrack;
class ResourceContainer;
class String8;

// One named animation a character can play: which track, which stretch of it
// (between two named markers), and how its cursor is timed. Shared by every
// actor of the template; the first one to resolve the markers fills the
// track, start and stop for all.
class SubAnim_Template
{
public:
    QAN_DECLARE_SERIALIZE()

    // At or below it a start or stop counts as not yet resolved.
    static constexpr f32 ResolvedEpsilon = 1e-5f;
    static constexpr f32 FrameSeconds = 1.f / 60.f;

    // The loaded track with start and stop filled from its markers; null,
    // nothing changed, while the track is not loaded. The arguments are kept
    // for the callers' form and not used.
    AnimTrack* resolveMarkers(String8& error, const ResourceContainer* container);
    // Null before a successful resolution.
    AnimTrack* getTrack() const;

    Path m_animPath;
    StringID m_friendlyName;
    StringID m_markerStart;
    StringID m_markerStop;
    f32 m_playRate = 1.f;
    f32 m_syncRatio = 1.f;
    f32 m_shadowMul = 1.f;
    u32 m_syncEighthNote = 0;
    u32 m_loop = 0;
    u32 m_useRootRotation = 1;
    u32 m_reversed = 0;
    u32 m_defaultFlip = 0;
    u32 m_procedural = 0;
    u32 m_sync = 0;
    u32 m_allowSyncOffset = 1;
    MetronomeType m_metronomeType = METRONOME_TYPE_DEFAULT;
    ResourceID m_trackResID;
    f32 m_start = 0.f;
    f32 m_stop = 0.f;
};

} // namespace QAN
