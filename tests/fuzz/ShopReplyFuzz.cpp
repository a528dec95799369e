// Fuzz entry point of the shop library's reply reader: whatever the bytes, a
// reply taken stays within the reader's limits, and one refused leaves an
// empty reply behind.

#include "platform/ec/ec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ec::Reply reply;
    reply.result = 1;
    reply.sets.resize(1);
    const bool taken = ec::parseReply(reinterpret_cast<const char*>(data), size, reply, 4, 8);
    if (!taken)
    {
        if (reply.result != 0 || !reply.sets.empty() || !reply.contents.empty())
            abort();
        return 0;
    }
    if (reply.sets.size() > 4 || reply.contents.size() > 8)
        abort();
    for (const ec::ECContentCatalogInfo& set : reply.sets)
    {
        if (set.attributes.size() > ec::REPLY_MAX_ATTRIBUTES || set.contentIndexes.size() > ec::REPLY_MAX_SET_CONTENTS ||
            set.licensePricings.size() > ec::REPLY_MAX_PRICINGS)
            abort();
        for (const ec::ECNameValuePair& pair : set.attributes)
            if (pair.name.empty() || pair.name.size() > ec::REPLY_MAX_NAME || pair.value.size() > ec::REPLY_MAX_VALUE ||
                pair.value.find('\0') != std::string::npos)
                abort();
    }
    return 0;
}
