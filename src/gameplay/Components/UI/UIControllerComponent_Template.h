#pragma once

#include "core/Color.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/StringID.h"
#include "engine/display/FontTextArea.h"
#include "gameplay/Components/UI/UIControllerComponent.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"

namespace QAN
{

// The controller picture's labels: for each button action the bone it sits
// on, its text, colour and layout, and the text actor every label is made of.
class UIControllerComponent_Template : public UIItemBasic_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIControllerComponent_Template, UIItemBasic_Template)
    QAN_DECLARE_CREATION()

public:
    struct ControllerTextObject
    {
        void Serialize(CSerializerObject* serializer, u32 flags);
        // Cooked bone, text, colour, alignments, then anchor; a value
        // outside its enumeration fails the load.
        void SerializeImpl(CSerializerObject* serializer, u32 flags);

        StringID m_boneName;
        LocalisationId m_locId;
        Color m_color = Color::white();
        TEXT_AREA_ANCHOR m_anchor = AREA_ANCHOR_NONE;
        FONT_ALIGNMENT m_hAlign = FONT_ALIGN_NONE;
        FONT_ALIGNMENT m_vAlign = FONT_ALIGN_NONE;
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return UIControllerComponent::GetClassCRCStatic(); }

    vector<ControllerTextObject> m_ButtonActions;
    Path m_textboxPath;
};

} // namespace QAN
