#pragma once

#include "core/serializer/ObjectFactory.h"

namespace QAN
{

// Owner of one factory, the base of the engine's and the game's registries.
class BaseObjectFactory
{
public:
    explicit BaseObjectFactory(const char* name);
    virtual ~BaseObjectFactory();
    BaseObjectFactory(const BaseObjectFactory&) = delete;
    BaseObjectFactory& operator=(const BaseObjectFactory&) = delete;

    ObjectFactory& getFactory() { return m_objectFactory; }
    const ObjectFactory& getFactory() const { return m_objectFactory; }

protected:
    ObjectFactory m_objectFactory;
};

} // namespace QAN
