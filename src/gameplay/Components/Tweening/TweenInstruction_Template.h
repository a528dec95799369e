#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"

namespace QAN
{

class AABB;
class TweenCoordinates;
class TweenInstruction;

// One cooked step of a tween: moves, turns or waits. Immutable once loaded:
// every operation works on coordinates the caller passes in, so one template
// serves every interpreter that plays its set.
class TweenInstruction_Template : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenInstruction_Template, IRTTIObject)

public:
    TweenInstruction_Template() = default;
    ~TweenInstruction_Template() override = default;

    // The base has no record of its own; each kind frames its fields.
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // m_duration, then m_name.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // The run-time object of this kind, pointing back at this template
    // (allocated under mId_System).
    virtual TweenInstruction* createTweenInstruction() const = 0;
    virtual u32 getInstructionClassCRC() const = 0;
    // Called once by the owning set after reading, before any other use.
    virtual void onTemplateLoaded() {}
    // Applies the step at linear progress t in [0, 1] to c, which holds what
    // the previous steps reached.
    virtual void execute(f32 t, TweenCoordinates& c) const;
    // Applies the whole step to c.
    virtual void executeEnd(TweenCoordinates& c) const;
    // Grows a 2D box by the step's end point.
    virtual void growAABB(const TweenCoordinates& c, AABB& box) const;
    // Whether the loaded step can be played: a positive duration (the
    // interpreter divides the time by it).
    virtual bool isPlayable() const { return m_duration > 0.0f; }

    f32 getDuration() const { return m_duration; }

    StringID m_name;
    f32 m_duration = 0.0f;
};

} // namespace QAN
