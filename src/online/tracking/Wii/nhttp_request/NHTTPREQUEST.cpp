/*
 * Sends one form POST at a time through the NHTTP library and keeps the reply in a fixed member
 * buffer. DoRequest builds the connection and starts it, status and reply are then read through
 * the getters, and DeleteConnection ends the exchange. Credentials, User-Agent and proxy stay in
 * the object between requests and are applied again by each DoRequest.
 */
#include "online/tracking/Wii/nhttp_request/NHTTPREQUEST.h"

#include "online/tracking/Wii/nhttp_request/TRKPLOVERA_RequestParameters.h"

#include <cstring>

namespace QAN
{

NHTTPREQUEST NHTTPREQUEST::mo_instance;

namespace
{

// Null gives an empty text. The capacity must be at least 1, because capacity - 1 would wrap at 0;
// a 33-byte field keeps at most 32 characters.
void copyCut(char* to, size_t capacity, const char* from)
{
    const size_t n = from ? strnlen(from, capacity - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

int HTTPRequest_Callback(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void* arg)
{
    return NHTTPREQUEST::mo_instance.connectionCallback(owner, event, arg);
}

// Both pointers aim at this object's own arrays, so a copied object would still point into the
// first one.
NHTTPREQUEST::NHTTPREQUEST() : mpz_bodyBuffer(m_body), mpz_UserAgent(m_userAgent)
{
    std::memset(m_body, 0, sizeof(m_body));
    copyCut(m_userAgent, sizeof(m_userAgent), "QK");
}

void NHTTPREQUEST::SetCredentials(const char* user, const char* password)
{
    copyCut(m_user, sizeof(m_user), user);
    copyCut(m_password, sizeof(m_password), password);
}

bool NHTTPREQUEST::DoRequest(NHTTP::eOwnerPriority owner, const char* url,
                             const vector<TRKPLOVERA_RequestParameters*>& parameters)
{
    // Wipes the previous reply: the zero that ends the new one is left over from this fill, as the
    // library is lent only 3071 of the 3072 bytes.
    std::memset(mpz_bodyBuffer, 0, BODY_BUFFER_SIZE);
    // Set before the attempt, so that DeleteConnection still cleans up when a later step fails.
    mb_httpConnectionOpened = true;
    // One byte less than the buffer, so the reply always ends in a zero; a
    // reply that would not fit fails instead of being cut.
    if (NHTTP::CreateConnection(owner, url, NHTTP_REQMETHOD_POST, mpz_bodyBuffer, BODY_BUFFER_SIZE - 1,
                                HTTPRequest_Callback, reinterpret_cast<void*>(static_cast<intptr_t>(owner))) !=
        NHTTP_ERROR_NONE)
        return false;
    if (NHTTP::SetBufferFullIsError(owner) < 0)
        return false;
    if (m_user[0] == '\0' || NHTTP::SetBasicAuthorization(owner, m_user, m_password) < 0)
        return false;
    if (NHTTP::SetBuiltinRootCA(owner, 1) < 0)
        return false;
    if (NHTTP::AddHeaderField(owner, "User-Agent", mpz_UserAgent) == -1)
        return false;
    for (u32 i = 0; i < parameters.size(); ++i)
    {
        const TRKPLOVERA_RequestParameters* p = parameters[i];
        if (!p || NHTTP::AddPostDataAscii(owner, p->mpz_name, p->mpz_value) == -1)
            return false;
    }
    if (m_proxy.mode == 1)
        NHTTP::SetProxy(owner, m_proxy.server, m_proxy.port, m_proxy.username, m_proxy.password);
    return NHTTP::StartConnection(owner) == NHTTP_ERROR_NONE;
}

bool NHTTPREQUEST::DeleteConnection(NHTTP::eOwnerPriority owner)
{
    if (!mb_httpConnectionOpened)
        return true;
    // Waits only if the cancel was accepted, so the transfer has ended before its handle is
    // deleted.
    if (NHTTP::CancelConnection(owner) == NHTTP_ERROR_NONE)
        NHTTP::WaitForConnection(owner);
    // A request whose connection was never made (a refused address) has
    // nothing to delete: that counts as deleted, or the flag would stay set
    // for good.
    const bool hadHandle = NHTTP::HasConnection(owner);
    // A failed delete of an existing handle keeps the flag set, and a later call tries again.
    if (NHTTP::DeleteConnection(owner) != NHTTP_ERROR_NONE && hadHandle)
        return false;
    mb_httpConnectionOpened = false;
    return true;
}

NHTTPConnectionStatus NHTTPREQUEST::GetConnectionStatus(NHTTP::eOwnerPriority owner) const
{
    return NHTTP::IsInControl(owner) ? NHTTP::GetConnectionStatus(owner) : NHTTP_STATUS_ERROR;
}

NHTTPError NHTTPREQUEST::GetConnectionError(NHTTP::eOwnerPriority owner) const
{
    return NHTTP::GetConnectionError(owner);
}

char* NHTTPREQUEST::GetBuffer(NHTTP::eOwnerPriority owner)
{
    return NHTTP::IsInControl(owner) ? mpz_bodyBuffer : nullptr;
}

void NHTTPREQUEST::SetUserAgent(const char* text)
{
    // The count stops at 24: a text of 23 characters is taken, one of 24 is refused whole.
    if (text && strnlen(text, 24) < 24)
        copyCut(mpz_UserAgent, USER_AGENT_SIZE, text);
}

bool NHTTPREQUEST::SetProxy()
{
    net::ProxyProfile config{};
    if (!net::getCurrentIpConfig(&config))
        return false;
    if (config.mode == 1)
    {
        m_proxy.mode = 1;
        std::memcpy(m_proxy.server, config.server, sizeof(m_proxy.server));
        m_proxy.port = config.port;
        std::memcpy(m_proxy.username, config.username, sizeof(m_proxy.username));
        std::memcpy(m_proxy.password, config.password, sizeof(m_proxy.password));
    }
    else
        m_proxy.mode = 0;
    // In other modes the old server and account stay in m_proxy, but DoRequest reads them only in
    // mode 1.
    return true;
}

int NHTTPREQUEST::connectionCallback(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void*)
{
    // Read for the library's bookkeeping; the poller reports errors.
    if (NHTTP::GetConnectionError(owner) == NHTTP_ERROR_SSL)
        (void)NHTTP::GetConnectionSSLError(owner);
    return event == NHTTP_EVENT_COMPLETE ? 1 : 0;
}

} // namespace QAN
