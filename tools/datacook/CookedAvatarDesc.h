#pragma once

#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QANTools
{

// The game's avatar descriptor as the cooker writes it. The game's own class
// lives in the application library, which the cooker does not link; this one
// carries the same class name and writes the same fields in the same order,
// so the game reads it as its own (a round-trip test holds the two together).
class CookedAvatarDesc : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAvatarDesc, QAN::ActorComponent_Template, QAN::classCRC("QK_AvatarDescTemplate"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override;
    // The cooker never builds actors.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_AvatarDescComponent"); }

    s32 m_QKVersion = -1;
    QAN::String8 m_relativeSongName;
    QAN::Path m_actorPath;
    s32 m_avatarID = -1;
    u32 m_mojoPrice = 0xFFFFFFFFu;
    u32 m_gvxLevel = 0xFFFFFFFFu;
    s32 m_status = 0;
    s32 m_unlockType = 0;
    s32 m_countInProgression = 1;
};

} // namespace QANTools
