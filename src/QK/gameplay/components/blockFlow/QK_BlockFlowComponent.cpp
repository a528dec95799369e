/*
 * Ties a block flow's registration to its actor's life: it registers with the game manager once
 * loading is finalized and unregisters when destruction starts. Both steps are skipped when there
 * is no manager, and the block data stays in the template.
 */
#include "QK/gameplay/components/blockFlow/QK_BlockFlowComponent.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_BlockFlowComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_BlockFlowComponent)

void QK_BlockFlowComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_BlockFlowComponent::onFinalizeLoad()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->registerBlockFlow(this);
}

void QK_BlockFlowComponent::onStartDestroy()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->unRegisterBlockFlow(this);
}

} // namespace QAN
