#pragma once

#include "engine/resources/Resource.h"

namespace QAN
{

// A placeholder image that holds nothing: answers the texture type, is
// loaded from birth and never goes to the loader thread. Used until the
// renderer installs its dynamic texture as the placeholder.
class EmptyResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(EmptyResource, Resource)

public:
    explicit EmptyResource(const URI& uri) : Resource(uri) {}

    ResourceType getType() const override { return ResourceType_Texture; }
    bool tryLoadFile() override { return true; }
    void flushPhysicalData() override {}
};

} // namespace QAN
