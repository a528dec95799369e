/*
 * Builds the acceptation screen's states: the base gameplay chains come first, then the floor's
 * scene chains, which receive one newly allocated QK_GSS_GVX_Acceptation to run.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Acceptation.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_Screens.h"
#include "core/memory/Memory.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Acceptation, mId_GameplayMisc)

void QK_GS_GVX_Acceptation::setupStateChains()
{
    QK_GS_Gameplay_Base::setupStateChains();
    setupGvxSceneChains(*this, "GVX_Acceptation", "gvx_loading", 0,
                        {new (MemoryId::mId_GameplayMisc) QK_GSS_GVX_Acceptation()});
}

} // namespace QAN
