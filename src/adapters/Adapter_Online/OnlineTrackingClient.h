#pragma once

#include "core/Log.h"
#include "core/TemplateSingleton.h"
#include "core/Types.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace QAN
{

// What the tracking adapter needs of the game's tracking client, which
// queues tags and posts them over HTTP. The online layer registers its client
// here; until then the tracking adapter drops every tag.
//
// Tags finished before the client has logged in (a purchase made while the
// console is still connecting) wait here, and are handed to the client in
// their order once it accepts tags. Kept in this header: the online layer's
// client links nothing of the adapters.
class OnlineTrackingClient : public TemplateSingleton<OnlineTrackingClient>
{
public:
    // From this state on (logged in) the client accepts tags.
    static constexpr s32 TRK_SEND_READY = 5;
    // Tags kept while the client does not accept them; the oldest goes first.
    static constexpr u32 MAX_WAITING_TAGS = 100;

    // One attribute of a waiting tag, as the adapter received it.
    struct WaitingAttribute
    {
        std::string name;
        std::string text;
        bool isInt = false;
        s32 number = 0;
    };
    struct WaitingTag
    {
        std::string name;
        std::vector<WaitingAttribute> attributes;
    };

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

    bool IsAcceptingTags() const { return getState() >= TRK_SEND_READY; }

    // Keeps a finished tag until the client accepts tags. When full, the
    // oldest waiting tag is dropped (said once per run of drops).
    void KeepWaitingTag(WaitingTag tag);
    // Hands every waiting tag to the client, oldest first, once it accepts
    // tags; does nothing before.
    void SendWaitingTags();
    u32 GetWaitingTagCount() const { return static_cast<u32>(m_waitingTags.size()); }
    const WaitingTag* GetWaitingTag(u32 index) const
    {
        return index < m_waitingTags.size() ? &m_waitingTags[index] : nullptr;
    }
    void ClearWaitingTags();

private:
    std::deque<WaitingTag> m_waitingTags;
    bool m_dropSaid = false;
};

inline void OnlineTrackingClient::KeepWaitingTag(WaitingTag tag)
{
    if (m_waitingTags.size() >= MAX_WAITING_TAGS)
    {
        if (!m_dropSaid)
            QAN_LOG_WARNING("tracking: %u tags wait for the log-in; the oldest are dropped", MAX_WAITING_TAGS);
        m_dropSaid = true;
        m_waitingTags.pop_front();
    }
    m_waitingTags.push_back(std::move(tag));
}

inline void OnlineTrackingClient::SendWaitingTags()
{
    if (!IsAcceptingTags())
        return;
    while (!m_waitingTags.empty())
    {
        // Taken out first: the client's calls may not come back here.
        WaitingTag tag = std::move(m_waitingTags.front());
        m_waitingTags.pop_front();
        OpenTag(tag.name.c_str());
        for (const WaitingAttribute& a : tag.attributes)
        {
            if (a.isInt)
                AddTagAttributeInt(a.name.c_str(), a.number);
            else
                AddTagAttribute(a.name.c_str(), a.text.c_str());
        }
        CloseTag();
    }
    m_dropSaid = false;
}

inline void OnlineTrackingClient::ClearWaitingTags()
{
    m_waitingTags.clear();
    m_dropSaid = false;
}

} // namespace QAN
