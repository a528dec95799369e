#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// What the tracking adapter needs of the game's tracking client, which
// queues tags and posts them over HTTP. The online layer registers its client
// here; until then the tracking adapter drops every tag.
class OnlineTrackingClient : public TemplateSingleton<OnlineTrackingClient>
{
public:
    // From this state on (logged in) the client accepts tags.
    static constexpr s32 TRK_SEND_READY = 5;

    OnlineTrackingClient() = default;
    ~OnlineTrackingClient() override = default;

    virtual void Init() = 0;
    virtual void RunOneFrame() = 0;
    virtual s32 getState() const = 0;
    virtual void OpenTag(const char* name) = 0;
    virtual void AddTagAttribute(const char* name, const char* value) = 0;
    virtual void AddTagAttributeInt(const char* name, s32 value) = 0;
    // Queues the open tag for posting.
    virtual void CloseTag() = 0;
};

} // namespace QAN
