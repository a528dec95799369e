#pragma once

// The fuzz entries linked into the replay program, by name.

#include <cstddef>
#include <cstdint>

struct QKFuzzEntry
{
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
};

extern const QKFuzzEntry kQKFuzzEntries[];
extern const size_t kQKFuzzEntryCount;
