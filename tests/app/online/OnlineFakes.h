#pragma once

#include "adapters/Adapter_Online/OnlineNetworkStatus.h"
#include "adapters/Adapter_Online/OnlineTrackingClient.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/net/net.h"

#include <chrono>
#include <thread>

#include <string>
#include <vector>

namespace QAN::test
{

// The game's own network manager, brought up or down through the network
// stand-in's switches (no server needed); removed again at the end.
class GameNetwork
{
public:
    GameNetwork() { setRunning(true); }
    ~GameNetwork()
    {
        WiiNetworkManager::destroy();
        NHTTP::Cleanup();
        net::reset();
    }
    GameNetwork(const GameNetwork&) = delete;
    GameNetwork& operator=(const GameNetwork&) = delete;

    WiiNetworkManager& manager() { return *WiiNetworkManager::Instance(); }

    // Runs the manager's frames (a fresh start when it is in the other end
    // state) until it is running, or in its error state without a network.
    void setRunning(bool on)
    {
        net::setBackend(on ? net::BACKEND_HOST : net::BACKEND_NULL);
        net::setFault(net::STEP_LOGIN, 1, net::ETYPE_NO_ERROR);
        net::setFault(net::STEP_TOKEN, 1, net::ETYPE_NO_ERROR);
        WiiNetworkManager& m = manager();
        const auto target = on ? WiiNetworkManager::eRunning : WiiNetworkManager::eError;
        if (m.GetState() != target)
            m.ForceReinit();
        for (int frame = 0; frame < 2000 && m.GetState() != target; ++frame)
        {
            m.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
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
