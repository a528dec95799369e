#pragma once

#include "core/Types.h"
#include "engine/resources/ResourceType.h"

namespace QAN
{

class Resource;
class URI;

// Makes the concrete resource of each type. The classes belong to the
// subsystems that use them (renderer, sound, animation, video...), which
// install their creator at start-up; a type without one cannot be made yet.
class ResourceLoader
{
public:
    // Allocates with mId_Resource; null when it cannot.
    using CreateFunction = Resource* (*)(const URI& uri);

    // Null removes the creator. Called at start-up, before resources exist.
    static void registerCreator(ResourceType type, CreateFunction create);
    static CreateFunction getCreator(ResourceType type);
    // The placeholder image; the built-in empty one until the renderer
    // installs its own.
    static void registerEmptyImageCreator(CreateFunction create);

    // A new resource of the type for the address; null for a type above 14
    // or without a creator.
    Resource* create(ResourceType type, const URI& uri) const;
    // A placeholder image for the address (an empty path gives one with an
    // empty path).
    Resource* createEmptyImage(const URI& uri) const;
};

} // namespace QAN
