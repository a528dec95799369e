#pragma once

#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "engine/actors/ActorComponent.h"

namespace QANTools
{

// The game's block-flow template as the cooker writes it: the same class
// name, the same fields in the same order under the same condition, so the
// game reads it as its own (the game's class lives in the application
// library, which the cooker does not link; a round-trip test holds the two
// together).
class CookedBlockFlow : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedBlockFlow, QAN::ActorComponent_Template, QAN::classCRC("QK_BlockFlowTemplate"))
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 CONDITION_FLAGS = 0xC3;

    class Block
    {
    public:
        QAN_DECLARE_SERIALIZE()
        QAN::String8 m_songName;
        u32 m_qkVersion = 5;
        s32 m_frstBeat = 0;
        s32 m_lastBeat = 0;
        s32 m_songSwitch = 0;
        QAN::Vec2d m_coachOffset{0.0f, 0.0f};
        f32 m_coachScale = 1.0f;
        QAN::String8 m_danceStepName;
    };
    class Replacements
    {
    public:
        QAN_DECLARE_SERIALIZE()
        Block m_baseBlock;
        QAN::vector<Block> m_altBlocks;
    };

    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override;
    // The cooker never builds actors.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_BlockFlowComponent"); }

    s32 m_isMashUp = 0;
    s32 m_isPartyMaster = 0;
    QAN::vector<Replacements> m_blockVector;
};

} // namespace QANTools
