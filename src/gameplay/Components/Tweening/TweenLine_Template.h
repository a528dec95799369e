#pragma once

#include "gameplay/Components/Tweening/TweenTranslation_Template.h"

namespace QAN
{

// A straight move by m_movement; a movement without length is a turn on the
// spot by m_angle, eased over the turned angle.
class TweenLine_Template : public TweenTranslation_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenLine_Template, TweenTranslation_Template)
    QAN_DECLARE_CREATION()

public:
    TweenLine_Template() = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The translation's fields, then m_movement.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    TweenInstruction* createTweenInstruction() const override;
    u32 getInstructionClassCRC() const override;
    void onTemplateLoaded() override;
    Vec3d getPosInternal(f32 t) const override { return m_movement * t; }
    f32 getAngleInternal(f32 /*t*/) const override { return m_actorRotation; }
};

} // namespace QAN
