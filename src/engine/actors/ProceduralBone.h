#pragma once

#include "core/math/transform.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;

// One named bone an actor computes itself (held by its
// ProceduralBoneComponent), to which other actors can bind.
class ProceduralBone
{
public:
    // The bone `id` of the actor's first ProceduralBoneComponent; null when
    // the actor has none or the component has no such bone.
    static ProceduralBone* getBone(const Actor* actor, StringID id);

    // At the owner's origin, unturned, until its component computes it.
    Transform3d m_transform{Vec3d(0.0f, 0.0f, 0.0f), 0.0f};
    StringID m_id;
};

} // namespace QAN
