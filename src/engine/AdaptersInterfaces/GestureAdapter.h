#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

class MoveGestureResource;

// The engine's service through which moves are scored from the remotes'
// motion. This is the part the resources need: move classifiers are
// announced as they load and withdrawn as they unload, on the resource
// loader thread. The capture and result operations come with the adapter
// that scores moves.
class GestureAdapter : public TemplateSingleton<GestureAdapter>
{
public:
    GestureAdapter() = default;
    ~GestureAdapter() override = default;

    virtual void init() {}
    virtual void term() {}
    virtual void update() {}
    // A classifier finished loading; false refuses it (its load fails).
    virtual bool registerGestureResource(MoveGestureResource& resource);
    // A classifier is being unloaded; its bytes stay with the resource.
    virtual void unregisterGestureResource(MoveGestureResource& resource);
};

} // namespace QAN
