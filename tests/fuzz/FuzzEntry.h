#pragma once

// The fuzz entries linked into the replay program, by name.

#include <cstddef>
#include <cstdint>

using QKFuzzTestOneInput = int (*)(const uint8_t* data, size_t size);

struct QKFuzzEntry
{
    const char* name;
    QKFuzzTestOneInput testOneInput;
};

extern const QKFuzzEntry kQKFuzzEntries[];
extern const size_t kQKFuzzEntryCount;
