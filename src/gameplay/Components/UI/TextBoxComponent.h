#pragma once

#include "core/Color.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/display/FontTextArea.h"

namespace QAN
{

class TextBoxComponent_Template;

// One block of text attached to its actor: a literal text or a localised
// line, styled from the template's list with per-instance colour and
// alignment overrides, following the actor's position, angle and scale,
// optionally shrunk to fit an area. Drawn in the world pass only.
class TextBoxComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextBoxComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    TextBoxComponent();
    ~TextBoxComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return true; }
    bool needsDraw2D() const override { return false; }
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onScaleChanged(const Vec2d& oldScale, const Vec2d& newScale) override;
    void onResourceLoaded() override;
    // Applies what a read of instance data brought.
    virtual void onPropertyChanged();

    // Style `styleIndex` of the template (0xFFFFFFFF: m_defaultStyle) and
    // then the overrides; an index beyond the list applies nothing.
    void setStyle(u32 styleIndex);
    void setLoc(const LocalisationId& id);
    void refreshText();
    void setIsVisible(bool visible) { m_textArea.setIsVisible(visible); }
    void updateText(f32 dt);
    void updateAABB();

    // Factor (never above 1) that makes the laid-out text fit `area`; a
    // negative area axis leaves that axis free.
    static f32 computeFitFactor(const FontTextArea& textArea, const Vec2d& area);

    FontTextArea m_textArea;
    Color m_color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    FONT_ALIGNMENT m_hAlignment = FONT_ALIGN_NONE;
    FONT_ALIGNMENT m_vAlignment = FONT_ALIGN_NONE;
    u32 m_defaultStyle = 0;
    Vec2d m_offset = Vec2d(0.0f, 0.0f);
    Vec2d m_area = Vec2d(-1.0f, -1.0f);
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
    String8 m_rawText = String8("Text");
    LocalisationId m_locId;
    Vec2d m_mainScale = Vec2d(1.0f, 1.0f);
    f32 m_mainAngle = 0.0f;
    Vec2d m_mainOffset = Vec2d(0.0f, 0.0f);
    bbool m_scaleToMatchWithArea = 0;
    f32 m_maxWidth = -1.0f;
    f32 m_autoScrollSpeed = 0.0f;
    f32 m_autoScrollWaitTime = 0.0f;
    TEXT_AUTOSCROLL_TYPE m_scrollType = TEXT_AUTOSCROLL_NONE;
    String8 m_scrollFontEffectName;

private:
    const TextBoxComponent_Template* getTextBoxTemplate() const;
    // Colour and alignments of the instance, where set.
    void applyOverrides();
    // Area, maximum width and scroll settings handed to the text area.
    void applyAreaAndScroll();
    Vec2d computeScale() const;
};

// The styles text box instances choose from by index (the multi text box's
// template holds its list the same way).
class TextBoxComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextBoxComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    TextBoxComponent_Template();
    ~TextBoxComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TextBoxComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    vector<FontTextArea::Style> m_styles;
};

} // namespace QAN
