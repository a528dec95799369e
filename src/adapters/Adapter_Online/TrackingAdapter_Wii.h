#pragma once

#include "adapters/Adapter_Online/OnlineTrackingClient.h"
#include "core/Types.h"
#include "engine/AdaptersInterfaces/TrackingAdapter.h"

namespace QAN
{

// The console's tracking adapter: feeds tags to the registered tracking
// client. A tag started before the client has logged in is gathered here and
// kept by the client until it accepts tags; the waiting tags go first, in
// their order, so the service sees the game's order. A null name or value is
// dropped rather than handed to the client.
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
    static constexpr s32 TAG_AT_CLIENT = 1;
    static constexpr s32 TAG_WAITING = 2;

    s32 m_tagInProgress = 0;
    OnlineTrackingClient::WaitingTag m_waitingTag;
};

} // namespace QAN
