#pragma once

#include "core/Types.h"
#include "core/memory/Memory.h"
#include "core/object/IRTTIObject.h"
#include "core/strings/StringID.h"

namespace QAN
{

class AABB;
class Actor;
class ActorComponent;
class TweenCoordinates;
class TweenInstruction_Template;

// The run-time form of a tween step, made by its template's
// createTweenInstruction. It only forwards to the template: interpreters play
// the templates directly, so nothing in the game makes these yet.
class TweenInstruction : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenInstruction, IRTTIObject)

public:
    TweenInstruction() = default;
    ~TweenInstruction() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // m_name, the only cooked field.
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);

    // A new run-time object of class T (under mId_System) pointing at its
    // template and named after the step; null when memory ran out.
    template <typename T>
    static TweenInstruction* createFor(const TweenInstruction_Template& t)
    {
        T* instruction = new (MemoryId::mId_System) T();
        return instruction ? instruction->attach(t) : nullptr;
    }
    // Points this object at its template and takes the step's name.
    TweenInstruction* attach(const TweenInstruction_Template& t);

    f32 getDuration() const;
    void execute(f32 t, TweenCoordinates& c) const;
    void executeEnd(TweenCoordinates& c) const;
    void growAABB(const TweenCoordinates& c, AABB& box) const;

    // The tween component that would own the step; none exists, it stays null.
    ActorComponent* m_tweenComponent = nullptr;
    Actor* m_actor = nullptr;
    const TweenInstruction_Template* m_template = nullptr;
    StringID m_name;
};

} // namespace QAN
