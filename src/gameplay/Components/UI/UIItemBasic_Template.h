#pragma once

#include "core/Color.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "gameplay/Components/UI/UIItemBasic.h"

namespace QAN
{

// The cooked looks of a visible item: the selection pulse, the animations
// and colour factors of its two selection states.
class UIItemBasic_Template : public UIItem_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemBasic_Template, UIItem_Template)
    QAN_DECLARE_CREATION()

public:
    UIItemBasic_Template();
    ~UIItemBasic_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIItemBasic::GetClassCRCStatic(); }

    f32 m_selectBlinkScale = 1.2f;
    // Seconds per quarter sine; 0 holds the pulse at its top.
    f32 m_selectBlinkPeriod = 0.6f;
    StringID m_animUnselected;
    StringID m_animSelected;
    Color m_colorFactorSelected = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Color m_colorFactorUnselected = Color(1.0f, 1.0f, 1.0f, 1.0f);
    bbool m_ignoreBlink = 0;
    Vec3d m_shadowOffset = Vec3d(0.0f, 0.0f, 0.0f);
};

} // namespace QAN
