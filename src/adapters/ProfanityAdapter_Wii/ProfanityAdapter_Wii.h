#pragma once

#include "engine/AdaptersInterfaces/ProfanityAdapter.h"

#include <functional>
#include <vector>

namespace QAN
{

// The console's profanity check over the network service. The service only
// runs while the shared HTTP library is down, so the adapter borrows the
// HTTP connection at the online dance-floor owner's priority, pauses that
// client, shuts the library down, runs the check and puts everything back.
class ProfanityAdapter_Wii : public ProfanityAdapter
{
public:
    enum eCheckStatus : s32
    {
        CHECK_STATUS_READY = 0,
        CHECK_STATUS_INIT = 1,
        CHECK_STATUS_START = 2,
        CHECK_STATUS_INPROGRESS = 3,
    };

    // The network manager's states the check waits on.
    static constexpr int NETWORK_RUNNING = 7;
    static constexpr int NETWORK_ERROR = 8;

    // The online services around the check. The network manager is the
    // game's own; the shop connection manager and online dance-floor client
    // plug in here, and where one is absent its default answers as an idle,
    // healthy service.
    struct Environment
    {
        std::function<int()> networkState = &ProfanityAdapter_Wii::gameNetworkState;
        std::function<bool()> shopConnectionPaused = [] { return true; };
        std::function<void(int)> setOnlineClientPaused = [](int) {};
        std::function<bool()> onlineClientHasConnectionError = [] { return false; };
        // Hands the service's error to the network manager's error record.
        std::function<void(s32)> recordServiceError = &ProfanityAdapter_Wii::recordGameNetworkError;
    };

    // The game's network manager's state, and its error record.
    static int gameNetworkState();
    static void recordGameNetworkError(s32 error);

    ProfanityAdapter_Wii();
    ~ProfanityAdapter_Wii() override;

    void update() override;
    e_WordsCheckResult requestWordsCheck(const std::vector<String8>& words, std::vector<int>& results) override;

    void setEnvironment(Environment environment) { m_environment = std::move(environment); }
    const Environment& getEnvironment() const { return m_environment; }
    eCheckStatus getStatus() const { return m_status; }

private:
    void pauseNHTTP();
    void startWordsCheck();
    void updateWordsCheck();
    void handleWordsCheckSuccess();
    void resumeNHTTP(e_WordsCheckResult result);
    void freeWords();

    u32 m_numWords = 0;
    std::vector<int>* m_checkedWords = nullptr;
    std::vector<char> m_wordsCheckResultBytes;
    s32 m_numBadWords = 0;
    std::vector<std::vector<u16>> m_wordsUTF16;
    eCheckStatus m_status = CHECK_STATUS_READY;
    s32 m_resumeNHTTP = 0;
    Environment m_environment;
};

} // namespace QAN
