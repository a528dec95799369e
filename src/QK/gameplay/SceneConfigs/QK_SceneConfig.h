#pragma once

#include "gameplay/SceneConfigs/SceneConfigs.h"

namespace QAN
{

// The game's base of scene configurations: a scene that names no screen of
// its own is driven by the plain game screen.
class QK_SceneConfig : public SceneConfig
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_SceneConfig, SceneConfig)
    QAN_DECLARE_CREATION()

public:
    QK_SceneConfig();
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
};

} // namespace QAN
