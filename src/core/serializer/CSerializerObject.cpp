/*
 * Holds the type-independent part of the serializer: section conditions, the sticky error, the
 * nesting limit, the budget for elements without stream bytes, and the choice of factory. The
 * header's templates and the concrete serializers call these helpers while objects are
 * transferred, and all of them share the state that reset() clears between passes.
 */
#include "core/serializer/CSerializerObject.h"

#include "core/Log.h"
#include "core/math/MathTools.h"
#include "core/object/ObjectPath.h"

#include <cstdio>

namespace QAN
{

CSerializerObject::CSerializerObject() = default;

CSerializerObject::~CSerializerObject() = default;

void CSerializerObject::Serialize(const char* name, ObjectPath& value)
{
    if (OpenGroup(name))
    {
        // The path opens its own group through SerializeGroup, inside the one opened here.
        value.Serialize(this, 0);
        CloseGroup();
    }
}

void CSerializerObject::Serialize(const char* name, AngleAmount& value)
{
    Serialize(name, static_cast<Angle&>(value));
}

void CSerializerObject::Serialize(const char* /*name*/, ArchiveMemory& /*value*/)
{
}

bool CSerializerObject::meetsConditionFlags(u32 flags, u32 condition) const
{
    switch (condition)
    {
    case Condition_TemplateOnly:
        if (m_properties & (Property_Binary | Property_NoTemplateOnly))
            return false;
        return (flags & Flags_Template) != 0;
    case Condition_Editable:
        if (m_properties & Property_Binary)
            return false;
        // The mask covers Flags_Template (0x40), Flags_ArchiveCopy (0x80) and the bits 0x01 and
        // 0x02.
        return (flags & 0xC3u) != 0;
    case Condition_BinaryData:
        if (m_properties & Property_Binary)
            return (flags & (Flags_Template | Flags_ArchiveCopy)) != 0;
        return false;
    default:
        // Any other condition is a plain mask, and one shared bit is enough.
        return (flags & condition) != 0;
    }
}

// Direction, factory and properties are kept.
void CSerializerObject::reset()
{
    m_firstRead = 1;
    m_memCount.reset();
    m_allocator.reset();
    m_hasError = false;
    m_depth = 0;
    m_unbackedBudget = UnbackedElementBudget;
}

void CSerializerObject::fail(const char* what)
{
    // One line per failed pass: what follows a failure is zeros, not news.
    if (!hasError())
        QAN_LOG_ERROR("serializer: %s", what);
    m_hasError = true;
    failStream();
}

void CSerializerObject::failUnknownClass(u32 crc)
{
    char what[96];
    std::snprintf(what, sizeof what, "unknown class CRC 0x%08X: the object cannot be skipped", crc);
    fail(what);
}

bool CSerializerObject::enterGroup()
{
    if (hasError())
        return false;
    if (m_depth >= MaxGroupDepth)
    {
        fail("objects nested deeper than any cooked data");
        return false;
    }
    ++m_depth;
    return true;
}

void CSerializerObject::leaveGroup()
{
    // Stops at 0, since the unsigned depth would wrap and make enterGroup() refuse everything.
    if (m_depth > 0)
        --m_depth;
}

void CSerializerObject::checkElementsBacked(u32 count, u32 bytesTaken)
{
    if (hasError() || count <= bytesTaken)
        return;
    // For example, 5000 elements that took 1000 bytes charge 4000, leaving 96 of a fresh budget of
    // 4096 for the rest of the pass.
    const u32 unbacked = count - bytesTaken;
    if (unbacked > m_unbackedBudget)
    {
        fail("more elements than the data holds");
        return;
    }
    m_unbackedBudget -= unbacked;
}

ObjectFactory& CSerializerObject::resolveFactory(ObjectFactory* factory) const
{
    if (factory)
        return *factory;
    if (m_factory)
        return *m_factory;
    return ObjectFactory::getGlobalFactory();
}

} // namespace QAN
