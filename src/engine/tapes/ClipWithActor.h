#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/object/ObjectPath.h"
#include "engine/tapes/Clip.h"

namespace QAN
{

// A clip that acts on actors, named by their object paths.
class ClipWithActor : public Clip
{
    QAN_DECLARE_CLIP(ClipWithActor, Clip, 44)

public:
    ClipWithActor() = default;
    ~ClipWithActor() override;

    void serializeToBlob(Blob* blob) const override;
    bool fillFromBlob(Blob* blob) override;

    vector<ObjectPath> m_actorObjectPaths;
};

} // namespace QAN
