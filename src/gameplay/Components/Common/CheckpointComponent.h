#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "engine/actors/ActorComponent.h"

namespace QAN
{

// Marks its actor as a checkpoint with an index; the game manager orders a
// world's checkpoints by it and places the players around it.
class CheckpointComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CheckpointComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    ~CheckpointComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event*) override {}

    // True without a template.
    bool canSpawnPlayers() const;
    // Where the n-th teleported player lands: the checkpoint's place plus
    // the template's n-th offset (the last one past the list, none without).
    virtual Vec2d getPlayerSpawnPos(u32 playerIndex, u32 n) const;
    virtual int getPlayerSpawnFlip() const;

    u32 getIndex() const { return m_index; }

    u32 m_index = 0;
};

class CheckpointComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CheckpointComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    ~CheckpointComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return CheckpointComponent::GetClassCRCStatic(); }

    bbool m_canSpawnPlayers = 1;
    bbool m_spawnFlip = 0;
    vector<Vec2d> m_spawnOffsets;
};

} // namespace QAN
