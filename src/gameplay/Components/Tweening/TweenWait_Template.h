#pragma once

#include "gameplay/Components/Tweening/TweenInstruction_Template.h"

namespace QAN
{

// A pause: the coordinates stay as they are for the step's duration.
class TweenWait_Template : public TweenInstruction_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TweenWait_Template, TweenInstruction_Template)
    QAN_DECLARE_CREATION()

public:
    TweenWait_Template() { m_duration = 1.0f; }

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    TweenInstruction* createTweenInstruction() const override;
    u32 getInstructionClassCRC() const override;
};

} // namespace QAN
