#pragma once

#include "core/Types.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace QANTest
{

// An HTTP server of the test's own on 127.0.0.1 (a free port), answering
// each path with a scripted reply written as raw bytes, so replies that a
// well-behaved server never sends (no length, too long, cut, trickled) can be
// produced. Each connection is served on a thread of its own; every request
// is recorded.
class ScriptedHttpServer
{
public:
    struct Reply
    {
        // Sent as it is: status line, header fields and body.
        std::string bytes;
        // The answer to HEAD when not empty; else the header part of `bytes`.
        std::string headBytes;
        // Bytes sent before the first pause (0: everything at once), then
        // `trickleBytes` at a time with `trickleMs` between them.
        u32 trickleAfter = 0;
        u32 trickleBytes = 1;
        u32 trickleMs = 0;
        // Keeps the connection open this long after the bytes, then closes.
        u32 holdMs = 0;
    };

    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    u16 port() const { return m_port; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path) const;
    // HEAD requests get the header part of the reply (up to the empty line).
    void route(const std::string& path, const Reply& reply);
    // A 200 reply with Content-Length and the body.
    static Reply ok(const std::string& body, const std::string& extraFields = "");
    // Request lines received so far ("GET /a HTTP/1.1").
    std::vector<std::string> requests() const;
    // The whole request header of the last request.
    std::string lastRequest() const;

private:
    void serve();
    void answer(int fd);

    int m_listen = -1;
    u16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::map<std::string, Reply> m_routes;
    std::vector<std::string> m_requests;
    std::string m_lastRequest;
    std::thread m_thread;
    std::vector<std::thread> m_workers;
};

// Python's own http.server serving a directory on 127.0.0.1, started and
// stopped by the test. Given a certificate and its key (PEM), it serves
// HTTPS through Python's ssl module instead; "/to-plain" then answers with a
// redirect to a plain http address; with `requestLog`, each request it
// answers is appended there as "GET /path HTTP/1.1 404".
class PythonHttpServer
{
public:
    explicit PythonHttpServer(const std::string& directory, const std::string& certificate = "",
                              const std::string& key = "", const std::string& requestLog = "");
    ~PythonHttpServer();
    PythonHttpServer(const PythonHttpServer&) = delete;
    PythonHttpServer& operator=(const PythonHttpServer&) = delete;
    bool running() const { return m_port != 0; }
    std::string url(const std::string& path) const;
    // The requests answered so far (HTTPS with a request log only).
    std::vector<std::string> requests() const;

private:
    int m_pid = -1;
    int m_output = -1;
    u16 m_port = 0;
    bool m_secure = false;
    std::string m_requestLog;
};

// A throwaway certificate authority and a server certificate it signed,
// made with the openssl tool in `directory`: ca.pem, server.pem and
// server.key. The server certificate names only the address 127.0.0.1, so
// "localhost" is a wrong host name for it. False when openssl failed.
bool makeTestCertificates(const std::string& directory);

// Bytes 0, 1, 2, ... (mod 251): a body where any shift or loss shows.
std::string patternBytes(size_t size);

} // namespace QANTest
