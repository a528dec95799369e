/*
 * Lends one HTTP library to several owners, each with its own slot in m_connection, while
 * m_ownerPriority names the single owner whose request may run. An owner creates a connection in
 * its slot, takes control, starts the request and waits for it or polls it, then deletes the
 * connection and releases control. Taking and releasing are serialised by m_libLockMutex; the
 * calls that work on one slot take no lock. Library events come in through one callback, which
 * finds the slot again from the owner number stored with the connection.
 */
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"

#include "core/memory/Memory.h"
#include "platform/os/os.h"

#include <cstdint>
#include <new>

namespace QAN
{

std::atomic<bool> NHTTP::m_initialized{false};
os::Mutex* NHTTP::m_libLockMutex = nullptr;
bool NHTTP::m_shuttingDown = false;
// eNONE is -1, below each real owner, so whoever asks first passes the priority comparison in
// TakeControl.
std::atomic<NHTTP::eOwnerPriority> NHTTP::m_ownerPriority{NHTTP::eNONE};
NHTTP::InterruptionCallback NHTTP::m_IntrerruptionCallback = nullptr;
NHTTP::ConnectionInfo NHTTP::m_connection[NHTTP::eMAX] = {};

namespace
{

http::Connection* asConnection(void* handle) { return static_cast<http::Connection*>(handle); }

// Has the exact signature the library expects and passes everything on; the owner is not taken
// from arg but looked up from the handle.
s32 nhttpInternalConnectionCallback(http::Connection* handle, http::Event event, void* arg)
{
    return NHTTP::InternalConnectionCalback(handle, event, arg);
}

} // namespace

// Valid owners are 0 to 4, as eMAX is 5. eNONE (-1) and eMAX give null instead of an index outside
// the array, which is why callers test the pointer before the handle.
NHTTP::ConnectionInfo* NHTTP::slot(eOwnerPriority owner)
{
    return owner >= 0 && owner < eMAX ? &m_connection[owner] : nullptr;
}

// May be called repeatedly: it does nothing once the library runs, and after a failure
// m_initialized stays false, so a later call tries again with the mutex already made.
void NHTTP::Startup()
{
    if (m_initialized)
        return;
    if (!m_libLockMutex)
    {
        void* block = Memory::mallocCategory(sizeof(os::Mutex), MemoryId::mId_WiiNetwork);
        if (!block)
            return;
        // Built in place because the memory comes from the category allocator; it still needs
        // initMutex before its first lock.
        m_libLockMutex = new (block) os::Mutex();
        os::initMutex(*m_libLockMutex);
    }
    if (http::startup(14) != 0)
        return;
    m_initialized = true;
}

// Handed to http::cleanupAsync: m_initialized falls when the library calls this, not when Cleanup
// is entered.
void NHTTP::cleanupCallback() { m_initialized = false; }

void NHTTP::Cleanup()
{
    if (!m_initialized)
        return;
    // Under the lock, so no take or release is halfway through a slot whose
    // handle goes now; until the library has stopped both are refused.
    os::lockMutex(*m_libLockMutex);
    // Raised before the first handle is deleted. A take or release already waiting for the lock
    // passed its first m_initialized test, so it is this flag that turns it away.
    m_shuttingDown = true;
    for (ConnectionInfo& info : m_connection)
        if (info.m_handle)
        {
            http::deleteConnection(asConnection(info.m_handle));
            // An emptied slot makes HasConnection answer false and stops InternalConnectionCalback
            // from matching a late event to the deleted handle.
            info = ConnectionInfo{nullptr, nullptr, nullptr};
        }
    // The lock is not held across the library's stop, so a waiting TakeControl gets in, sees
    // m_shuttingDown and returns false instead of blocking.
    os::unlockMutex(*m_libLockMutex);
    http::cleanupAsync(cleanupCallback);
    os::lockMutex(*m_libLockMutex);
    m_shuttingDown = false;
    os::unlockMutex(*m_libLockMutex);
}

bool NHTTP::IsInitialized() { return m_initialized; }

// Cancelling first keeps the wait from lasting for the rest of the transfer. The handle stays in
// its slot, and its owner still has to call DeleteConnection. With eNONE there is no slot and
// nothing happens.
void NHTTP::cancelAndWait(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    if (info && info->m_handle)
    {
        http::cancelConnection(asConnection(info->m_handle));
        http::waitForConnection(asConnection(info->m_handle));
    }
}

// The comparison is strict: while eDOWNLOAD (1) holds the connection, eSHOP (4) takes it, but
// eTRACKING (0) and eDOWNLOAD itself are refused.
bool NHTTP::TakeControl(eOwnerPriority owner, InterruptionCallback callback)
{
    // Tested before locking because the mutex does not exist until the first Startup, and again
    // under the lock because Cleanup may have run in between.
    if (!m_initialized)
        return false;
    os::lockMutex(*m_libLockMutex);
    bool taken = false;
    if (!m_shuttingDown && m_initialized && m_ownerPriority < owner)
    {
        // The loser's request is ended before its callback hears of it. The callback runs with the
        // lock held and the holder unchanged, so IsInControl still answers true for the loser.
        cancelAndWait(m_ownerPriority);
        if (m_IntrerruptionCallback)
            m_IntrerruptionCallback();
        m_ownerPriority = owner;
        m_IntrerruptionCallback = callback;
        taken = true;
    }
    os::unlockMutex(*m_libLockMutex);
    return taken;
}

// Only the present holder can release, so an owner that has lost the connection cannot take it
// from its successor by releasing late. The interruption callback is dropped without being called.
void NHTTP::ReleaseControl(eOwnerPriority owner)
{
    if (!m_initialized)
        return;
    os::lockMutex(*m_libLockMutex);
    if (!m_shuttingDown && m_initialized && m_ownerPriority == owner)
    {
        cancelAndWait(owner);
        m_ownerPriority = eNONE;
        m_IntrerruptionCallback = nullptr;
    }
    os::unlockMutex(*m_libLockMutex);
}

bool NHTTP::IsInControl(eOwnerPriority owner) { return m_ownerPriority == owner; }

bool NHTTP::HasConnection(eOwnerPriority owner)
{
    const ConnectionInfo* info = slot(owner);
    return info && info->m_handle;
}

// Needs no control, so a request can be prepared before TakeControl; only starting it requires
// holding the connection.
NHTTPError NHTTP::CreateConnection(eOwnerPriority owner, const char* url, NHTTPReqMethod method, char* buffer,
                                   u32 bufferLength, ConnectionCallback callback, void* userParam)
{
    ConnectionInfo* info = slot(owner);
    if (!info)
        return NHTTP_ERROR_UNKNOWN;
    // A slot holds one connection at a time; the old one must go through DeleteConnection first,
    // even when its request has finished.
    if (info->m_handle)
        return NHTTP_ERROR_BUSY;
    // The library's user parameter carries the owner number, which the callback needs to find the
    // slot. The caller's own userParam is kept in the slot and read with GetUserParam.
    http::Connection* handle =
        http::createConnection(url, method, buffer, bufferLength,
                               nhttpInternalConnectionCallback, reinterpret_cast<void*>(static_cast<std::intptr_t>(owner)));
    if (!handle)
        return http::getError();
    *info = ConnectionInfo{handle, callback, userParam};
    return NHTTP_ERROR_NONE;
}

// Control is tested before the slot: BUSY means the owner does not hold the connection, UNKNOWN
// that it holds it but has created nothing.
NHTTPError NHTTP::StartConnection(eOwnerPriority owner)
{
    if (!IsInControl(owner))
        return NHTTP_ERROR_BUSY;
    ConnectionInfo* info = slot(owner);
    if (!info || !info->m_handle)
        return NHTTP_ERROR_UNKNOWN;
    return http::startConnection(asConnection(info->m_handle));
}

NHTTPError NHTTP::CancelConnection(eOwnerPriority owner)
{
    if (!IsInControl(owner))
        return NHTTP_ERROR_BUSY;
    ConnectionInfo* info = slot(owner);
    if (!info || !info->m_handle)
        return NHTTP_ERROR_UNKNOWN;
    return http::cancelConnection(asConnection(info->m_handle));
}

// Answers CANCELED rather than BUSY to a non-holder: an owner that lost control had its request
// cancelled by the taker.
NHTTPError NHTTP::WaitForConnection(eOwnerPriority owner)
{
    if (!IsInControl(owner))
        return NHTTP_ERROR_CANCELED;
    ConnectionInfo* info = slot(owner);
    if (!info || !info->m_handle)
        return NHTTP_ERROR_UNKNOWN;
    return http::waitForConnection(asConnection(info->m_handle));
}

// Works without control, so an owner that was interrupted can still free its slot. The slot is
// emptied whatever the library answers.
NHTTPError NHTTP::DeleteConnection(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    if (!info || !info->m_handle)
        return NHTTP_ERROR_UNKNOWN;
    const http::Error result = http::deleteConnection(asConnection(info->m_handle));
    *info = ConnectionInfo{nullptr, nullptr, nullptr};
    return (result);
}

NHTTPError NHTTP::GetConnectionError(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::getConnectionError(asConnection(info->m_handle))
                                  : NHTTP_ERROR_UNKNOWN;
}

s32 NHTTP::GetConnectionSSLError(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::getConnectionSSLError(asConnection(info->m_handle)) : -1;
}

// An empty slot reads as an error, so a caller polling for an end does not wait on a request that
// does not exist.
NHTTPConnectionStatus NHTTP::GetConnectionStatus(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle
               ? http::getConnectionStatus(asConnection(info->m_handle))
               : NHTTP_STATUS_ERROR;
}

s32 NHTTP::SetBuiltinRootCA(eOwnerPriority owner, u32 id)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::setBuiltinRootCA(asConnection(info->m_handle), id) : -1;
}

