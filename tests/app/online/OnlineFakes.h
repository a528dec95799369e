#pragma once

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "adapters/Adapter_Online/OnlineTrackingClient.h"

#include <string>
#include <vector>

namespace QAN::test
{

// Network manager whose running state the test sets; counts its steps.
class FakeNetwork : public OnlineNetworkStatus
{
public:
    void Update() override { ++updates; }
    bool IsRunning() const override { return running; }

    bool running = true;
    int updates = 0;
};

// Tracking client that records every call as a line of text.
class FakeTrackingClient : public OnlineTrackingClient
{
public:
    void Init() override { calls.push_back("Init"); }
    void RunOneFrame() override { calls.push_back("RunOneFrame"); }
    s32 getState() const override { return state; }
    void OpenTag(const char* name) override { calls.push_back(std::string("OpenTag ") + name); }
    void AddTagAttribute(const char* name, const char* value) override
    {
        calls.push_back(std::string("Attr ") + name + "=" + value);
    }
    void AddTagAttributeInt(const char* name, s32 value) override
    {
        calls.push_back(std::string("AttrInt ") + name + "=" + std::to_string(value));
    }
    void CloseTag() override { calls.push_back("CloseTag"); }

    s32 state = TRK_SEND_READY;
    std::vector<std::string> calls;
};

} // namespace QAN::test
