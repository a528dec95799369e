#pragma once

#include "core/math/vec2d.h"
#include "core/strings/StringID.h"
#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"

namespace QAN
{

// The background art a text fit works with, cooked in this order: where
// the actor's origin lies in the art (from its minimum corner), the art's
// natural size, the margins added around the texts (world units), and the
// animation inputs that receive the growth.
class TextAnimScaleComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextAnimScaleComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    TextAnimScaleComponent_Template();
    ~TextAnimScaleComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextAnimScaleComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int) override { return true; }
    void onTemplateDelete(int) override {}

    Vec2d m_baseAnchor = Vec2d(0.0f, 0.0f);
    Vec2d m_baseSize = Vec2d(0.0f, 0.0f);
    f32 m_margingHorizontal = 0.0f;
    f32 m_margingVertical = 0.0f;
    StringID m_inputX;
    StringID m_inputY;
};

} // namespace QAN
