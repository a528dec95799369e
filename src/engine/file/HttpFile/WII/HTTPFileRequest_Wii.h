#pragma once

#include "core/Types.h"
#include "core/file/URL.h"
#include "engine/file/HttpFile/HTTPFileRequest.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"

#include <atomic>

namespace QAN
{

struct HTTPFileServiceProviderGlobalContext
{
    // Set when the program prepares to leave; polled by waiting requests.
    std::atomic<bool> m_endRequested{false};
};

// A download over the download slot of the shared HTTP connection: a HEAD
// request for the length, then a GET streamed into a memory file of exactly
// that length.
class HTTPFileRequest_Wii : public HTTPFileRequest
{
public:
    static constexpr u32 ReceiveBufferSize = 4096;
    static constexpr f64 HeadTimeoutInSec = 10.0;

    HTTPFileRequest_Wii();
    ~HTTPFileRequest_Wii() override;

    // The HEAD request; true once a result of the announced length exists.
    // Lengths of 0, above maxLength, or that cannot be allocated give none.
    bool init(const URL& url, const HTTPFileServiceProviderGlobalContext& ctx, u64 maxLength);
    // Starts the GET request into the result.
    bool exec();

    bool isFinished() override;
    // Also true for a download that ended short of the announced length.
    bool failed() override;
    void cancel() override;

    bool initHttpFileRequestResult(const URL& url, u64 length);
    static int connectionCb(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void* param);

private:
    URL m_url;
    char m_receiveBuffer[ReceiveBufferSize];
};

} // namespace QAN
