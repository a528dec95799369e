#pragma once

#include "core/Types.h"
#include "core/container/KeyArray.h"
#include "core/container/vector.h"
#include "engine/animation/AnimPolyline.h"
#include "engine/animation/AnimationSerialize.h"

namespace QAN
{

class AnimSkeleton;

// The polylines of a skeleton, stored inside the skeleton file (no version
// word, no link ids): u32 count and per polyline its points (f32 x, f32 y,
// u32 bone unique id), its point-name key array, name, loop flag and type;
// then the polyline-name key array.
class AnimPolylineBank : public AnimationSerialize
{
public:
    bool serialize(ArchiveMemory& archive, int platformFlag) override;
    void clear() override {}

    // Every polyline's resolvePtr, also after a failure; true when all held.
    bool resolvePtr(AnimSkeleton* _skeleton);

    vector<AnimPolyline> m_PolylineList;
    KeyArray<int> m_NameToPolyline;
};

} // namespace QAN
