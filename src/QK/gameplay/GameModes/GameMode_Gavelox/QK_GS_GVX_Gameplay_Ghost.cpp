#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Gameplay_Ghost.h"

#include "QK/gameplay/GameModes/GSStates/QK_GSS_GotoNextScreenStatus.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Gameplay_Ghost, mId_Serialization)

void QK_GS_GVX_Gameplay_Ghost::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    addStateToChain("Init", new (MemoryId::mId_GameplayMisc) QK_GSS_GotoNextScreenStatus());
}

} // namespace QAN
