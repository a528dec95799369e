// Fuzz entry point of the command-line parser: the input bytes are the joined
// command line (any bytes: embedded zeros, quotes, '=' runs, long pieces).
// Every stored key must be lower case and findable, and lookups of it must
// answer its first value. Seeds in corpus/command_args are plain text lines,
// e.g. printf 'nologos=1;"my map";a=b=c' > seed.

#include "core/common/CommandArgs.h"

#include <cstdint>
#include <cstdlib>

using namespace QAN;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const String8 line(reinterpret_cast<const char*>(data), static_cast<u32>(size));
    const CommandArgs args("map", line);

    for (const CommandArgs::coupleKeyValue& kv : args.getKeyValues())
    {
        for (u32 i = 0; i < kv.m_szCommand.getLen(); ++i)
            if (kv.m_szCommand[i] >= 'A' && kv.m_szCommand[i] <= 'Z')
                std::abort();
        String8 value;
        if (!args.find(kv.m_szCommand, value))
            std::abort();
        args.getValueI32(kv.m_szCommand, 0);
        args.isSet(kv.m_szCommand);
    }
    return 0;
}
