#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec3d.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class Actor;
class UITextBox;

// The credits roll: a fixed stack of text boxes, spawned once, through which
// the credit lines scroll one line a step. A line enters faded in at the
// last box, moves one box a step and leaves fading out at the first; a style
// key written in the line ("[verybig]", "[big]", "[title]") picks its size
// and is taken out of the text shown. When the last line has gone through,
// the module manager hears "CreditsFinished" once.
class QK_CreditsComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_CreditsComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    // The most boxes a roll may have on screen.
    static constexpr u32 MAX_BOXES = 64;
    static const char* const s_veryBigFontSizeKey;
    static const char* const s_bigFontSizeKey;
    static const char* const s_titleFontSizeKey;

    ~QK_CreditsComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // Cooked: box count, the four sizes, the step's duration, then the
    // spacing (in that order), then the lines.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    // Becoming active and inactive both restart the roll before its first
    // line, every box blank.
    void onBecomeActive() override;
    void onBecomeInactive() override;

    void spawnCreditsLines();
    Actor* SpawnNewLine(const Vec3d& position);
    Vec3d getLineInitPos(u32 index) const;
    void setText(u32 index, const String8& text);
    void switchLines();
    void updateAnimation(f32 t);
    // The box's text box, once its actor is built; null before or without.
    UITextBox* textBoxAt(u32 index) const;
    // The text a line shows and its size: the first style key found, in the
    // keys' order, is taken out and picks the size.
    void styleLine(const String8& line, String8& text, f32& size) const;
    bool isFinished() const { return s64(m_currCreditsLine) >= s64(m_creditsLines.size()); }

    u32 m_nbLines = 10;
    f32 m_nameFontSize = 40.0f;
    f32 m_titleFontSize = 50.0f;
    f32 m_bigTitleFontSize = 60.0f;
    f32 m_bigBigFontSize = 70.0f;
    f32 m_linesPosOffset = 100.0f;
    f32 m_currAnimDuration = 0.0f;
    f32 m_animDuration = 1.0f;
    // Signed: the roll starts m_nbLines before the first line.
    int m_currCreditsLine = 0;
    vector<String8> m_creditsLines;
    vector<ActorRef> m_creditsTextboxes;

private:
    void restart();
    void setAlpha(u32 index, f32 alpha);
};

class QK_CreditsComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_CreditsComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~QK_CreditsComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_CreditsComponent::GetClassCRCStatic(); }
};

} // namespace QAN
