/*
 * Turns a handle into its object through the id server; value 0 skips the lookup.
 */
#include "core/object/ObjectRef.h"

#include "core/object/IDServer.h"

namespace QAN
{

BaseObject* ObjectRef::getObject() const
{
    if (m_directValue == 0)
        return nullptr;
    const IdServer* server = IdServer::getptr();
    return server ? server->getObject(*this) : nullptr;
}

} // namespace QAN
