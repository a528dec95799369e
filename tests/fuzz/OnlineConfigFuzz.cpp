#include "online/OnlineConfig.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The online configuration reader on any bytes: a clear refusal or a
// configuration whose addresses are https and whose values fit their limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::OnlineConfig config;
    std::string error;
    if (config.parse(reinterpret_cast<const char*>(data), size, &error))
    {
        if (config.loginUrl.rfind("https://", 0) != 0 || config.tokenUrl.rfind("https://", 0) != 0 ||
            config.accountPassword.size() > QAN::OnlineConfig::MAX_ACCOUNT)
            __builtin_trap();
    }
    else if (error.empty())
        __builtin_trap();
    return 0;
}
