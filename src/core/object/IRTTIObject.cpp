/*
 * Gives the root's defaults for run-time class identity: no CRC matches, no field is transferred
 * and no object is made.
 */
#include "core/object/IRTTIObject.h"

namespace QAN
{

IRTTIObject::~IRTTIObject() = default;

bool IRTTIObject::IsClassCRC(u32 /*crc*/) const
{
    return false;
}

void IRTTIObject::Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/)
{
}

IRTTIObject* IRTTIObject::CreateNewObject() const
{
    return nullptr;
}

} // namespace QAN
