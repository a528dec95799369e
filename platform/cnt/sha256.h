#pragma once

// SHA-256 (FIPS 180-4) over bytes, for the contents' manifests.

#include "core/Types.h"

#include <array>
#include <string>

namespace cnt
{

class Sha256
{
public:
    Sha256();
    void update(const void* data, size_t size);
    std::array<u8, 32> finish();
    // Lower-case hexadecimal of a finished sum.
    static std::string hex(const std::array<u8, 32>& sum);

private:
    void block(const u8* p);

    u32 m_state[8];
    u8 m_buffer[64];
    u32 m_used = 0;
    u64 m_bytes = 0;
};

} // namespace cnt
