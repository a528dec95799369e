#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"

namespace QAN
{

// Tells the avatar manager which part of the game the avatars are shown in.
class QK_GSS_AvatarManagerMode : public QK_GSState
{
public:
    explicit QK_GSS_AvatarManagerMode(EAvatar_GameMode mode) : m_avatarMode(mode) {}
    String8 getName() const override { return String8("QK_GSS_AvatarManagerMode"); }
    EGSState_ReturnValue process(f32 dt) override;

    EAvatar_GameMode m_avatarMode;
};

} // namespace QAN
