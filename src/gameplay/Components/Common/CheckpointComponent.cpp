/*
 * Holds a checkpoint's index and answers whether, where and facing which way players appear at it.
 * The index is serialized with each component, while the spawn permission, flip and offsets are
 * read from the template. Each of these getters has a fallback for a missing template, so callers
 * need not check for one.
 */
#include "gameplay/Components/Common/CheckpointComponent.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <new>

namespace QAN
{

CheckpointComponent::~CheckpointComponent() = default;
QAN_IMPLEMENT_SERIALIZE(CheckpointComponent)
QAN_IMPLEMENT_CREATION(CheckpointComponent, mId_GameplayTemplate)

void CheckpointComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_index);
}

bool CheckpointComponent::canSpawnPlayers() const
{
    const auto* t = static_cast<const CheckpointComponent_Template*>(getTemplate());
    return !t || t->m_canSpawnPlayers;
}

Vec2d CheckpointComponent::getPlayerSpawnPos(u32 /*playerIndex*/, u32 n) const
{
    Vec2d pos = GetActor() ? GetActor()->get2DPos() : Vec2d(0.f, 0.f);
    const auto* t = static_cast<const CheckpointComponent_Template*>(getTemplate());
    if (t && t->m_spawnOffsets.size() != 0)
    {
        const u32 last = t->m_spawnOffsets.size() - 1;
        // With three offsets, n = 1 takes the second, while n = 5 is held at index 2, so surplus
        // players share the last place. The size test above keeps the subtraction from wrapping on
        // an empty list.
        pos += t->m_spawnOffsets[n < last ? n : last];
    }
    return pos;
}

int CheckpointComponent::getPlayerSpawnFlip() const
{
    const auto* t = static_cast<const CheckpointComponent_Template*>(getTemplate());
    return t ? t->m_spawnFlip : 0;
}

CheckpointComponent_Template::~CheckpointComponent_Template() = default;
QAN_IMPLEMENT_SERIALIZE(CheckpointComponent_Template)
QAN_IMPLEMENT_CREATION(CheckpointComponent_Template, mId_Serialization)

void CheckpointComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent_Template);
    QAN_SERIALIZE_MEMBER(m_canSpawnPlayers);
    QAN_SERIALIZE_MEMBER(m_spawnFlip);
    QAN_SERIALIZE_CONTAINER(m_spawnOffsets);
}

ActorComponent* CheckpointComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) CheckpointComponent();
}

} // namespace QAN
