#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "online/shop/Wii/NetWorK/Wii/nhttp/NHTTP.h"
#include "platform/net/net.h"

namespace QAN
{

class TRKPLOVERA_RequestParameters;

// One HTTPS form POST over the shared connection, with the service's basic
// authorisation, a User-Agent and the console's proxy; the reply body stays
// in one fixed buffer shared by every owner. The caller holds the shared
// connection around DoRequest ... DeleteConnection.
class NHTTPREQUEST
{
public:
    static constexpr u32 BODY_BUFFER_SIZE = 3072;
    static constexpr u32 USER_AGENT_SIZE = 25;

    NHTTPREQUEST();
    NHTTPREQUEST(const NHTTPREQUEST&) = delete;
    NHTTPREQUEST& operator=(const NHTTPREQUEST&) = delete;

    // Posts the fields to `url`; false at the first step that fails (the
    // connection made so far stays until DeleteConnection).
    bool DoRequest(NHTTP::eOwnerPriority owner, const char* url,
                   const vector<TRKPLOVERA_RequestParameters*>& parameters);
    bool DeleteConnection(NHTTP::eOwnerPriority owner);
    // -1 when `owner` does not hold the shared connection.
    NHTTPConnectionStatus GetConnectionStatus(NHTTP::eOwnerPriority owner) const;
    NHTTPError GetConnectionError(NHTTP::eOwnerPriority owner) const;
    // The zero-terminated reply, for the holder only; null otherwise.
    char* GetBuffer(NHTTP::eOwnerPriority owner);
    // Taken when shorter than 24 characters; otherwise the old text stays.
    void SetUserAgent(const char* text);
    // Copies the console's HTTP proxy setting; false when it cannot be read.
    bool SetProxy();
    // The service's basic-authorisation account, from the online
    // configuration; without one every request fails before it is sent.
    void SetCredentials(const char* user, const char* password);

    int connectionCallback(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void* arg);

    const char* GetUserAgent() const { return mpz_UserAgent; }
    bool IsConnectionOpened() const { return mb_httpConnectionOpened; }
    const net::ProxyProfile& GetProxy() const { return m_proxy; }

    static NHTTPREQUEST mo_instance;

private:
    bool mb_httpConnectionOpened = false;
    char* mpz_bodyBuffer;
    char* mpz_UserAgent;
    net::ProxyProfile m_proxy{};
    // Static storage on the host: the instance is made before any heap is up.
    char m_body[BODY_BUFFER_SIZE];
    char m_userAgent[USER_AGENT_SIZE];
    char m_user[33] = {};
    char m_password[33] = {};
};

// The library's callback for every request of NHTTPREQUEST.
int HTTPRequest_Callback(NHTTP::eOwnerPriority owner, NHTTPConnectionEvent event, void* arg);

} // namespace QAN
