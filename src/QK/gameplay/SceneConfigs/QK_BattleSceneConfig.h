#pragma once

#include "QK/gameplay/SceneConfigs/QK_SceneConfig.h"

namespace QAN
{

// A battle stage's configuration: the beat at which each of its four rounds
// starts. Only those beats are cooked; the base's fields keep their defaults.
class QK_BattleSceneConfig : public QK_SceneConfig
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_BattleSceneConfig, QK_SceneConfig)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 ROUND_COUNT = 4;

    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // 0 for a round past the last.
    s32 getStartBeat(u32 round) const { return round < ROUND_COUNT ? m_startBeats[round] : 0; }

    s32 m_startBeats[ROUND_COUNT] = {};
};

} // namespace QAN
