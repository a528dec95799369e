#include "platform/net/net.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The login and token reply reader on any bytes: a clear refusal or a reply
// whose host and token fit the console's token record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    net::ServiceReply reply;
    std::string error;
    if (net::parseServiceReply(reinterpret_cast<const char*>(data), size, reply, &error))
    {
        if (reply.host.size() > 64 || reply.token.size() > 300 || (!reply.ok && reply.code == 0))
            __builtin_trap();
    }
    else if (error.empty())
        __builtin_trap();
    return 0;
}
