#pragma once

#include "core/container/map.h"
#include "core/math/vec2d.h"
#include "gameplay/Components/UI/UIItem.h"

namespace QAN
{

struct TouchData;

// How a menu listens: pad, touch, a back button, the background effect.
enum MenuType : u32
{
    MenuType_None = 0x0,
    MenuType_JustDisplay = 0x1,
    MenuType_InputListener = 0x2,
    MenuType_WithAfx = 0x4,
    MenuType_WithBack = 0x8,
    MenuType_HideBack = 0x10,
    MenuType_BackIsExit = 0x20,
    MenuType_DoNotListenPad = 0x40,
    MenuType_DoNotListenTouch = 0x80,
    MenuType_CanNotBeMasked = 0x100,
    MenuType_JustDisplayCanNotBeMasked = 0x101,
    MenuType_InputListenerWithBack = 0x0A,
    MenuType_InputListenerWithExit = 0x2A,
    MenuType_InputListenerWithHiddenBack = 0x1A,
    MenuType_InputListenerWithBackAndAfx = 0x0E,
    MenuType_InputListenerWithExitAndAfx = 0x2E,
    MenuType_InputListenerWithHiddenBackAndAfx = 0x1E,
    MenuType_InputListenerWithoutBackAndAfx = 0x06,
};

// Menu input actions, known by their ids.
namespace MenuAction
{
constexpr u32 UpHeld = 0xF8ABBB8Fu;
constexpr u32 DownHeld = 0xDC213091u;
constexpr u32 RightHeld = 0xCC0662EEu;
constexpr u32 LeftHeld = 0x2C95584Du;
constexpr u32 Confirm = 0x40A15156u;
constexpr u32 Back = 0x93ACE78Cu;
} // namespace MenuAction

// Menu sounds, known by their ids.
namespace MenuSound
{
constexpr u32 Move = 0x5A364B37u;
constexpr u32 Confirm = 0x8E37230Cu;
constexpr u32 Back = 0x93ACE78Cu;
constexpr u32 CheckBox = 0xF647A579u;
} // namespace MenuSound

// A UI item that receives input. The menu manager hands the top menu its
// pad actions and touches; a root menu registers itself with the manager,
// and an input-listening one holds gameplay input off while it is active.
class UIMenu : public UIItem
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenu, UIItem)

public:
    UIMenu();
    ~UIMenu() override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    void Update(f32 dt) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void setIsMasked(int masked) override;

    virtual void onInput(int controllerId, f32 value, StringID action) = 0;
    virtual void onTouchInput(vector<TouchData>& touches) = 0;
    virtual UIItem* getValidateItem() const { return nullptr; }
    virtual UIItem* getBackItem() const { return nullptr; }
    virtual void resetValidateState() {}
    virtual int getValidateItemControllerID() const { return -1; }
    virtual int getBackItemControllerID() const { return -1; }
    // The cooked type, plus "do not listen to pads" off the main screen and
    // "do not listen to touch" off the remote's screen.
    virtual u32 getMenuType() const;
    virtual void onCanBack(int) {}
    virtual Vec2d getAnalogDir() const { return m_lastAnalogDir; }
    // Where a scrolling menu's window stands (0 and 0 for a menu that does
    // not scroll), for the run's digest.
    virtual void getScrollState(s32& firstIndex, f32& position) const
    {
        firstIndex = 0;
        position = 0.0f;
    }

    bool isMenuType(u32 type) const { return (getMenuType() & type) != 0; }
    bool getCanBack() const { return isMenuType(MenuType_WithBack); }
    // Unit direction of a held-direction action (screen y grows downwards).
    static Vec2d getInputDirection(StringID action);
    StringID switchInputGet(StringID action) const;

    Vec2d m_analogDir = Vec2d(0.0f, 0.0f);
    Vec2d m_lastAnalogDir = Vec2d(0.0f, 0.0f);
    u32 m_menuType = MenuType_InputListener;
    f32 m_openDuration = -1.0f;
    StringID m_name;
    u32 m_listenControllerId = 0xFFFFFFFFu;
    bbool m_loadResources = 0;
    map<StringID, StringID> m_switchedInput;

protected:
    // Input listeners that listen to pads hold gameplay input off.
    bool pausesPlayers() const;
    void playSound(u32 sound) const;

private:
    bool m_registered = false;
    bool m_pausing = false;
};

class UIMenu_Template : public UIItem_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(UIMenu_Template, UIItem_Template)

public:
    UIMenu_Template() = default;
    ~UIMenu_Template() override = default;
};

} // namespace QAN
