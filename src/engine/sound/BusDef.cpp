/*
 * Copies, moves, frees and serializes a bus record whose modifier pointers are either owned or
 * borrowed. The m_ownsModifiers flag tells which, and releaseModifiers deletes them only when it
 * is set. A copy's pointers are therefore good only as long as the owning record keeps its
 * modifiers.
 */
#include "engine/sound/BusDef.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/sound/SoundModifier.h"

namespace QAN
{

BusDef::BusDef(const BusDef& other)
{
    copyFields(other);
}

BusDef& BusDef::operator=(const BusDef& other)
{
    if (this == &other)
        return *this;
    // Must run before copyFields, which overwrites the list and clears the flag, after which owned
    // modifiers could no longer be freed.
    releaseModifiers();
    copyFields(other);
    return *this;
}

void BusDef::copyFields(const BusDef& other)
{
    m_name = other.m_name;
    m_outputs = other.m_outputs;
    m_volume = other.m_volume;
    m_filterType = other.m_filterType;
    m_filterFrequency = other.m_filterFrequency;
    m_filterQ = other.m_filterQ;
    m_modifiers = other.m_modifiers;
    m_outDevices = other.m_outDevices;
    m_ownsModifiers = false;
}

// Copies first, which leaves the flag false, then takes over the source's flag. The source ends
// with an empty list and no ownership, so its destructor frees nothing; its other fields keep
// their values.
BusDef::BusDef(BusDef&& other) noexcept : BusDef(other)
{
    m_ownsModifiers = other.m_ownsModifiers;
    other.m_ownsModifiers = false;
    other.m_modifiers.clear();
}

BusDef& BusDef::operator=(BusDef&& other) noexcept
{
    if (this == &other)
        return *this;
    *this = static_cast<const BusDef&>(other);
    // The copy assignment above has freed the old modifiers and cleared the flag, so ownership can
    // only be taken over now.
    m_ownsModifiers = other.m_ownsModifiers;
    other.m_ownsModifiers = false;
    other.m_modifiers.clear();
    return *this;
}

BusDef::~BusDef()
{
    releaseModifiers();
}

void BusDef::releaseModifiers()
{
    if (m_ownsModifiers)
        for (SoundModifier* modifier : m_modifiers)
            deleteCategory(modifier);
    m_modifiers.clear();
    m_ownsModifiers = false;
}

QAN_IMPLEMENT_SERIALIZE(BusDef)

void BusDef::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    if (serializer->isReading() && !m_ownsModifiers)
        m_modifiers.clear(); // shared with the record this one was copied from
    QAN_SERIALIZE_MEMBER(m_name);
    QAN_SERIALIZE_CONTAINER(m_outputs);
    QAN_SERIALIZE_MEMBER(m_volume);
    QAN_SERIALIZE_MEMBER(m_filterFrequency);
    QAN_SERIALIZE_MEMBER(m_filterType);
    QAN_SERIALIZE_CONTAINER_WITH_FACTORY(m_modifiers, &SoundModifier::getFactory());
    QAN_SERIALIZE_MEMBER(m_outDevices);
    if (serializer->isReading())
    {
        // The filter Q is not among the serialized members, so a read puts it back to its default.
        m_filterQ = 1.f;
        m_ownsModifiers = !serializer->m_allocator.isLoadInPlace();
        // A failed read leaves no half-read modifier behind.
        if (serializer->hasError())
            releaseModifiers();
    }
}

} // namespace QAN
