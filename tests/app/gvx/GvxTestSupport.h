#pragma once

// The online dance floor's client against the project's local online server
// (its dance-floor service), on the fixed-step console clock.

#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"
#include "online/network/OnlineTestServer.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "platform/os/os.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/trc/TRCMessages.h"

#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace QKGvxTest
{

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A reply as the service writes it: the pairs, then "check=" and the zlib
// CRC-32 of everything before it.
inline std::string signedReply(const Pairs& pairs)
{
    std::string text;
    for (const auto& [k, v] : pairs)
        text += k + "=" + v + ";";
    return text + "check=" + std::to_string(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}

// Waits (real time, a minute at most) until the dance floor's request on
// the wire has ended, so every run polls it on the same frame.
inline void settleGvx()
{
    using namespace QAN;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (NHTTP::HasConnection(NHTTP::eGVX) && std::chrono::steady_clock::now() < until)
    {
        if (NHTTP::GetConnectionError(NHTTP::eGVX) != NHTTP_ERROR_BUSY)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline void advance(f64 seconds) { os::advanceClock(static_cast<os::Tick>(seconds * os::TIMER_CLOCK)); }

// The client's one frame: the clock moves, the client runs, and (with
// `settle`) a request it sent is waited for.
inline void clientFrame(f64 seconds = 1.0 / 60, bool settle = true)
{
    advance(seconds);
    QAN::GaveloxWiiManager::GetInstance().Update(f32(seconds));
    if (settle)
        settleGvx();
}

// A local server with the dance-floor service, the game online against it
// and the client set up; everything undone at the end.
class OnlineFloor
{
public:
    explicit OnlineFloor(const std::vector<std::string>& serverArguments = {})
        : m_server(withClientClock(serverArguments))
    {
        m_online = QANTest::goOnline(m_server);
        ::os::setClockMode(::os::ClockMode_FixedStep);
        QAN::GaveloxWiiManager& client = QAN::GaveloxWiiManager::GetInstance();
        client.Init();
        client.SetServiceURL(m_server.url("/gvx/").c_str());
    }
    ~OnlineFloor()
    {
        QAN::GaveloxWiiManager::GetInstance().Shutdown();
        QAN::GaveloxWiiManager::GetInstance().SetServiceURL("");
        ::os::setClockMode(::os::ClockMode_RealTime);
        QANTest::goOffline();
    }
    bool online() const { return m_online; }
    QANTest::OnlineTestServer& server() { return m_server; }
    // The server's log lines of one method.
    std::vector<std::string> calls(const std::string& method) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_server.log())
            if (line.find("\"/gvx/?d=" + method + "\"") != std::string::npos)
                out.push_back(line);
        return out;
    }

private:
    static std::vector<std::string> withClientClock(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--clock", "client"});
        return arguments;
    }
    QANTest::OnlineTestServer m_server;
    bool m_online = false;
};

// The game's messages, system or gameplay, noted in order instead of shown.
class RaisedMessages : public QAN::TRCManagerAdapter
{
public:
    RaisedMessages() : m_previous(QAN::TRCManagerAdapter::getptr())
    {
        become_singleton();
        init();
    }
    ~RaisedMessages() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    QAN::TRCMessage_Base* internal_buildAndAddMessage(QAN::ErrorContext context) override { return note(context); }
    QAN::TRCMessage_Base* buildGameplayMessage(QAN::ErrorContext context) override { return note(context); }
    std::vector<s32> m_raised;

private:
    QAN::TRCMessage_Base* note(QAN::ErrorContext context)
    {
        m_raised.push_back(s32(context));
        return new (QAN::MemoryId::mId_TRC) QAN::TRCMessage_OneButton(context, 0);
    }
    QAN::TRCManagerAdapter* m_previous;
};

} // namespace QKGvxTest
