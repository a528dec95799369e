#pragma once

#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// How an avatar is unlocked; stored in cooked data.
enum AvatarUnlockType : s32
{
    AvatarUnlockType_None = 0,
    AvatarUnlockType_Mojo = 1,
    AvatarUnlockType_Date = 2,
    AvatarUnlockType_Mission = 3,
    AvatarUnlockType_GVX = 4,
    AvatarUnlockType_PlayerJourney = 5,
    AvatarUnlockType_Vorta = 6,
    AvatarUnlockType_Max = 7,
};

// An avatar's standing in the catalogue; stored in cooked data and saves.
enum AvatarStatus : s32
{
    StatusNone = 0,
    StatusLocked = 1,
    StatusHidden = 2,
    StatusUnlocked = 3,
    StatusMax = 4,
};

// Everything the game knows of one avatar: edition and number (together its
// 64-bit unique id), its song, the actor that shows it, its first status,
// how it unlocks, its prices and whether progression counts it.
class QK_AvatarDescTemplate : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_AvatarDescTemplate, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The cooked order puts the two enumerations before the two prices.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;

    // Edition in the high word, avatar number in the low word.
    u64 getAvatarUniqueID() const;
    AvatarStatus getAvatarStatus() const { return m_status; }
    AvatarUnlockType getAvatarUnlockType() const { return m_unlockType; }

    int m_QKVersion = -1;
    String8 m_relativeSongName;
    Path m_actorPath;
    int m_avatarID = -1;
    u32 m_mojoPrice = 0xFFFFFFFFu;
    u32 m_gvxLevel = 0xFFFFFFFFu;
    AvatarStatus m_status = StatusNone;
    AvatarUnlockType m_unlockType = AvatarUnlockType_None;
    int m_countInProgression = 1;
};

} // namespace QAN
