/*
 * Holds what the clips have in common: an id drawn from a process-wide generator when a clip is
 * built, and the base members in serialized and blob form. Derived clips put their own data after
 * this part.
 */
#include "engine/tapes/Clip.h"

#include "core/Blob.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"

#include <atomic>

namespace QAN
{

namespace ClipIdGenerator
{
// One generator for the process; clips may be built on loading threads.
std::atomic<u32> s_value{Clip::ClipIdSeed};
} // namespace ClipIdGenerator

// Each id is the seed of the next, so the ids form one fixed chain from ClipIdSeed. A failed
// exchange reloads current, and the value is worked out again from it, so two threads never take
// the same step.
u32 Clip::GenerateClipId()
{
    u32 current = ClipIdGenerator::s_value.load(std::memory_order_relaxed);
    Seeder next(current);
    u32 value = next.GetU32();
    while (!ClipIdGenerator::s_value.compare_exchange_weak(current, value, std::memory_order_relaxed))
    {
        next = Seeder(current);
        value = next.GetU32();
    }
    return value;
}

// The chain starts over, so clips built afterwards can get the ids of clips built before.
void Clip::resetClipIdGenerator()
{
    ClipIdGenerator::s_value.store(ClipIdSeed, std::memory_order_relaxed);
}

QAN_IMPLEMENT_CLIP(Clip)

Clip::Clip() : m_id(GenerateClipId()) {}

void Clip::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_trackId);
    QAN_SERIALIZE_MEMBER(m_isActive);
    QAN_SERIALIZE_MEMBER(m_startTime);
    QAN_SERIALIZE_MEMBER(m_duration);
}

void Clip::serializeToBlob(Blob* blob) const
{
    blob->addUInt32(blob->getSize(), m_id);
    blob->addUInt32(blob->getSize(), m_trackId);
    blob->addInt32(blob->getSize(), m_startTime);
    blob->addInt32(blob->getSize(), m_duration);
    // The active flag comes last here but third in SerializeImpl(); fillFromBlob() follows this
    // order.
    blob->addBool(blob->getSize(), m_isActive);
}

bool Clip::fillFromBlob(Blob* blob)
{
    // The stored id replaces the one the constructor generated.
    m_id = blob->extractUint32(0);
    m_trackId = blob->extractUint32(0);
    m_startTime = blob->extractInt32(0);
    m_duration = blob->extractInt32(0);
    m_isActive = blob->extractBool(0) ? 1 : 0;
    return !blob->hasFailed();
}

} // namespace QAN
