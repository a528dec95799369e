#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

#include <limits>

namespace QAN
{

// A timed popup over the dance floor: hidden until shown, it closes itself
// when its time runs out or when player 0 validates it (when skippable,
// after its minimum time). The modules are told once when it opens and once
// when it closes. Its per-player recap panels ("Player_1" to "Player_4")
// are filled from the players dancing and reset whenever it hides.
class QK_UIWidgetGroupMenu_GVX_Popup : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Popup, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    // The duration callers pass to mean "the cooked default".
    static constexpr f32 DEFAULT_DURATION = std::numeric_limits<f32>::max();
    static constexpr u32 RECAP_PANELS = 4;

    QK_UIWidgetGroupMenu_GVX_Popup();
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeInactive() override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;

    virtual void DisplayPopup(f32 duration);
    virtual bool IsDisplayed() const;
    virtual void HidePopup();
    virtual bool IsReadyToDisplay() const { return true; }

    f32 getTimerDuration() const { return m_duration; }
    f32 getCurrentTimerValue() const { return m_timer; }
    void initPlayerRecapElement(const String8& flag, unsigned int playerIndex);
    void initAllPlayerRecapElements();
    void disablePlayerRecapElement(const String8& flag);
    void disableAllPlayerRecapElements();

    f32 m_timer = -1.0f;
    f32 m_defaultDuration = 5.0f;
    f32 m_duration = 0.0f;
    s32 m_skippable = 0;
    f32 m_minDuration = 1.0f;

protected:
    // The popup's countdown then the menu widget's update.
    void updateCountdown(f32 dt);
};

class QK_UIWidgetGroupMenu_GVX_Popup_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_GVX_Popup_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_GVX_Popup::GetClassCRCStatic(); }
};

} // namespace QAN
