#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/object/ObjectPath.h"
#include "core/strings/String8.h"
#include "core/math/vec3d.h"
#include "engine/tapes/Clip.h"

namespace QAN
{

// Spawns an actor under a parent; names no target actors. Cooked, the parent
// path comes last; in a blob, before the position.
class SpawnActorClip : public Clip
{
    QAN_DECLARE_CLIP(SpawnActorClip, Clip, 184)

public:
    QAN_DECLARE_CLIP_PLAYING()
    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    Path m_actorFilePath;
    ObjectPath m_parentPath;
    String8 m_friendlyName;
    Vec3d m_spawnPosition{0.0f, 0.0f, 0.0f};
};

} // namespace QAN
