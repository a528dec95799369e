#pragma once

#include "core/container/vector.h"
#include "engine/display/FontTextArea.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

// The cooked data of UI text boxes: the UI component's, then the styles the
// instances choose from by index. Styles load their fonts into the actor
// template's resources.
class UITextBox_Template : public UIComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UITextBox_Template, UIComponent_Template)
    QAN_DECLARE_CREATION()

public:
    UITextBox_Template();
    ~UITextBox_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UITextBox::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    vector<FontTextArea::Style> m_styles;
};

} // namespace QAN
