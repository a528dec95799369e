/*
 * Runs one profanity check at a time as a small state machine that update() moves on by one step
 * per call. requestWordsCheck converts the words to UTF-16 and arms the INIT step, which waits for
 * the network and borrows the HTTP connection. START hands the words to the service once the HTTP
 * library is down, and INPROGRESS polls for the answer. Once the online client has been paused, a
 * check ends through resumeNHTTP, which undoes the borrowing and publishes the result. The
 * caller's results vector is kept by address, so it must outlive the check.
 */
#include "adapters/ProfanityAdapter_Wii/ProfanityAdapter_Wii.h"

#include "online/WiiNetworkManager.h"

#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/os/os.h"
#include "platform/profanity/enc.h"
#include "platform/profanity/profanity.h"

namespace QAN
{

int ProfanityAdapter_Wii::gameNetworkState()
{
    const WiiNetworkManager* network = WiiNetworkManager::Instance();
    // A missing manager counts as NETWORK_ERROR, so a check requested without one ends as
    // FAILED_UNKNOWN at the next update() instead of waiting.
    return network ? network->GetState() : NETWORK_ERROR;
}

void ProfanityAdapter_Wii::recordGameNetworkError(s32 error)
{
    WiiNetworkManager* network = WiiNetworkManager::Instance();
    if (network && error != 0)
        network->SetUserError(error);
}

ProfanityAdapter_Wii::ProfanityAdapter_Wii() = default;

ProfanityAdapter_Wii::~ProfanityAdapter_Wii()
{
    // The service writes into our result bytes until it reports its end.
    if (m_status == CHECK_STATUS_INPROGRESS)
        while (profanity::checkProfanityProcess() == profanity::State_Running)
            os::sleepMilliseconds(1);
}

void ProfanityAdapter_Wii::freeWords()
{
    // clear() alone keeps the outer vector's capacity; shrink_to_fit asks for that memory back
    // too.
    m_wordsUTF16.clear();
    m_wordsUTF16.shrink_to_fit();
}

// INPROGRESS means the request was accepted. One word that cannot be converted rejects the whole
// list, and results is then left untouched.
ProfanityAdapter::e_WordsCheckResult ProfanityAdapter_Wii::requestWordsCheck(const std::vector<String8>& words,
                                                                             std::vector<int>& results)
{
    // The service may be writing into the buffers of the running check.
    if (m_wordsCheckResult == e_WORDSCHECK_RESULT_INPROGRESS)
        return e_WORDSCHECK_RESULT_FAILED_ALREADY_PROCESSING;
    m_numWords = u32(words.size());
    m_checkedWords = &results;
    freeWords();
    m_wordsUTF16.reserve(words.size());
    for (const String8& word : words)
    {
        s32 length = 0;
        s32 sourceLength = -1;
        // With no destination this pass only measures: length comes back as the number of UTF-16
        // units. Both counts go in by address, so sourceLength is set to -1 again before the
        // converting pass.
        if (enc::convertStringUtf8ToUtf16(nullptr, &length, word.cStr(), &sourceLength) != enc::Result_Ok)
        {
            freeWords();
            m_wordsCheckResult = e_WORDSCHECK_RESULT_FAILED_ENCODING;
            return m_wordsCheckResult;
        }
        // One unit more than measured leaves room for the terminator: a word of 5 units gets 6
        // elements, with units[5] = 0.
        std::vector<u16> units(size_t(length) + 1, 0);
        sourceLength = -1;
        if (enc::convertStringUtf8ToUtf16(units.data(), &length, word.cStr(), &sourceLength) != enc::Result_Ok)
        {
            freeWords();
            m_wordsCheckResult = e_WORDSCHECK_RESULT_FAILED_ENCODING;
            return m_wordsCheckResult;
        }
        units[size_t(length)] = 0;
        m_wordsUTF16.push_back(std::move(units));
    }
    m_wordsCheckResultBytes.assign(words.size(), 0);
    m_status = CHECK_STATUS_INIT;
    m_wordsCheckResult = e_WORDSCHECK_RESULT_INPROGRESS;
    return m_wordsCheckResult;
}

void ProfanityAdapter_Wii::update()
{
    if (m_wordsCheckResult != e_WORDSCHECK_RESULT_INPROGRESS)
        return;
    switch (m_status)
    {
    case CHECK_STATUS_INIT:
    {
        // In network states other than these two the check stays in INIT and looks again at the
        // next update().
        const int network = m_environment.networkState();
        if (network == NETWORK_RUNNING)
            pauseNHTTP();
        else if (network == NETWORK_ERROR)
        {
            m_status = CHECK_STATUS_READY;
            freeWords();
            m_wordsCheckResult = e_WORDSCHECK_RESULT_FAILED_UNKNOWN;
        }
        break;
    }
    case CHECK_STATUS_START:
        startWordsCheck();
        break;
    case CHECK_STATUS_INPROGRESS:
        updateWordsCheck();
        break;
    default:
        break;
    }
}

void ProfanityAdapter_Wii::pauseNHTTP()
{
    // The early returns here leave m_status at INIT, so the whole step is tried again at the next
    // update().
    if (!m_environment.shopConnectionPaused())
        return;
    // With the HTTP library down nobody holds its connection and there is
    // nothing to borrow; the library only hands it over while it runs.
    if (NHTTP::IsInitialized())
    {
        if (NHTTP::IsInControl(NHTTP::eGVX))
            return;
        if (!NHTTP::TakeControl(NHTTP::eGVX, nullptr))
            return;
    }
    m_environment.setOnlineClientPaused(1);
    if (m_environment.onlineClientHasConnectionError())
    {
        freeWords();
        resumeNHTTP(e_WORDSCHECK_RESULT_FAILED_UNKNOWN);
        return;
    }
    if (NHTTP::IsInitialized())
    {
        NHTTP::Cleanup();
        // Remembers that the library was running before, so resumeNHTTP starts it again only in
        // that case.
        m_resumeNHTTP = 1;
    }
    m_status = CHECK_STATUS_START;
}

void ProfanityAdapter_Wii::startWordsCheck()
{
    // Stays in START until the library reports itself down; the service is not called before that.
    if (NHTTP::IsInitialized())
        return;
    std::vector<const u16*> words;
    words.reserve(m_wordsUTF16.size());
    for (const std::vector<u16>& word : m_wordsUTF16)
        words.push_back(word.data());
    const int accepted = profanity::checkProfanityExAsync(words.data(), int(words.size()), nullptr, -1,
                                                          m_wordsCheckResultBytes.data(), &m_numBadWords, 0xFF);
    // The service copied the words either way.
    freeWords();
    if (accepted == 1)
        m_status = CHECK_STATUS_INPROGRESS;
    else
        resumeNHTTP(e_WORDSCHECK_RESULT_FAILED_ALREADY_PROCESSING);
}

void ProfanityAdapter_Wii::updateWordsCheck()
{
    switch (profanity::checkProfanityProcess())
    {
    case profanity::State_Success:
        handleWordsCheckSuccess();
        resumeNHTTP(e_WORDSCHECK_RESULT_SUCCESS);
        break;
    case profanity::State_NotRunning:
    case profanity::State_Failed:
        // The error is taken before resumeNHTTP starts the HTTP library again and ends the check.
        m_environment.recordServiceError(profanity::takeLastError());
        resumeNHTTP(e_WORDSCHECK_RESULT_FAILED_UNKNOWN);
        break;
    default:
        break;
    }
}

void ProfanityAdapter_Wii::handleWordsCheckSuccess()
{
    if (!m_checkedWords)
        return;
    m_checkedWords->resize(m_wordsCheckResultBytes.size());
    // The meaning is turned round for the caller: a zero byte becomes 1 and a non-zero byte 0, so
    // bytes 0, 1, 0 give 1, 0, 1.
    for (size_t i = 0; i < m_wordsCheckResultBytes.size(); ++i)
        (*m_checkedWords)[i] = m_wordsCheckResultBytes[i] == 0 ? 1 : 0;
}

// Undoes pauseNHTTP: the library comes up first, then the client is unpaused and control is given
// back. The result is set last, and from then on update() idles and a new request is accepted.
void ProfanityAdapter_Wii::resumeNHTTP(e_WordsCheckResult result)
{
    if (m_resumeNHTTP)
    {
        NHTTP::Startup();
        m_resumeNHTTP = 0;
    }
    m_environment.setOnlineClientPaused(0);
    NHTTP::ReleaseControl(NHTTP::eGVX);
    m_status = CHECK_STATUS_READY;
    m_wordsCheckResult = result;
}

} // namespace QAN
