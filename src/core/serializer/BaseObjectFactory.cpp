/*
 * Constructs the owned factory under the given name.
 */
#include "core/serializer/BaseObjectFactory.h"

namespace QAN
{

BaseObjectFactory::BaseObjectFactory(const char* name) : m_objectFactory(name)
{
}

BaseObjectFactory::~BaseObjectFactory() = default;

} // namespace QAN
