/*
 * Presents a running HTTP download as a readable file. open checks the address and asks the
 * registered provider for a request; reads, seeks and length queries then go through that request
 * to its result, whose memory file fills while they run. A null m_request is the closed state.
 * close gives the request back to the provider it came from, so that provider has to outlive the
 * open file.
 */
#include "engine/file/HttpFile/HttpFile.h"

#include "core/Log.h"
#include "core/file/RWFile.h"
#include "core/file/URL.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/HTTPFileRequest.h"
#include "engine/file/HttpFile/HTTPFileRequestResult.h"
#include "engine/file/HttpFile/HTTPFileServiceProvider.h"
#include "platform/os/os.h"

#include <limits>

namespace QAN
{

HttpFile::HttpFile() = default;

HttpFile::~HttpFile() { close(); }

bool HttpFile::open(const URL& url, u32, u32)
{
    // An earlier download ends even if the new address is then refused, so a failed open leaves
    // the file closed.
    close();
    // Pictures and videos named by downloaded data reach here: only the
    // hosts the player's settings allow.
    if (!ContentAccessPolicy::isUrlAllowed(url.cStr()))
    {
        QAN_LOG_ERROR("HttpFile: '%s' is not an address of an allowed host", url.cStr());
        return false;
    }
    HTTPFileServiceProvider* provider = HTTPFileServiceProvider::getptr();
    if (!provider)
        return false;
    m_request = provider->requestFile(url, m_maxLength);
    if (!m_request)
        return false;
    m_provider = provider;
    m_tell = 0;
    return true;
}

// Clearing both pointers makes a second call do nothing, which the destructor relies on after an
// explicit close.
void HttpFile::close()
{
    if (!m_request)
        return;
    if (m_provider)
        m_provider->disposeRequest(m_request);
    m_request = nullptr;
    m_provider = nullptr;
}

bool HttpFile::read(void* buffer, u32 size, u32* readCount)
{
    // Set before any exit, so a failed read still reports a count of 0.
    if (readCount)
        *readCount = 0;
    HTTPFileRequestResult* result = m_request ? m_request->getResult() : nullptr;
    if (!result || !result->m_fileOK)
        return false;
    // Waits on the real-time base: the bytes come from the network, not the game.
    const f64 start = HTTPFileRequest::now();
    // Tested once before the loop, so bytes that are already there cost no sleep. After that the
    // calling thread blocks in steps of 10 ms; with the default 2000 ms that is about 200 steps.
    bool there = result->m_file->peek_read(size);
    while (!there && 1000.0 * (HTTPFileRequest::now() - start) <= m_timeoutInMs)
    {
        os::sleepMilliseconds(10);
        there = result->m_file->peek_read(size);
    }
    return result->m_file->read(buffer, size, readCount);
}

bool HttpFile::read(void* buffer, u32 size)
{
    u32 done = 0;
    return read(buffer, size, &done) && done == size;
}

u64 HttpFile::getLength() const
{
    HTTPFileRequestResult* result = m_request ? m_request->getResult() : nullptr;
    return result && result->m_length > 0 ? static_cast<u64>(result->m_length) : 0;
}

u64 HttpFile::getAvailableLength() const
{
    HTTPFileRequestResult* result = m_request ? m_request->getResult() : nullptr;
    return result ? static_cast<u64>(result->getAvailableLength()) : 0;
}

u64 HttpFile::seek(s64 offset, u16 mode)
{
    HTTPFileRequestResult* result = m_request ? m_request->getResult() : nullptr;
    if (!result || !result->m_fileOK)
        return m_tell;
    RWFile* file = result->m_file;
    s64 position = 0;
    if (mode == SEEKMODE_CURRENT)
    {
        // Forward for a positive offset, as every other file of the engine.
        const s64 current = file->read_seek(0, SEEKMODE_CURRENT);
        // The move becomes an absolute one: at position 100 an offset of -30 gives target 70. A
        // sum that does not fit in s64 is pinned to an end instead of wrapping to the opposite
        // side.
        s64 target = 0;
        if (__builtin_add_overflow(current, offset, &target))
            target = offset > 0 ? std::numeric_limits<s64>::max() : 0;
        position = file->read_seek(target, SEEKMODE_BEGIN);
    }
    else
        position = file->read_seek(offset, static_cast<SeekMode>(mode));
    m_tell = static_cast<u64>(position);
    return m_tell;
}

u32 HttpFile::getBitRateAvg() const { return m_request ? m_request->getBitRateAvg() : 0; }

bool HttpFile::downloading() const { return m_request && !m_request->isFinished(); }

// With no request this is true while downloading() is false, so a finished download counts as good
// only when both are false.
bool HttpFile::failed() const { return !m_request || m_request->failed(); }

} // namespace QAN
