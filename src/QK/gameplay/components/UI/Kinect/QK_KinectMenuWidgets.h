#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

class UITextBox;

// Ties a lobby actor to a picture-in-picture view of the camera and keeps the
// size of the camera feed, which the lobby page lays its slots out by. With
// no camera the picture id stays 0 and the feed 0 by 0.
class QK_KL_SilhouetteComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_SilhouetteComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 PIP_KIND = 7;
    static constexpr f32 PIP_SCALE = 2.0f;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onSceneActive() override;
    void onSceneInactive() override;

    u64 m_pipId = 0;
    f32 m_textureFeedWidth = 0.0f;
    f32 m_textureFeedHeight = 0.0f;
};

class QK_KL_SilhouetteComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_SilhouetteComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_KL_SilhouetteComponent::GetClassCRCStatic(); }
};

// A camera-menu button: lit while any player's cursor is inside its box
// (every check counts, no list of players is kept), and always labelled
// "WALK" in its "samplebutton_text" child.
class QK_UIWidgetGroupHUD_KinectButton : public QK_UIWidgetGroupMenu
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_KinectButton, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr const char* TEXT_CHILD = "samplebutton_text";
    static constexpr const char* LABEL = "WALK";

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void checkCursorPosition(unsigned int player, Vec3d pos) override;
    void changeState(EWidgetStateID id) override;

    UITextBox* m_textBox = nullptr;
};

class QK_UIWidgetGroupHUD_KinectButton_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupHUD_KinectButton_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupHUD_KinectButton::GetClassCRCStatic(); }
};

} // namespace QAN
