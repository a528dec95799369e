#pragma once

#include "core/Color.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"

namespace QAN
{

// An item with an on/off value that every validation flips (with the check
// sound). The value shows as a "[X] " or "[_] " tag in front of the item's
// text, or, without a check box, as its animation's colour factor.
class UIItemCheck : public UIItemBasic
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemCheck, UIItemBasic)
    QAN_DECLARE_CREATION()

public:
    UIItemCheck();
    ~UIItemCheck() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    bool onValidate(int validate, int controllerId) override;
    bool onSelected(int selected) override;
    virtual bool onChecked(int checked);

    // `text` with the tag of the value in front: a tag already right stays,
    // the other tag is replaced, an untagged text gets the tag.
    static String8 withCheckTag(const String8& text, bool checked);

    int m_isChecked = 0;
    int m_hasCheckBox = 1;
};

class UIItemCheck_Template : public UIItemBasic_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIItemCheck_Template, UIItemBasic_Template)
    QAN_DECLARE_CREATION()

public:
    UIItemCheck_Template();
    ~UIItemCheck_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIItemCheck::GetClassCRCStatic(); }

    Color m_colorFactorSelectedChecked;
    Color m_colorFactorUnselectedChecked;
};

} // namespace QAN
