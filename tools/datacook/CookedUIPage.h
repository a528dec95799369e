#pragma once

#include "core/serializer/SerializerMacros.h"
#include "engine/actors/ActorComponent.h"

namespace QANTools
{

// The game's pause, transition, results, popup and keyboard page templates as the cooker writes them:
// the same class names, and like the game's no fields of their own (the
// game's classes live in the application library, which the cooker does not
// link; a round-trip test holds them together).
class CookedPausePage : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPausePage, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIPage_Pause_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    // The cooker never builds actors.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIPage_Pause"); }
};

class CookedTransitionPage : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedTransitionPage, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIPage_Transition_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIPage_Transition"); }
};

class CookedRecapPage : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRecapPage, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIPage_Recap_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIPage_Recap"); }
};

class CookedPopupPage : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPopupPage, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIPage_Popup_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIPage_Popup"); }
};

class CookedKeyboardPage : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedKeyboardPage, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIPage_Keyboard_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIPage_Keyboard"); }
};

} // namespace QANTools
