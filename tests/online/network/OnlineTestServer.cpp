/*
 * Runs a Python HTTPS server as a child process and points the game's network code at it. The
 * constructor prepares a temporary folder, spawns the script and learns the port from the child's
 * stderr; the URLs, the configuration text and the logs read back all derive from that folder and
 * port. goOnline feeds the configuration into process-wide objects, trackingFrame then steps the
 * tracking client over that connection, and goOffline resets the shared state before another
 * server is used.
 */
#include "online/network/OnlineTestServer.h"

#include "online/OnlineConfig.h"
#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "online/tracking/Wii/TRK_Plovera.h"
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"
#include "platform/http/HttpTestServer.h"
#include "platform/ec/ec.h"
#include "platform/http/http.h"
#include "platform/net/net.h"
#include "platform/os/os.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace QANTest
{

// Each early return leaves m_port at 0, which is how running() tells the caller that start-up
// failed.
OnlineTestServer::OnlineTestServer(const std::vector<std::string>& extraArguments)
{
    char pattern[] = "/tmp/qk_online_XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array. On
    // failure m_folder stays empty and the destructor has nothing to remove.
    if (!::mkdtemp(pattern))
        return;
    m_folder = pattern;
    m_caFile = m_folder + "/ca.pem";
    if (!makeTestCertificates(m_folder))
        return;
    {
        // The enclosing block closes the stream, so the file is fully written before the child is
        // spawned to read it.
        std::ofstream accounts(m_folder + "/server.cfg");
        accounts << "account_user=" << ACCOUNT_USER << "\naccount_password=" << ACCOUNT_PASSWORD
                 << "\nrequest_user=" << REQUEST_USER << "\nrequest_password=" << REQUEST_PASSWORD
                 << "\ntracking_product=" << TRACKING_PRODUCT << "\ntracking_password=" << TRACKING_PASSWORD << "\n";
    }
    int err[2];
    if (::pipe(err) != 0)
        return;
    const std::string config = m_folder + "/server.cfg";
    const std::string cert = m_folder + "/server.pem";
    const std::string key = m_folder + "/server.key";
    const std::string log = m_folder + "/requests.log";
    const std::string tags = m_folder + "/tags.log";
    // -u turns off Python's output buffering, so the line with the port is not held back.
    std::vector<std::string> args = {"python3", "-u", QK_ONLINE_SERVER_SCRIPT, "--config", config, "--cert", cert,
                                     "--key",   key,  "--log",                 log,        "--tags", tags};
    args.insert(args.end(), extraArguments.begin(), extraArguments.end());
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must not change from here until the
    // spawn.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the pipe's write end; the parent reads from err[0].
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (rc != 0)
    {
        ::close(err[0]);
        return;
    }
    // Stored before the port is known, so the destructor also ends a server that never announces
    // one.
    m_pid = pid;
    // "listening on 127.0.0.1:PORT"
    std::string text;
    char buffer[256];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A read can end in the middle of the port number, so reading goes on until the newline shows
    // that the line is complete.
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
    {
        // The short poll lets the loop check its deadline even when the server writes nothing.
        pollfd p{err[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(err[0], buffer, sizeof(buffer));
        // Zero means end of file: the parent has closed its own write end, so a child that exits
        // early ends the wait at once.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(err[0]);
    const size_t at = text.find("127.0.0.1:");
    if (at != std::string::npos)
        m_port = static_cast<u16>(std::stoul(text.substr(at + 10)));
}

OnlineTestServer::~OnlineTestServer()
{
    // The server has to be gone before its folder is removed, as its logs are in there.
    stop();
    if (!m_folder.empty())
    {
        // The error_code overload reports file system errors without throwing, which suits a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

void OnlineTestServer::stop()
{
    // The guard makes a second call do nothing, and keeps kill from getting -1, which would signal
    // every process it may reach.
    if (m_pid > 0)
    {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        // waitpid has reaped the child by now, so its number may be reused and must not be kept.
        m_pid = -1;
    }
}

std::string OnlineTestServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

std::string OnlineTestServer::gameConfig() const
{
    return "login_url=" + url("/login") + "\ntoken_url=" + url("/token") + "\naccount_user=" + ACCOUNT_USER +
           "\naccount_password=" + ACCOUNT_PASSWORD + "\nrequest_user=" + REQUEST_USER +
           "\nrequest_password=" + REQUEST_PASSWORD + "\ntracking_url=" + url("/tracking") +
           "\ntracking_product=" + TRACKING_PRODUCT + "\ntracking_password=" + TRACKING_PASSWORD +
           "\ngvx_url=" + url("/gvx/") + "\nshop_url=" + url("/") + "\n";
}

namespace
{

std::vector<std::string> readLines(const std::string& path)
{
    // A file that cannot be opened gives an empty list, the same as an empty log.
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::vector<std::string> OnlineTestServer::log() const { return readLines(m_folder + "/requests.log"); }

std::vector<std::string> OnlineTestServer::tags() const { return readLines(m_folder + "/tags.log"); }

bool goOnline(const OnlineTestServer& server)
{
    using namespace QAN;
    if (!server.running() || !http::setExtraCaFile(server.caFile().c_str()))
        return false;
    // Parsed in full before apply, so a rejected text leaves the game's settings alone.
    OnlineConfig config;
    std::string error;
    const std::string text = server.gameConfig();
    if (!config.parse(text.data(), text.size(), &error))
        return false;
    config.apply();
    WiiNetworkManager* network = WiiNetworkManager::Instance();
    // At most 2000 rounds with a 2 ms sleep, so about 4 s plus the time spent in Update; an error
    // ends it early.
    for (int i = 0; i < 2000 && !network->IsRunning() && !network->HasError(); ++i)
    {
        network->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return network->IsRunning();
}

void goOffline()
{
    using namespace QAN;
    WiiNetworkManager::destroy();
    // A network restart stops the library with the holder kept: started
    // again so the holder can be let go.
    NHTTP::Startup();
    // The current holder is not looked up; control is released for each priority below eMAX
    // instead.
    for (s32 owner = 0; owner < NHTTP::eMAX; ++owner)
        NHTTP::ReleaseControl(static_cast<NHTTP::eOwnerPriority>(owner));
    NHTTP::Cleanup();
    net::reset();
    http::clearAllowedHosts();
    http::setExtraCaFile("");
    NHTTPREQUEST::mo_instance.SetCredentials("", "");
    TRKPLOVERA::GetInstance().SetService("", "", "");
    ec::setServer("", "", "");
}

void trackingFrame(f64 seconds, bool settle)
{
    using namespace QAN;
    // The clock moves first, so the client's frame already sees the new time.
    os::advanceClock(static_cast<os::Tick>(seconds * os::TIMER_CLOCK));
    TRKPLOVERA::GetInstance().RunOneFrame();
    // Generous: a loaded machine may take long to answer, and a reply read
    // a frame late would move every later time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (settle && NHTTP::IsInControl(NHTTP::eTRACKING) && std::chrono::steady_clock::now() < until)
    {
        // Only the status is watched here; a finished reply is left for the next call's
        // RunOneFrame to read.
        const NHTTPConnectionStatus s = NHTTPREQUEST::mo_instance.GetConnectionStatus(NHTTP::eTRACKING);
        if (s == NHTTP_STATUS_COMPLETE || s == NHTTP_STATUS_ERROR || s == http::STATUS_IDLE)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace QANTest
