#pragma once

// Host stand-in for the console network service's profanity check. The
// `file` back end checks each word against the word list "profanity.txt" in
// the save root (one word per line, '#' starts a comment line; ASCII letters
// compare without case) and answers on a worker thread, as the service does
// over the network.

#include "core/Types.h"

#include <string>

namespace profanity
{

enum State : s32
{
    State_NotRunning = 0,
    State_Running = 1,
    State_Success = 2,
    State_Failed = 3,
};

// Where the word list is looked for. Safe to call again.
void init(const char* saveRoot);
// Waits for a running check and forgets its answer.
void shutdown();

// Starts a check of `count` zero-terminated UTF-16 words. When it ends,
// results[i] is 0 for a word that passed and 1 for a rejected one, and
// *badWords the number rejected. Answers 1 when accepted, 0 when a check is
// already running or an argument is unusable. `region`, `timeoutMs` and
// `flags` are accepted and not used by this back end.
int checkProfanityExAsync(const u16* const* words, int count, const char* region, int timeoutMs, char* results,
                          int* badWords, int flags);
// The current check's state. A final state (success or failed) is answered
// once; afterwards the service is not running.
State checkProfanityProcess();

// Host and tests: the next check fails as a service error would.
void failNextCheck();
// The last service error code (0: none); reading it clears it.
s32 takeLastError();

} // namespace profanity
