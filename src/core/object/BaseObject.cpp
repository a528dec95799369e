/*
 * Ties an object's lifetime to its handle: registration stores the handle in m_reference, and
 * destruction returns it to the id server. Copying and assigning carry over the type but not the
 * handle, because two objects with one handle would both release it.
 */
#include "core/object/BaseObject.h"

#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/serializer/CSerializerObject.h"

namespace QAN
{

BaseObject::BaseObject(const BaseObject& other) : IRTTIObject(other), m_ObjectType(other.m_ObjectType)
{
}

BaseObject& BaseObject::operator=(const BaseObject& other)
{
    // The handle names this object, not the one copied from.
    m_ObjectType = other.m_ObjectType;
    return *this;
}

BaseObject::~BaseObject()
{
    if (m_reference.isValid())
    {
        // The server may already be gone, in which case there is no table left to update.
        if (IdServer* server = IdServer::getptr())
            server->unregisterObject(m_reference);
    }
}

void BaseObject::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

IRTTIObject* BaseObject::CreateNewObject() const
{
    BaseObject* object = new (MemoryId::mId_Serialization) BaseObject();
    // The result is ignored: without a server the caller still gets the object, with handle 0.
    if (object)
        object->registerInIdServer();
    return object;
}

void BaseObject::SerializeImpl(CSerializerObject* /*serializer*/, u32 /*flags*/)
{
}

bool BaseObject::registerInIdServer()
{
    if (m_reference.isValid())
        return true;
    IdServer* server = IdServer::getptr();
    if (!server)
        return false;
    m_reference = server->registerObject(this);
    return m_reference.isValid();
}

} // namespace QAN
