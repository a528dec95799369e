/*
 * Sets the avatar manager's mode, then finishes; without a manager it finishes too.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_AvatarManagerMode.h"


namespace QAN
{

EGSState_ReturnValue QK_GSS_AvatarManagerMode::process(f32 /*dt*/)
{
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        avatars->setMode(m_avatarMode);
    return EGSState_ReturnSuccess;
}

} // namespace QAN
