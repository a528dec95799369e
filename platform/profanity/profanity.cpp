/*
 * Checks words against a list file on a worker thread, one check at a time. checkProfanityExAsync
 * moves the state from not running to running, the worker sets success or failed, and
 * checkProfanityProcess hands that answer out once and frees the service for the next check. The
 * shared state is guarded by the service's mutex, while the worker is joined outside it.
 */
#include "platform/profanity/profanity.h"

#include "platform/os/work.h"

#include <fstream>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace profanity
{

namespace
{

constexpr s32 PROFANITY_SERVICE_ERROR = -20100;

struct Service
{
    std::mutex lock;
    std::string root = ".";
    std::thread worker;
    State state = State_NotRunning;
    bool failNext = false;
    s32 lastError = 0;
};

Service& service()
{
    static Service s;
    return s;
}

std::u16string profanityFold(std::u16string word)
{
    for (char16_t& c : word)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return word;
}

// ASCII words only in the list file are folded; other bytes are kept as
// Latin-1 units, which is enough for the list's own test words.
bool profanityLoadList(const std::string& root, std::set<std::u16string>& words)
{
    std::ifstream in(root + "/profanity.txt");
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        // Only a '#' in the first column starts a comment, since leading blanks are not trimmed.
        if (line.empty() || line[0] == '#')
            continue;
        std::u16string word;
        for (unsigned char c : line)
            word.push_back(static_cast<char16_t>(c));
        words.insert(profanityFold(word));
    }
    return true;
}

void joinWorker(Service& s)
{
    if (s.worker.joinable())
        s.worker.join();
}

} // namespace

void init(const char* saveRoot)
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.root = saveRoot ? saveRoot : ".";
}

void shutdown()
{
    Service& s = service();
    // Joined before taking the lock: the worker needs that lock to store its answer, so joining
    // while holding it would deadlock.
    joinWorker(s);
    std::lock_guard<std::mutex> guard(s.lock);
    s.state = State_NotRunning;
    s.failNext = false;
    s.lastError = 0;
}

int checkProfanityExAsync(const u16* const* words, int count, const char*, int, char* results, int* badWords, int)
{
    Service& s = service();
    if (count <= 0 || !words || !results || !badWords)
        return 0;
    // The words are copied, so the caller may free them after the call. `results` and `badWords`
    // are written by the worker and must stay valid until a final state is seen or shutdown
    // returns.
    std::vector<std::u16string> copies;
    for (int i = 0; i < count; ++i)
    {
        if (!words[i])
            return 0;
        std::u16string word;
        for (const u16* c = words[i]; *c; ++c)
            word.push_back(static_cast<char16_t>(*c));
        copies.push_back(std::move(word));
    }
    std::string root;
    bool fail = false;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // A finished check whose answer has not been collected also refuses a new one.
        if (s.state != State_NotRunning)
            return 0;
        s.state = State_Running;
        root = s.root;
        // Taken only once the check is accepted, so a refused call leaves the requested failure
        // pending.
        fail = s.failNext;
        s.failNext = false;
    }
    // A worker that has finished stays joinable until joined, and assigning a new thread over a
    // joinable one would terminate the process.
    joinWorker(s);
    // A fixed-step run waits for the check like any other worker, so the
    // frame that sees its end is the same on every run.
    static os::WorkLane* const lane = os::workLane("profanity");
    os::workQueued(lane);
    s.worker = std::thread([&s, copies = std::move(copies), root, fail, results, badWords] {
        std::set<std::u16string> list;
        // A requested failure and an unreadable list end alike: `results` and `badWords` stay
        // untouched and the error code is set.
        const bool ok = !fail && profanityLoadList(root, list);
        int bad = 0;
        if (ok)
            for (size_t i = 0; i < copies.size(); ++i)
            {
                const bool rejected = list.count(profanityFold(copies[i])) != 0;
                results[i] = rejected ? 1 : 0;
                bad += rejected ? 1 : 0;
            }
        std::lock_guard<std::mutex> guard(s.lock);
        if (ok)
            *badWords = bad;
        else
            s.lastError = PROFANITY_SERVICE_ERROR;
        s.state = ok ? State_Success : State_Failed;
        // Reported after the state is final, so a loop released by settleWork finds the answer
        // instead of a running check.
        os::workDone(lane);
    });
    return 1;
}

State checkProfanityProcess()
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    const State state = s.state;
    // Collecting a final state reopens the service; a running state is left as it is.
    if (state == State_Success || state == State_Failed)
        s.state = State_NotRunning;
    return state;
}

void failNextCheck()
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    s.failNext = true;
}

s32 takeLastError()
{
    Service& s = service();
    std::lock_guard<std::mutex> guard(s.lock);
    const s32 error = s.lastError;
    s.lastError = 0;
    return error;
}

} // namespace profanity