s32 NHTTP::AddHeaderField(eOwnerPriority owner, const char* name, const char* value)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::addHeaderField(asConnection(info->m_handle), name, value) : -1;
}

s32 NHTTP::AddPostDataAscii(eOwnerPriority owner, const char* label, const char* value)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::addPostDataAscii(asConnection(info->m_handle), label, value) : -1;
}

s32 NHTTP::SetBasicAuthorization(eOwnerPriority owner, const char* user, const char* password)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::setBasicAuthorization(asConnection(info->m_handle), user, password) : -1;
}

s32 NHTTP::SetProxy(eOwnerPriority owner, const char* host, u16 port, const char* user, const char* password)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::setProxy(asConnection(info->m_handle), host, port, user, password) : -1;
}

s32 NHTTP::SetBufferFullIsError(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::setBufferFullIsError(asConnection(info->m_handle)) : -1;
}

s32 NHTTP::SetRedirectCheck(eOwnerPriority owner, bool (*check)(const char* from, const char* to, void* param),
                            void* param)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? http::setRedirectCheck(asConnection(info->m_handle), check, param) : -1;
}

// Without a connection neither output is written, so callers must check the result before reading
// them.
NHTTPError NHTTP::GetConnectionProgress(eOwnerPriority owner, u32* received, u32* contentLength)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle
               ? http::getConnectionProgress(asConnection(info->m_handle), received, contentLength)
               : NHTTP_ERROR_UNKNOWN;
}

NHTTPError NHTTP::SetSocketBufferSize(eOwnerPriority owner, u32 size)
{
    ConnectionInfo* info = slot(owner);
    if (!info || !info->m_handle)
        return NHTTP_ERROR_UNKNOWN;
    return http::setSocketBufferSize(asConnection(info->m_handle), size) == 0 ? NHTTP_ERROR_NONE
                                                                               : NHTTP_ERROR_UNKNOWN;
}

void* NHTTP::GetUserParam(eOwnerPriority owner)
{
    ConnectionInfo* info = slot(owner);
    return info && info->m_handle ? info->m_userParam : nullptr;
}

// The handle must equal the one in the slot, so an event of a connection that has been deleted or
// replaced never reaches the new one's callback. The owner callback's answer goes back to the
// library.
int NHTTP::InternalConnectionCalback(void* handle, NHTTPConnectionEvent event, void* arg)
{
    const auto owner = static_cast<eOwnerPriority>(
        reinterpret_cast<std::intptr_t>(http::getUserParam(static_cast<http::Connection*>(handle))));
    ConnectionInfo* info = slot(owner);
    if (!info || info->m_handle != handle || !info->m_cb)
        return -1;
    return info->m_cb(owner, event, arg);
}

} // namespace QAN
