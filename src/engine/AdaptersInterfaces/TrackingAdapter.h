#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

namespace QAN
{

// Sends the engine's tracking tags (a tag name and named attribute values)
// to the platform's tracking service. A tag is built as startTag, any number
// of appendAttribute / appendAttributeInt, then sendTag; a tag the service
// refuses at startTag is dropped together with its attributes, and sendTag
// then answers false so the caller knows the tag did not go.
class TrackingAdapter : public TemplateSingleton<TrackingAdapter>
{
public:
    TrackingAdapter() = default;
    ~TrackingAdapter() override = default;

    virtual bool init() = 0;
    virtual void update() = 0;
    virtual void startTag(const char* name) = 0;
    virtual void appendAttribute(const char* name, const char* value) = 0;
    virtual void appendAttributeInt(const char* name, s32 value) = 0;
    virtual bool sendTag() = 0;
};

} // namespace QAN
