#include "HttpTestServer.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace QANTest
{

ScriptedHttpServer::ScriptedHttpServer()
{
    // Close-on-exec keeps the listener out of child processes the tests start; a copy there would
    // hold the port open after this server closed it.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_listen, 8) != 0)
        return;
    socklen_t len = sizeof(addr);
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, as serve() uses m_listen from its first step. Clients that connect earlier
    // wait in the listen queue.
    m_thread = std::thread([this] { serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // The order matters: the accepting thread appends to m_workers, so it is joined before the
    // list is walked without the lock. The listener is closed when nothing polls it any more.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

std::string ScriptedHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void ScriptedHttpServer::route(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_routes[path] = reply;
}

ScriptedHttpServer::Reply ScriptedHttpServer::ok(const std::string& body, const std::string& extraFields)
{
    Reply r;
    // extraFields goes in as it is, so each field needs its own \r\n: with "A: b\r\n" the \r\n
    // added after it becomes the empty line that ends the header.
    r.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraFields + "\r\n" + body;
    return r;
}

std::vector<std::string> ScriptedHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

std::string ScriptedHttpServer::lastRequest() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastRequest;
}

void ScriptedHttpServer::serve()
{
    while (!m_stop)
    {
        // The 20 ms limit brings the loop back to m_stop; a blocking accept would leave the
        // destructor waiting for another client.
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A connection of its own thread: a slow reply must not hold up the
        // next request.
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.emplace_back([this, fd] {
            answer(fd);
            ::close(fd);
        });
    }
}

void ScriptedHttpServer::answer(int fd)
{
    std::string request;
    char buffer[4096];
    // The header may come in several pieces. A client that closes before its empty line gets no
    // reply and leaves no record.
    while (request.find("\r\n\r\n") == std::string::npos && !m_stop)
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    const size_t sp1 = line.find(' ');
    // For "GET /a HTTP/1.1" sp1 is 3 and sp2 is 6, so the path is the 6 - 3 - 1 = 2 characters
    // from index 4. A query string stays in the path, so a route must include it to match.
    const size_t sp2 = line.find(' ', sp1 + 1);
    const std::string method = line.substr(0, sp1);
    const std::string path = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // The reply is copied and the lock dropped before sending; otherwise a trickled reply would
    // hold up route(), requests() and the other connections.
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(line);
        m_lastRequest = request;
        const auto it = m_routes.find(path);
        if (it != m_routes.end())
            reply = it->second;
        else
            reply.bytes = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
    }
    std::string bytes = reply.bytes;
    if (method == "HEAD" && !reply.headBytes.empty())
        bytes = reply.headBytes;
    else if (method == "HEAD")
    {
        // The + 4 keeps the empty line, without which the client would wait for more fields. Bytes
        // with no empty line go out whole.
        const size_t end = bytes.find("\r\n\r\n");
        if (end != std::string::npos)
            bytes.resize(end + 4);
    }
    auto sendAll = [&](const char* data, size_t size) {
        while (size > 0)
        {
            // send may take fewer bytes than given, hence the loop. MSG_NOSIGNAL makes a client
            // that hung up an error return; SIGPIPE would by default end the test process.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    };
    // Example: 10 bytes with trickleAfter 4, trickleBytes 3 and trickleMs 20 go out as 4 at once,
    // then 3 and 3, each after a pause.
    const size_t first = reply.trickleMs > 0 ? std::min<size_t>(reply.trickleAfter, bytes.size()) : bytes.size();
    if (!sendAll(bytes.data(), first))
        return;
    for (size_t at = first; at < bytes.size() && !m_stop;)
    {
        // Short steps let a stop cut the pause. It is rounded up to a multiple of 5, so 12 ms
        // becomes three steps, 15 ms.
        for (u32 waited = 0; waited < reply.trickleMs && !m_stop; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t n = std::min<size_t>(reply.trickleBytes, bytes.size() - at);
        if (!sendAll(bytes.data() + at, n))
            return;
        at += n;
    }
    for (u32 waited = 0; waited < reply.holdMs && !m_stop; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

namespace
{

// http.server with its listening socket wrapped in TLS; prints the same
// start-up line as the plain server.
const char* const kSecureServerScript = R"(import functools, http.server, ssl, sys, threading
directory, certificate, key, log = sys.argv[1:5]
lock = threading.Lock()
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def log_request(self, code='-', size='-'):
        if log:
            with lock, open(log, 'a') as out:
                out.write('%s %s\n' % (self.requestline, getattr(code, 'value', code)))
    def to_plain(self):
        if self.path != '/to-plain':
            return False
        self.send_response(302)
        self.send_header('Location', 'http://127.0.0.1:9/plain')
        self.send_header('Content-Length', '0')
        self.end_headers()
        return True
    def do_GET(self):
        if not self.to_plain():
            super().do_GET()
    def do_HEAD(self):
        if not self.to_plain():
            super().do_HEAD()
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(certificate, key)
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=directory))
server.socket = context.wrap_socket(server.socket, server_side=True)
port = server.server_address[1]
print('Serving HTTPS on 127.0.0.1 port %d (https://127.0.0.1:%d/) ...' % (port, port), flush=True)
server.serve_forever()
)";

} // namespace

PythonHttpServer::PythonHttpServer(const std::string& directory, const std::string& certificate,
                                   const std::string& key, const std::string& requestLog)
    : m_secure(!certificate.empty()), m_requestLog(requestLog)
{
    int out[2];
    if (::pipe(out) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Its request log goes to stderr: not for the test's output.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -u: the start-up line reaches the pipe at once.
    const char* plainArgv[] = {"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                               directory.c_str(), nullptr};
    // With -c, sys.argv[0] is "-c" itself, so these four land in sys.argv[1:5]. The script unpacks
    // exactly four, so the log is passed even when empty.
    const char* secureArgv[] = {"python3",           "-u",        "-c",           kSecureServerScript,
                                directory.c_str(),   certificate.c_str(), key.c_str(), requestLog.c_str(),
                                nullptr};
    const char** argv = m_secure ? secureArgv : plainArgv;
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
    // The parent's write end is closed as well: while it is open, a child that died early would
    // give no end of file, and the loop below would wait out its 20 seconds.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0)
    {
        ::close(out[0]);
        return;
    }
    m_pid = pid;
    // "Serving HTTP on 127.0.0.1 port 43125 (http://127.0.0.1:43125/) ..."
    std::string text;
    char buffer[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find(") ...") == std::string::npos && std::chrono::steady_clock::now() < until)
    {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(out[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    // The read end stays open while the server runs: it may write more.
    m_output = out[0];
    // stoul starts after the 6 characters of " port " and stops at the first non-digit, so " port
    // 43125 (http" gives 43125. Without the line m_port stays 0 and running() is false.
    const size_t at = text.find(" port ");
    if (at != std::string::npos)
        m_port = static_cast<u16>(std::stoul(text.substr(at + 6)));
}

PythonHttpServer::~PythonHttpServer()
{
    // Waiting after the signal reaps the child, so no zombie is left behind.
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
}

std::string PythonHttpServer::url(const std::string& path) const
{
    return (m_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

std::vector<std::string> PythonHttpServer::requests() const
{
    std::vector<std::string> lines;
    // Read anew at each call, as the child keeps appending. A log that cannot be opened gives an
    // empty list.
    std::ifstream in(m_requestLog);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool makeTestCertificates(const std::string& directory)
{
    // Quoted for the shell that std::system runs, so a directory with spaces stays one argument.
    const std::string d = "'" + directory + "'";
    {
        std::FILE* extensions = std::fopen((directory + "/server.ext").c_str(), "w");
        if (!extensions)
            return false;
        std::fputs("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                   "extendedKeyUsage=serverAuth\n",
                   extensions);
        // Closed before openssl runs, as the text may sit in the stdio buffer until then.
        std::fclose(extensions);
    }
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The order counts: the last command signs server.csr from the second with ca.pem and ca.key
    // from the first.
    const std::string commands[] = {
        "openssl req -x509" + ec + " -keyout " + d + "/ca.key -out " + d + "/ca.pem -days 2 -subj '/CN=QK test CA'" +
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign",
        "openssl req" + ec + " -keyout " + d + "/server.key -out " + d + "/server.csr -subj '/CN=127.0.0.1'",
        "openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.pem -CAkey " + d + "/ca.key -CAcreateserial" +
            " -out " + d + "/server.pem -days 2 -extfile " + d + "/server.ext",
    };
    for (const std::string& command : commands)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
            return false;
    return true;
}

std::string patternBytes(size_t size)
{
    std::string bytes(size, '\0');
    // 251 is prime, so the pattern does not line up with usual buffer sizes: losing 4096 bytes
    // shifts the values by 4096 - 16 * 251 = 80, where a period of 256 would hide the loss.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 251);
    return bytes;
}

} // namespace QANTest
