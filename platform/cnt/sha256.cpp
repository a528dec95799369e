/*
 * Computes a SHA-256 sum over bytes that may arrive in pieces of any size. The constructor loads
 * the starting state, update() cuts the input into 64-byte blocks for block() to mix into that
 * state, and finish() pads the last block and writes the state out. finish() feeds its padding
 * through update(), so it changes the object: a second sum needs a fresh one. hex() is separate
 * and turns a finished sum into 64 characters.
 */
#include "platform/cnt/sha256.h"

#include <cstring>

namespace cnt
{

namespace
{

constexpr u32 K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// `n` must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
inline u32 rotr(u32 x, u32 n) { return (x >> n) | (x << (32 - n)); }

} // namespace

Sha256::Sha256()
{
    static constexpr u32 INIT[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(m_state, INIT, sizeof(m_state));
}

void Sha256::block(const u8* p)
{
    u32 w[64];
    // Words are read high byte first whatever the host, so the sum is the same on all of them.
    for (u32 i = 0; i < 16; ++i)
        w[i] = (u32(p[4 * i]) << 24) | (u32(p[4 * i + 1]) << 16) | (u32(p[4 * i + 2]) << 8) | u32(p[4 * i + 3]);
    for (u32 i = 16; i < 64; ++i)
    {
        const u32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const u32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    u32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    u32 e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (u32 i = 0; i < 64; ++i)
    {
        const u32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

// Between calls m_used stays below 64. With an empty buffer, 100 bytes hash 64 in place and keep
// 36; a following 30 bytes give 28 to fill that block, and 2 remain.
void Sha256::update(const void* data, size_t size)
{
    const u8* p = static_cast<const u8*>(data);
    m_bytes += size;
    while (size > 0)
    {
        if (m_used == 0 && size >= 64)
        {
            block(p);
            p += 64;
            size -= 64;
            continue;
        }
        const size_t take = size < 64 - m_used ? size : 64 - m_used;
        std::memcpy(m_buffer + m_used, p, take);
        m_used += static_cast<u32>(take);
        p += take;
        size -= take;
        if (m_used == 64)
        {
            block(m_buffer);
            m_used = 0;
        }
    }
}

std::array<u8, 32> Sha256::finish()
{
    // Taken before the padding, because update() counts the padding bytes into m_bytes too.
    const u64 bits = m_bytes * 8;
    const u8 pad = 0x80;
    update(&pad, 1);
    const u8 zero = 0;
    // The length needs the block's last 8 bytes. After a 60-byte message the marker makes 61, so
    // three zeros complete that block and 56 more open the next.
    while (m_used != 56)
        update(&zero, 1);
    u8 length[8];
    for (u32 i = 0; i < 8; ++i)
        length[i] = static_cast<u8>(bits >> (56 - 8 * i));
    update(length, 8);
    std::array<u8, 32> out;
    for (u32 i = 0; i < 8; ++i)
        for (u32 j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<u8>(m_state[i] >> (24 - 8 * j));
    return out;
}

std::string Sha256::hex(const std::array<u8, 32>& sum)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const u8 b : sum)
    {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

} // namespace cnt
