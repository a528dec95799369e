#pragma once

#include "core/Color.h"
#include "core/math/vec2d.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "engine/display/FontTextArea.h"
#include "gameplay/Components/UI/UIComponent.h"

#include <cstdarg>

namespace QAN
{

class UITextBox_Template;

// The UI component that shows one text on a UI actor: a style from its
// template's list with the instance's overrides laid over it, a literal text
// or the current language's line, an optional formatting of the literal text
// with arguments, following its actor's place, scale and angle, fading with
// the actor's EventShow and optionally shrinking its font to fit its area.
// Drawn in the 2D pass.
class UITextBox : public UIComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UITextBox, UIComponent)
    QAN_DECLARE_CREATION()

public:
    UITextBox();
    ~UITextBox() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return true; }
    bool keepAlive() const override { return false; }
    void Update(f32 dt) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;
    void setText(const String8& text) override { setText(text, 0); }
    void setArgs(u32 count, ...) override;
    // Applies what a read of instance data brought.
    virtual void onPropertyChanged();

    // ---- the shown text
    // `clearLoc` 1 drops the localisation id as well.
    void setText(const String8& text, int clearLoc);
    // Text a player typed or that came from outside: shown as it stands,
    // never read as markup (no spawned actors or sprites from its tags).
    void setPlainText(const String8& text);
    bool isPlainText() const { return m_rawIsPlain; }
    void setLoc(const LocalisationId& id);
    const String8& getText() const { return m_rawText; }
    const LocalisationId& getLoc() const { return m_locId; }
    // Shows the literal text formatted with `count` arguments; the literal
    // text itself is kept.
    void setArgs(u32 count, va_list& args);
    void refreshText();

    // ---- looks
    // Style `index` of the template (0xFFFFFFFF: m_defaultStyle), then the
    // instance overrides; an index past the list applies no style.
    void setStyle(u32 index);
    void setColor(const Color& color);
    const Color& getColor() const { return m_textArea.m_color; }
    void setAlpha(f32 alpha);
    f32 getAlpha() const { return m_mainAlpha; }
    void setSize(f32 size);
    void setIsVisible(int visible) { m_textArea.setIsVisible(visible != 0); }
    void setFont(const Color& color, f32 size, FONT_ALIGNMENT hAlignment, FONT_ALIGNMENT vAlignment);
    void setBox(const Vec2d& area, TEXT_AREA_ANCHOR anchor);
    void updateAABB();

    // Formats `format` with `count` arguments into at most 1023 characters.
    // Only %d, %u, %02d, %.2f, %s and %% are conversions, each reading one
    // argument while any is left; anything else, and a conversion past the
    // arguments given, is printed as it stands (so no %n ever writes).
    static void formatString(String8& out, const char* format, u32 count, va_list args);

    const UITextBox_Template* getTextBoxTemplate() const;

    FontTextArea m_textArea;
    u32 m_defaultStyle = 0;
    u32 m_currentStyleIndex = 0;
    f32 m_fontSize = -1.0f;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
    Vec2d m_offset = Vec2d(0.0f, 0.0f);
    Vec2d m_area = Vec2d(-1.0f, -1.0f);
    String8 m_rawText;
    bool m_rawIsPlain = false;
    s32 m_linesMaxCount = 1;
    LocalisationId m_locId;
    Color m_color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    Color m_shadowColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
    Vec2d m_shadowOffset = Vec2d(0.0f, 0.0f);
    FONT_ALIGNMENT m_hAlignment = FONT_ALIGN_NONE;
    FONT_ALIGNMENT m_vAlignment = FONT_ALIGN_NONE;
    TEXT_AREA_ANCHOR m_anchor = AREA_ANCHOR_NONE;
    f32 m_mainScale = 1.0f;
    f32 m_mainAlpha = 1.0f;
    f32 m_showAlpha = 1.0f;
    f32 m_maxWidth = -1.0f;
    f32 m_autoScrollSpeed = 0.0f;
    f32 m_autoScrollWaitTime = 0.0f;
    String8 m_scrollFontEffectName;
    TEXT_AUTOSCROLL_TYPE m_scrollType = TEXT_AUTOSCROLL_NONE;
    bbool m_scrollOnce = 0;
    bbool m_adapteSize = 0;
    f32 m_fontSizeMin = -1.0f;
    f32 m_initialSize = -1.0f;
    bbool m_addDots = 0;
    bbool m_useLinesMaxCount = 0;
    f32 m_lineSpacing = 0.0f;

private:
    // Width, scroll settings handed to the text area.
    void applyScrollSettings();
    void updateText(f32 dt);
    // Auto-fit: the font size that makes the text fit the area's width.
    void adaptSize();
};

} // namespace QAN
