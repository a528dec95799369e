// Fuzz entry point of the HTTP client stand-in's reply handling: the input is
// sent as a server's whole reply over a real connection on 127.0.0.1, then
// the connection is closed, so it goes through libcurl's reader and the
// stand-in's own header limits, length checks and buffer hand-over. Whatever
// the bytes, the request must end without a crash, hand over no more body
// than it counted, and, when it reports success with an announced length,
// have received exactly that length.
// Inputs naming a Location are skipped: redirects could lead to name lookups
// and further connections, and are covered by the unit tests.
// Seeds in corpus/http_reply were written by printf, e.g.
//   printf 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello' > length
//   printf 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n' > chunked
//   printf 'HTTP/1.0 200 OK\r\n\r\nuntil the end' > unframed
//   printf 'HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nshort' > cut
//   printf 'HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!' > not_found

#include "platform/http/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{

struct Delivered
{
    u64 bytes = 0;
};

s32 countBody(http::Connection* connection, http::Event event, void* arg)
{
    if (event != http::EVENT_BODY_RECV_FULL && event != http::EVENT_BODY_RECV_DONE)
        return 0;
    auto* info = static_cast<http::BufferInfo*>(arg);
    if (info->received > info->size)
        std::abort();
    static_cast<Delivered*>(http::getUserParam(connection))->bytes += info->received;
    info->received = 0;
    return 0;
}

int listener(u16& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 4) != 0)
        std::abort();
    socklen_t len = sizeof(addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Answers every connection with the reply until told to stop.
void serve(int listenFd, const uint8_t* data, size_t size, const std::atomic<bool>& stop)
{
    while (!stop)
    {
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ::send(fd, data, size, MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        // Drain the request so the close does not reset the connection
        // before the reply is read.
        char sink[1024];
        for (int i = 0; i < 100; ++i)
        {
            pollfd q{fd, POLLIN, 0};
            if (::poll(&q, 1, 10) > 0 && ::recv(fd, sink, sizeof(sink), 0) <= 0)
                break;
        }
        ::close(fd);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string lowered(reinterpret_cast<const char*>(data), size);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered.find("location") != std::string::npos)
        return 0;

    static u16 port = 0;
    static const int listenFd = listener(port);
    http::startup(14);
    http::setIdleTimeoutMilliseconds(2000);

    std::atomic<bool> stop{false};
    std::thread server(serve, listenFd, data, size, std::cref(stop));
    char buffer[64];
    Delivered delivered;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    http::Connection* c =
        http::createConnection(url.c_str(), http::METHOD_GET, buffer, sizeof(buffer), countBody, &delivered);
    if (!c)
        std::abort();
    http::startConnection(c);
    http::waitForConnection(c);
    u32 received = 0;
    u32 length = 0;
    http::getConnectionProgress(c, &received, &length);
    const http::Error error = http::getConnectionError(c);
    http::deleteConnection(c);
    stop = true;
    server.join();

    if (delivered.bytes > received)
        std::abort();
    if (error == http::ERROR_NONE && length != 0 && received != length)
        std::abort();
    return 0;
}
