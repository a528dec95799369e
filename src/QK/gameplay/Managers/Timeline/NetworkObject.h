#pragma once

#include "core/Types.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"

namespace QAN
{

// Base of the timeline's data objects: each gets a process-wide id when it is
// built, by which replicated game state can name it. The id is never stored.
class NetworkObject : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(NetworkObject, IRTTIObject)
    QAN_DECLARE_CREATION()

public:
    NetworkObject() : m_networkID(getNewNetworkId()) {}
    // A copy is another object and takes an id of its own.
    NetworkObject(const NetworkObject&) : m_networkID(getNewNetworkId()) {}
    NetworkObject& operator=(const NetworkObject&) { return *this; }
    ~NetworkObject() override = default;

    void Serialize(CSerializerObject* /*serializer*/, u32 /*flags*/) override {}

    // The next id: the counter starts at 1 and is raised before it is given,
    // so the first object of the process gets 2.
    static u32 getNewNetworkId();
    u32 getNetworkID() const { return m_networkID; }

    u32 m_networkID;
};

} // namespace QAN
