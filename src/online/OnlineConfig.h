#pragma once

#include "core/Types.h"

#include <cstddef>
#include <string>

namespace QAN
{

// The online services' addresses and accounts, read from a file outside the
// repository (`--online-config FILE` or QK_ONLINE_CONFIG). Lines "key=value"
// of printable ASCII; '#' starts a comment line. Every address is https.
// Values are secrets: nothing here is ever logged.
struct OnlineConfig
{
    static constexpr size_t MAX_FILE_BYTES = 8192;
    static constexpr size_t MAX_URL = 255;
    static constexpr size_t MAX_ACCOUNT = 32;
    // The tracking product code is 40 hexadecimal digits.
    static constexpr size_t MAX_PRODUCT_CODE = 40;

    std::string loginUrl;        // login_url (required)
    std::string tokenUrl;        // token_url (required)
    std::string accountUser;     // account_user: the console's login account
    std::string accountPassword; // account_password
    std::string requestUser;     // request_user: basic authorisation of form requests
    std::string requestPassword; // request_password
    std::string trackingUrl;     // tracking_url (optional)
    std::string trackingProduct; // tracking_product
    std::string trackingPassword; // tracking_password
    std::string gvxUrl;          // gvx_url (optional): the online dance floor's service, path "/gvx/"
    std::string shopUrl;         // shop_url (optional): the song shop's service; requests go to "/shop/..."
    std::string proxyHost;       // proxy_host (optional): the network configuration's proxy
    u16 proxyPort = 0;           // proxy_port
    std::string proxyUser;       // proxy_user
    std::string proxyPassword;   // proxy_password

    // False, with the reason in `error` (never a value), for input that is
    // too long, truncated, holds control bytes, an unknown or repeated key,
    // a plain or malformed address, or misses a required key.
    bool parse(const char* data, size_t size, std::string* error);
    bool load(const char* path, std::string* error);
    // Hands the configuration to the network and HTTP stand-ins and to the
    // form request object; the service hosts join the HTTP allow-list.
    void apply() const;
};

} // namespace QAN
