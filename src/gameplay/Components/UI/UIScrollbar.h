#pragma once

#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"

namespace QAN
{

// Scrolls a text box of its parent menu while the player holds up or down:
// the menu's analog direction, at `m_speed` pixels a second at full
// deflection.
class UIScrollbar : public UIComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIScrollbar, UIComponent)
    QAN_DECLARE_CREATION()

public:
    UIScrollbar() = default;
    ~UIScrollbar() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;

    f32 m_speed = 100.0f;
    // Sum of the vertical deflections applied so far.
    f32 m_scrollValue = 0.0f;
    StringID m_textBoxName;
};

// The scrollbar's cooked data sits in its instance; an actor keeps only the
// components of the classes its template lists, so it needs an entry of its
// own class, which adds no field.
class UIScrollbar_Template : public UIComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIScrollbar_Template, UIComponent_Template)
    QAN_DECLARE_CREATION()

public:
    UIScrollbar_Template() = default;
    ~UIScrollbar_Template() override = default;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIScrollbar::GetClassCRCStatic(); }
};

} // namespace QAN
