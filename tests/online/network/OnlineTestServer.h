#pragma once

#include "core/Types.h"

#include <string>
#include <vector>

namespace QANTest
{

// The project's online server (tools/onlineserver) on 127.0.0.1 over HTTPS,
// with a throwaway CA made by openssl in a folder of its own. The accounts
// it expects are the test's dummy ones below.
class OnlineTestServer
{
public:
    static constexpr const char* ACCOUNT_USER = "console-test";
    static constexpr const char* ACCOUNT_PASSWORD = "dummy-pass-1";
    static constexpr const char* REQUEST_USER = "request-test";
    static constexpr const char* REQUEST_PASSWORD = "dummy-pass-2";
    static constexpr const char* TRACKING_PRODUCT = "0123456789abcdef0123456789abcdef01234567";
    static constexpr const char* TRACKING_PASSWORD = "dummyPw8";

    // `extraArguments` go to the server as they are (--fail ..., --clock ...).
    explicit OnlineTestServer(const std::vector<std::string>& extraArguments = {});
    ~OnlineTestServer();
    OnlineTestServer(const OnlineTestServer&) = delete;
    OnlineTestServer& operator=(const OnlineTestServer&) = delete;

    bool running() const { return m_port != 0; }
    u16 port() const { return m_port; }
    std::string url(const std::string& path) const;
    const std::string& caFile() const { return m_caFile; }
    const std::string& folder() const { return m_folder; }
    // The game's configuration text for this server.
    std::string gameConfig() const;
    // The server's JSON-lines request log so far.
    std::vector<std::string> log() const;
    // The tags the tracking service received, one JSON line each.
    std::vector<std::string> tags() const;
    void stop();

private:
    std::string m_folder;
    std::string m_caFile;
    int m_pid = -1;
    u16 m_port = 0;
};

// The game online against `server`: its configuration applied, its CA
// trusted and the network manager brought up (real time, a few seconds at
// most). False when the network did not come up.
bool goOnline(const OnlineTestServer& server);
// Back offline as a fresh process starts: no network manager, the shared
// connection free and stopped, no CA, host list, service or credentials.
void goOffline();
// One frame of the tracking client on the fixed-step console clock,
// `seconds` long; with `settle`, a request on the wire is waited for (in real
// time, a minute at most) so every run reads its reply on the same frame.
void trackingFrame(f64 seconds, bool settle = true);

} // namespace QANTest
