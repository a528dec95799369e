#pragma once

#include "core/Color.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/display/FontTextArea.h"
#include "engine/localisation/SmartLocId.h"
#include "gameplay/Components/UI/TextBoxComponent.h"

namespace QAN
{

class MultiTextBoxComponent_Template;

// Several independent texts on one actor, each with its own text, offset,
// area, scale, style and overrides, all following the actor with one shared
// scale factor and one shared alpha. Draws in the pass of the actor's kind:
// 2D actors in the 2D pass, others in the world pass.
class MultiTextBoxComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MultiTextBoxComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    struct TextBox
    {
        QAN_DECLARE_SERIALIZE()
        static const char* getObjName() { return "MultiTextBoxComponent.TextBox"; }

        FontTextArea m_textArea;
        SmartLocId m_text = SmartLocId(String8("Text"));
        u32 m_defaultStyle = 0;
        Vec2d m_area = Vec2d(-1.0f, -1.0f);
        Vec3d m_offset = Vec3d(0.0f, 0.0f, 0.0f);
        Vec2d m_scale = Vec2d(1.0f, 1.0f);
        Color m_color = Color(0.0f, 0.0f, 0.0f, 0.0f);
        FONT_ALIGNMENT m_hAlignment = FONT_ALIGN_NONE;
        FONT_ALIGNMENT m_vAlignment = FONT_ALIGN_NONE;
        TEXT_AREA_ANCHOR m_anchor = AREA_ANCHOR_NONE;
        bbool m_scaleToMatchWithArea = 0;
        f32 m_maxWidth = -1.0f;
        f32 m_autoScrollSpeed = 0.0f;
        f32 m_autoScrollWaitTime = 0.0f;
        TEXT_AUTOSCROLL_TYPE m_scrollType = TEXT_AUTOSCROLL_NONE;
        String8 m_scrollFontEffectName;
    };

    MultiTextBoxComponent();
    ~MultiTextBoxComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return !isActor2D(); }
    bool needsDraw2D() const override { return isActor2D(); }
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override { batchPrimitives(views); }
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onScaleChanged(const Vec2d& oldScale, const Vec2d& newScale) override;
    void onResourceLoaded() override;
    virtual void onPropertyChanged();

    // Styles entry `entry` (kept below the entry count by the caller) with
    // style `styleIndex` of the template (0xFFFFFFFF: the entry's default).
    void setStyle(u32 entry, u32 styleIndex);
    void updateText(f32 dt);
    void updateAABB();

    f32 m_mainScale = 1.0f;
    f32 m_mainAlpha = 1.0f;
    vector<TextBox> m_textBoxList;

private:
    bool isActor2D() const;
    // Text, scene, area, width and scroll settings of one entry, then its
    // style.
    void setUpEntry(u32 entry);
};

// The multi text box's own template: the text box template's style list,
// laid out and loaded as there, making multi text boxes.
class MultiTextBoxComponent_Template : public TextBoxComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MultiTextBoxComponent_Template, TextBoxComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~MultiTextBoxComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MultiTextBoxComponent::GetClassCRCStatic(); }
};

} // namespace QAN
