#pragma once

#include "core/Types.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"

namespace QAN
{

// The console's tracking adapter: feeds tags to the registered tracking
// client. A tag started before the client has logged in is dropped whole:
// its attributes and its send do nothing. A null name or value is dropped
// rather than handed to the client.
class TrackingAdapter_Wii : public TrackingAdapter
{
public:
    TrackingAdapter_Wii() = default;
    ~TrackingAdapter_Wii() override = default;

    bool init() override;
    void update() override;
    void startTag(const char* name) override;
    void appendAttribute(const char* name, const char* value) override;
    void appendAttributeInt(const char* name, s32 value) override;
    bool sendTag() override;

    bool isTagInProgress() const { return m_tagInProgress != 0; }

private:
    s32 m_tagInProgress = 0;
};

} // namespace QAN
