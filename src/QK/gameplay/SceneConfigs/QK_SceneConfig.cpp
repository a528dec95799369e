/*
 * Gives each scene configuration the plain game screen at construction, so a screen id set later
 * replaces that default.
 */
#include "QK/gameplay/SceneConfigs/QK_SceneConfig.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_SceneConfig, mId_Serialization)

QK_SceneConfig::QK_SceneConfig()
{
    setGameScreenID(StringID(classCRC("QK_GameScreen")));
}

void QK_SceneConfig::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(SceneConfig);
}

} // namespace QAN
