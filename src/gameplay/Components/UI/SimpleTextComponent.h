#pragma once

#include "core/Color.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class UITextBox;

// Gives a text, a font size, a colour and a box to its actor's UI text box
// once after each activation, so that a simple text is authored with a
// handful of instance fields. Owns no text of its own; idle on an actor
// without a UI text box.
class SimpleTextComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(SimpleTextComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    SimpleTextComponent();
    ~SimpleTextComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void onBecomeActive() override;

    void updateText();

    bbool m_needUpdate = 1;
    String8 m_text;
    LocalisationId m_lineId;
    bbool m_drawUsingEngine = 1;
    f32 m_drawBoxWidth = 200.0f;
    f32 m_drawBoxHeight = 100.0f;
    UITextBox* m_textBox = nullptr;
    f32 m_textSize = 25.0f;
    Color m_textColor = Color(1.0f, 0.0f, 0.0f, 0.0f);
    Color m_backgroundColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    bbool m_center = 1;
    bbool m_display = 1;
};

} // namespace QAN
