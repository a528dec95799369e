#pragma once

#include "QK/gameplay/Managers/UI/ECoverType.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

class QK_MenuAsset;
class QK_UIPage_CVF_Base;

// A carousel cover: a change-page widget whose pointer or pad focus turns
// into the carousel's highlight after a short dwell, and whose press is
// filtered so that a pointer resting on another button or on an arrow does
// not choose it. Pictures come in through `assetNotify` on derived covers.
class QK_UIWidgetGroupMenu_Cover : public QK_UIWidgetGroupMenu_ChangePage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Cover, QK_UIWidgetGroupMenu_ChangePage)
    QAN_DECLARE_CREATION()

public:
    // Seconds a cover stays focused before it takes the highlight.
    static constexpr f32 s_highlightDwell = 0.3f;
    // The cover's own trigger: the focus was held long enough.
    static constexpr EUIWigdetExtTrigger s_focusHeld = EUIWigdetExtTrigger(7);

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;
    void changeState(EWidgetStateID id) override;
    void manageCursorOut(unsigned int player) override;
    void gainFocus(unsigned int player) override;
    void loseFocus(unsigned int player) override;
    void returnToEnabled(unsigned int player) override;
    void createStates() override;
    virtual void assetNotify(const QK_MenuAsset* /*asset*/) {}

    ECoverType getCoverType() const { return m_coverType; }
    // The carousel page this cover sits on, or null.
    QK_UIPage_CVF_Base* getCarouselPage();
    // Whether the press filters let a press or release of `player` through.
    bool acceptsPress(unsigned int player);

    ECoverType m_coverType = CVF_COVERTYPE_NONE;
    f32 m_focusTime = 0.0f;
    s32 m_focusByPad = 0;
    s32 m_isAvailable = 1;
};

// The plain song cover: the cover's behaviour under its own class.
class QK_UIWidgetGroupMenu_CoverSong : public QK_UIWidgetGroupMenu_Cover
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSong, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
};

// Cover states: Enabled -> Focused on a pointer or focus; Focused ->
// Highlighted once held; Highlighted answers pointers with FOCUS/UNFOCUS
// labels and keeps its state, a press selects, a reset leaves.
class QK_UIWidgetState_Cover_Enabled : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Cover_Enabled(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Enabled) {}
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Cover_Focused : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Cover_Focused(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Focused) {}
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetState_Cover_Highlighted : public QK_UIWidgetState
{
public:
    explicit QK_UIWidgetState_Cover_Highlighted(QK_UIWidgetGroupMenu* owner) : QK_UIWidgetState(owner, ST_Highlighted)
    {
    }
    void receive(EUIWigdetExtTrigger trigger, unsigned int player) override;
};

class QK_UIWidgetGroupMenu_Cover_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Cover_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Cover::GetClassCRCStatic(); }
};

class QK_UIWidgetGroupMenu_CoverSong_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverSong_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverSong::GetClassCRCStatic(); }
};

} // namespace QAN
