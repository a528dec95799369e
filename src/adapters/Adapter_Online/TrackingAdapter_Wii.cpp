#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "adapters/Adapter_Online/OnlineTrackingClient.h"

namespace QAN
{

bool TrackingAdapter_Wii::init()
{
    if (OnlineTrackingClient* client = OnlineTrackingClient::getptr())
        client->Init();
    return true;
}

void TrackingAdapter_Wii::update()
{
    OnlineNetworkStatus* network = OnlineNetworkStatus::getptr();
    if (!network)
        return;
    network->Update();
    if (!network->IsRunning())
        return;
    if (OnlineTrackingClient* client = OnlineTrackingClient::getptr())
        client->RunOneFrame();
}

void TrackingAdapter_Wii::startTag(const char* name)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!name || !client || client->getState() < OnlineTrackingClient::TRK_SEND_READY)
        return;
    client->OpenTag(name);
    m_tagInProgress = 1;
}

void TrackingAdapter_Wii::appendAttribute(const char* name, const char* value)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (m_tagInProgress && client && name && value)
        client->AddTagAttribute(name, value);
}

void TrackingAdapter_Wii::appendAttributeInt(const char* name, s32 value)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (m_tagInProgress && client && name)
        client->AddTagAttributeInt(name, value);
}

bool TrackingAdapter_Wii::sendTag()
{
    if (!m_tagInProgress)
        return false;
    m_tagInProgress = 0;
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!client)
        return false;
    client->CloseTag();
    return true;
}

} // namespace QAN
