#pragma once

#include "core/Types.h"
#include "core/file/URL.h"

#include <atomic>

namespace QAN
{

class RWFile;

// A downloaded file: the memory file the download writes while readers read
// it, shared by reference count between the request and its other holders.
class HTTPFileRequestResult
{
public:
    // Takes ownership of `file` (made by the categorised new), which holds
    // `length` bytes of room. m_fileOK tells whether that room exists.
    HTTPFileRequestResult(RWFile* file, s64 length, const URL& url, bool fileOK);
    HTTPFileRequestResult(const HTTPFileRequestResult&) = delete;
    HTTPFileRequestResult& operator=(const HTTPFileRequestResult&) = delete;

    void incRefCount() { ++m_refCount; }
    // The last holder's call closes and frees the file and the result.
    void decRefCount();
    // Bytes written so far (0 when the file could not be made).
    s64 getAvailableLength() const;

    RWFile* m_file;
    s64 m_length;
    URL m_url;
    std::atomic<int> m_refCount{0};
    bbool m_fileOK;

    // Only the last decRefCount destroys a result.
    ~HTTPFileRequestResult();
};

} // namespace QAN
