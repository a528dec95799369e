#include "engine/file/HttpFile/WII/HTTPFileRequest_Wii.h"

#include "core/file/FileMemoryShared.h"
#include "core/file/Path.h"
#include "core/file/RWFileImpl.h"
#include "core/memory/Memory.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/HttpFile/HTTPFileRequestResult.h"
#include "platform/http/http.h"
#include "platform/os/os.h"

namespace QAN
{

namespace
{
constexpr NHTTP::eOwnerPriority kSlot = NHTTP::eDOWNLOAD;

// Every hop of a download answers to the same policy as its first address.
bool redirectAllowed(const char* from, const char* to, void*)
{
    return ContentAccessPolicy::isRedirectAllowed(from, to);
}
} // namespace

HTTPFileRequest_Wii::HTTPFileRequest_Wii() : HTTPFileRequest(nullptr), m_receiveBuffer{} {}

HTTPFileRequest_Wii::~HTTPFileRequest_Wii() { NHTTP::DeleteConnection(kSlot); }

bool HTTPFileRequest_Wii::init(const URL& url, const HTTPFileServiceProviderGlobalContext& ctx, u64 maxLength)
{
    m_url = url;
    if (NHTTP::CreateConnection(kSlot, m_url.cStr(), NHTTP_REQMETHOD_HEAD, nullptr, 0, connectionCb, this) !=
        NHTTP_ERROR_NONE)
        return false;
    if (NHTTP::SetBuiltinRootCA(kSlot, 1) != 0 || NHTTP::SetRedirectCheck(kSlot, redirectAllowed, nullptr) != 0 ||
        NHTTP::StartConnection(kSlot) != NHTTP_ERROR_NONE)
    {
        NHTTP::DeleteConnection(kSlot);
        return false;
    }
    // The HEAD request is waited for here, bounded by real time: the
    // caller's frame stalls at most this long, and at once on a global end.
    const f64 start = now();
    NHTTPConnectionStatus status = NHTTP::GetConnectionStatus(kSlot);
    NHTTPError error = NHTTP::GetConnectionError(kSlot);
    bool timedOut = false;
    while (status != NHTTP_STATUS_COMPLETE && error == NHTTP_ERROR_BUSY && !ctx.m_endRequested)
    {
        if (now() - start >= HeadTimeoutInSec)
        {
            timedOut = true;
            break;
        }
        os::sleepMilliseconds(20);
        status = NHTTP::GetConnectionStatus(kSlot);
        error = NHTTP::GetConnectionError(kSlot);
    }
    if (timedOut || ctx.m_endRequested)
    {
        if (NHTTP::CancelConnection(kSlot) == NHTTP_ERROR_NONE)
            NHTTP::WaitForConnection(kSlot);
    }
    if (!ctx.m_endRequested && !timedOut && error == NHTTP_ERROR_NONE)
    {
        u32 received = 0;
        u32 total = 0;
        if (NHTTP::GetConnectionProgress(kSlot, &received, &total) == NHTTP_ERROR_NONE && total != 0 &&
            total <= maxLength)
            initHttpFileRequestResult(url, total);
    }
    else if (error == NHTTP_ERROR_SSL)
        (void)NHTTP::GetConnectionSSLError(kSlot); // kept for diagnosis only
    NHTTP::DeleteConnection(kSlot);
    return m_result != nullptr;
}

bool HTTPFileRequest_Wii::exec()
{
    if (!m_result)
        return false;
    if (NHTTP::CreateConnection(kSlot, m_url.cStr(), NHTTP_REQMETHOD_GET, m_receiveBuffer, ReceiveBufferSize,
                                connectionCb, this) != NHTTP_ERROR_NONE)
        return false;
    NHTTP::SetSocketBufferSize(kSlot, 32768);
    // The rates start before the first byte can arrive on the library's thread.
    startQoS();
    if (NHTTP::SetBuiltinRootCA(kSlot, 1) == 0 && NHTTP::SetRedirectCheck(kSlot, redirectAllowed, nullptr) == 0 &&
        NHTTP::StartConnection(kSlot) == NHTTP_ERROR_NONE)
        return true;
    NHTTP::DeleteConnection(kSlot);
    return false;
}

bool HTTPFileRequest_Wii::isFinished()
{
    return !m_result || NHTTP::GetConnectionError(kSlot) != NHTTP_ERROR_BUSY;
}

bool HTTPFileRequest_Wii::failed()
{
    if (!m_result)
        return true;
    const NHTTPError error = NHTTP::GetConnectionError(kSlot);
    if (error == NHTTP_ERROR_BUSY)
        return false;
    // A body that ended before the announced length is as short as a
    // broken one: the file would never fill.
    return error != NHTTP_ERROR_NONE || m_result->getAvailableLength() < m_result->m_length;
}

void HTTPFileRequest_Wii::cancel()
{
    if (m_result && NHTTP::CancelConnection(kSlot) == NHTTP_ERROR_NONE)
        NHTTP::WaitForConnection(kSlot);
}

bool HTTPFileRequest_Wii::initHttpFileRequestResult(const URL& url, u64 length)
{
    FileMemoryShared* memory = new (MemoryId::mId_FileSystem) FileMemoryShared(length);
    if (!memory)
        return false;
    // A failed allocation leaves the memory file empty: no result then.
    const bool allocated = memory->getLength() == length;
    auto* file = new (MemoryId::mId_FileSystem) RWFileImpl<FileMemoryShared>(memory);
    if (!file)
    {
        deleteCategory(memory);
        return false;
    }
    if (!allocated)
    {
        deleteCategory(file);
        return false;
    }
    auto* result = new (MemoryId::mId_FileSystem)
        HTTPFileRequestResult(file, static_cast<s64>(length), url, true);
    if (!result)
    {
        deleteCategory(file);
        return false;
    }
    setHttpFileRequestResult(result);
    return m_result == result;
}

int HTTPFileRequest_Wii::connectionCb(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void* param)
{
    auto* request = static_cast<HTTPFileRequest_Wii*>(NHTTP::GetUserParam(owner));
    if (!request)
        return -1;
    if (event != NHTTP_EVENT_BODY_RECV_FULL && event != NHTTP_EVENT_BODY_RECV_DONE)
        return 0;
    auto* buffer = static_cast<http::BufferInfo*>(param);
    if (!buffer)
        return -1;
    const u32 count = buffer->received;
    buffer->received = 0;
    HTTPFileRequestResult* result = request->m_result;
    if (!result || !result->m_fileOK)
        return -1;
    u32 written = 0;
    // More bytes than the announced length do not fit: the write refuses
    // them and the transfer ends as failed.
    if (count > 0 && (!result->m_file->write(buffer->buffer, count, &written) || written != count))
        return -1;
    request->updateQoS_Impl(count);
    return 0;
}

} // namespace QAN
