#pragma once

#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/UI/UIComponent.h"

namespace QAN
{

// The cooked data of a UI component: whether its actor is 2D and how long
// its fade-in and fade-out last (0: the spring and shrink looks instead).
class UIComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    UIComponent_Template();
    ~UIComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int) override { return true; }
    void onTemplateDelete(int) override {}

    // Seconds the hide transition lasts.
    static f32 g_transitionTimeBase;

    bbool m_is2D = 1;
    f32 m_showingFadeDuration = 0.0f;
    f32 m_hidingFadeDuration = 0.0f;
};

} // namespace QAN
