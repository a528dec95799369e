#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/strings/String8.h"

#include <vector>

namespace QAN
{

// Checks player-chosen words against the online service's profanity filter.
// A check is asynchronous: requestWordsCheck submits the words, update
// advances the check each frame and the caller polls getWordsCheckResult
// until it is final; `results` then holds one verdict per word (1 passed,
// 0 rejected) and must stay alive until then.
class ProfanityAdapter : public TemplateSingleton<ProfanityAdapter>
{
public:
    enum e_WordsCheckResult : s32
    {
        e_WORDSCHECK_RESULT_NONE = 0,
        e_WORDSCHECK_RESULT_SUCCESS = 1,
        e_WORDSCHECK_RESULT_INPROGRESS = 2,
        e_WORDSCHECK_RESULT_FAILED_ALREADY_PROCESSING = 3,
        e_WORDSCHECK_RESULT_FAILED_ENCODING = 4,
        e_WORDSCHECK_RESULT_FAILED_UNKNOWN = 5,
    };

    ~ProfanityAdapter() override = default;
    virtual void update() {}
    // Answers this request's own fate: in progress when accepted, a failure
    // otherwise. A request made while a check runs is refused with
    // e_WORDSCHECK_RESULT_FAILED_ALREADY_PROCESSING and leaves the running
    // check, and the overall result, alone.
    virtual e_WordsCheckResult requestWordsCheck(const std::vector<String8>& words, std::vector<int>& results) = 0;
    e_WordsCheckResult getWordsCheckResult() const { return m_wordsCheckResult; }

protected:
    e_WordsCheckResult m_wordsCheckResult = e_WORDSCHECK_RESULT_NONE;
};

} // namespace QAN
