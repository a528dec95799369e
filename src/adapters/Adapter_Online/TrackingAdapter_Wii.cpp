/*
 * Steps the network and the tracking client from update, and carries tags from the game to the
 * client. startTag picks one of two routes, straight to the client or gathered in m_waitingTag,
 * and m_tagInProgress holds that choice for the attribute calls and sendTag that follow. The calls
 * must come in that order: attributes and sendTag do nothing without a started tag.
 */
#include "adapters/Adapter_Online/TrackingAdapter_Wii.h"

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"

#include <utility>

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
    // Stepped even while the connection is down, because this step is also what brings it up.
    network->Update();
    if (!network->IsRunning())
        return;
    if (OnlineTrackingClient* client = OnlineTrackingClient::getptr())
    {
        client->RunOneFrame();
        client->SendWaitingTags();
    }
}

void TrackingAdapter_Wii::startTag(const char* name)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!name || !client)
        return;
    if (client->IsAcceptingTags())
    {
        // Older tags first.
        client->SendWaitingTags();
        client->OpenTag(name);
        m_tagInProgress = TAG_AT_CLIENT;
        return;
    }
    // The route stays fixed until sendTag. If the client logs in halfway through, this tag is
    // still gathered whole and goes out with a later SendWaitingTags.
    m_waitingTag = OnlineTrackingClient::WaitingTag{name, {}};
    m_tagInProgress = TAG_WAITING;
}

void TrackingAdapter_Wii::appendAttribute(const char* name, const char* value)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!m_tagInProgress || !client || !name || !value)
        return;
    if (m_tagInProgress == TAG_WAITING)
        m_waitingTag.attributes.push_back({name, value, false, 0});
    else
        client->AddTagAttribute(name, value);
}

void TrackingAdapter_Wii::appendAttributeInt(const char* name, s32 value)
{
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!m_tagInProgress || !client || !name)
        return;
    if (m_tagInProgress == TAG_WAITING)
        m_waitingTag.attributes.push_back({name, {}, true, value});
    else
        client->AddTagAttributeInt(name, value);
}

bool TrackingAdapter_Wii::sendTag()
{
    if (!m_tagInProgress)
        return false;
    const bool waiting = m_tagInProgress == TAG_WAITING;
    // Reset before the client is looked up, so a tag whose client has gone does not stay in
    // progress.
    m_tagInProgress = 0;
    OnlineTrackingClient* client = OnlineTrackingClient::getptr();
    if (!client)
        return false;
    if (waiting)
        client->KeepWaitingTag(std::move(m_waitingTag));
    else
        client->CloseTag();
    // True also for a tag that has just been put among the waiting ones.
    return true;
}

} // namespace QAN
