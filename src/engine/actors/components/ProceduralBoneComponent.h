#pragma once

#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ProceduralBone.h"

namespace QAN
{

// Holds the named bones an actor computes itself, to which other actors can
// bind.
class ProceduralBoneComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(ProceduralBoneComponent, ActorComponent)

public:
    // The bone of that name, or null.
    ProceduralBone* getBone(const StringID& id);

    vector<ProceduralBone> m_bones;
};

} // namespace QAN
