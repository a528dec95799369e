/*
 * Serialises only the round start beats, in round order, so a value's position is what ties it to
 * its round.
 */
#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_BattleSceneConfig, mId_Serialization)

void QK_BattleSceneConfig::SerializeImpl(CSerializerObject* serializer, u32)
{
    for (s32& beat : m_startBeats)
        QAN_SERIALIZE_MEMBER(beat);
}

} // namespace QAN
