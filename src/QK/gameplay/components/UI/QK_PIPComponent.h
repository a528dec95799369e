#pragma once

#include "core/Color.h"
#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/DeviceId.h"
#include "engine/actors/components/MaterialGraphicComponent.h"

namespace QAN
{

class SoundComponent;
class TapeCase_Component;
class UITextBox;

enum PIPState : s32
{
    PS_NO_PLAYER = 0,
    PS_OK = 1,
    PS_OUTSIDE_LEFT = 2,
    PS_OUTSIDE_RIGHT = 3,
    PS_TOO_CLOSE = 4,
    PS_TOO_FAR = 5,
    PS_CONTROLLER = 6,
    // Also "no state".
    PS_NUM_STATES = 7,
};

// Which players' colours tint the picture; none selects the menu behaviour.
enum PipColorScheme : s32
{
    PIP_COLOR_SCHEME_MENU = 0,
    PIP_COLOR_SCHEME_PLAYER_0 = 0x1,
    PIP_COLOR_SCHEME_PLAYER_1 = 0x2,
    PIP_COLOR_SCHEME_PLAYER_2 = 0x4,
    PIP_COLOR_SCHEME_PLAYER_3 = 0x8,
    PIP_COLOR_SCHEME_PLAYER_4 = 0x10,
    PIP_COLOR_SCHEME_PLAYER_5 = 0x20,
    PIP_COLOR_SCHEME_ALL_PLAYERS = 0x3F,
};

// The camera picture of the players: in a menu it coaches the player in front
// of the camera with animated warnings, in a player's HUD it shows the picture
// tinted with the player colours. The camera managers of this console make
// no picture, so the panel shows no texture and its menu state stays at none;
// its colour table is still kept.
class QK_PIPComponent : public MaterialGraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PIPComponent, MaterialGraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 COLOR_TABLE_SIZE = 4;
    static constexpr const char* TEXT_BOX_NAME = "Ui_Help_Txt_Warning";
    static constexpr const char* SHOW_PLAYER_SOUND_NAME = "hud_kin_handup";

    ~QK_PIPComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;

    void changeColorScheme(PipColorScheme scheme) { m_colorScheme = scheme; }
    // Entry i is player i's colour when the scheme has bit i, else
    // transparent; in the menu the menu-controlling player shows in blue.
    void paintColorTable();

    PIPState m_currentState = PS_NO_PLAYER;
    PIPState m_previousState = PS_NUM_STATES;
    u64 m_pipId = 0;
    PipColorScheme m_colorScheme = PIP_COLOR_SCHEME_MENU;
    Color m_colorTable[COLOR_TABLE_SIZE];
    String8 m_waitForAnimPlaying;
    TapeCase_Component* m_tapeCase = nullptr;
    UITextBox* m_tooText = nullptr;
    SoundComponent* m_soundComponent = nullptr;
    DeviceId m_soundPreviousMenuControllingPlayerDeviceId = DeviceId::DEVICE_NONE;

private:
    void updateMenu();
    void fillPicture();
    void clearPicture();
    // Plays `label` unless it already plays; only with a tape case.
    void keepPlaying(const char* label);
};

class QK_PIPComponent_Template : public MaterialGraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_PIPComponent_Template, MaterialGraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_PIPComponent::GetClassCRCStatic(); }
};

} // namespace QAN
