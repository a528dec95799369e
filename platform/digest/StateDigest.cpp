#include "platform/digest/StateDigest.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace digest
{
namespace
{
// The hashing loops read the bytes unchecked under AddressSanitizer (a
// check of each byte made the shown frame's fold take 2.6 times as long);
// their callers check the whole range first (checkReadable). The steps are
// inlined into them.
#if defined(__SANITIZE_ADDRESS__)
#define DIGEST_UNCHECKED __attribute__((no_sanitize_address))
#define DIGEST_BLOCK_STEP __attribute__((no_sanitize_address, always_inline)) inline
#else
#define DIGEST_UNCHECKED
#define DIGEST_BLOCK_STEP __attribute__((always_inline)) inline
#endif

// Where a byte of the range may not be read, it is read once as any read of
// it would be, so that the sanitizer reports it.
void checkReadable([[maybe_unused]] const u8* p, [[maybe_unused]] size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    if (size != 0)
        if (const void* bad = __asan_region_is_poisoned(const_cast<u8*>(p), size))
            (void)*static_cast<const volatile u8*>(bad);
#endif
}

constexpr u64 kFnvPrime = 0x100000001B3ull;

DIGEST_UNCHECKED u64 fnvBytes(u64 hash, const u8* p, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * kFnvPrime;
    return hash;
}

// XXH64's primes and steps.
constexpr u64 kXxPrime1 = 0x9E3779B185EBCA87ull;
constexpr u64 kXxPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr u64 kXxPrime3 = 0x165667B19E3779F9ull;
constexpr u64 kXxPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr u64 kXxPrime5 = 0x27D4EB2F165667C5ull;

DIGEST_BLOCK_STEP u64 rotl(u64 x, u32 r) { return (x << r) | (x >> (64 - r)); }

DIGEST_BLOCK_STEP u64 xxRound(u64 acc, u64 input) { return rotl(acc + input * kXxPrime2, 31) * kXxPrime1; }

DIGEST_BLOCK_STEP u64 xxMerge(u64 acc, u64 lane) { return (acc ^ xxRound(0, lane)) * kXxPrime1 + kXxPrime4; }

// Little-endian whatever the host.
DIGEST_BLOCK_STEP u64 load64(const u8* p)
{
    u64 v;
    std::memcpy(&v, p, sizeof(v));
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

DIGEST_UNCHECKED u64 xxh64(const u8* p, size_t size, u64 mask)
{
    const u8* const end = p + size;
    u64 h;
    if (size >= 32)
    {
        u64 v1 = kXxPrime1 + kXxPrime2, v2 = kXxPrime2, v3 = 0, v4 = u64(0) - kXxPrime1;
        for (; end - p >= 32; p += 32)
        {
            v1 = xxRound(v1, load64(p) & mask);
            v2 = xxRound(v2, load64(p + 8) & mask);
            v3 = xxRound(v3, load64(p + 16) & mask);
            v4 = xxRound(v4, load64(p + 24) & mask);
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = xxMerge(xxMerge(xxMerge(xxMerge(h, v1), v2), v3), v4);
    }
    else
        h = kXxPrime5;
    h += u64(size);
    // Every group of eight starts at a multiple of eight from the first byte,
    // so the tail's bytes take the mask's bytes by their place in a group.
    for (; end - p >= 8; p += 8)
        h = rotl(h ^ xxRound(0, load64(p) & mask), 27) * kXxPrime1 + kXxPrime4;
    u32 at = 0;
    if (end - p >= 4)
    {
        const u64 word = (u64(p[0]) | u64(p[1]) << 8 | u64(p[2]) << 16 | u64(p[3]) << 24) & (mask & 0xFFFFFFFFull);
        h = rotl(h ^ word * kXxPrime1, 23) * kXxPrime2 + kXxPrime3;
        p += 4;
        at = 4;
    }
    for (; p < end; ++p, ++at)
        h = rotl(h ^ u64(*p & u8(mask >> (8 * at))) * kXxPrime5, 11) * kXxPrime1;
    h ^= h >> 33;
    h *= kXxPrime2;
    h ^= h >> 29;
    h *= kXxPrime3;
    return h ^ (h >> 32);
}
#undef DIGEST_BLOCK_STEP
#undef DIGEST_UNCHECKED
} // namespace

u64 blockHash(const void* data, size_t size, u64 mask)
{
    const u8* p = static_cast<const u8*>(data);
    checkReadable(p, size);
    return xxh64(p, size, mask);
}

void Hasher::block(const void* data, size_t size, u64 mask)
{
    u64v(u64(size));
    u64v(blockHash(data, size, mask));
}

void Hasher::bytes(const void* data, size_t size)
{
    const u8* p = static_cast<const u8*>(data);
    checkReadable(p, size);
    m_hash = fnvBytes(m_hash, p, size);
}

void Hasher::u32v(u32 value)
{
    const u8 b[4] = {u8(value), u8(value >> 8), u8(value >> 16), u8(value >> 24)};
    bytes(b, sizeof(b));
}

void Hasher::u64v(u64 value)
{
    u32v(u32(value));
    u32v(u32(value >> 32));
}

void Hasher::f32v(f32 value)
{
    u32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    u32v(bits);
}

void Hasher::f64v(f64 value)
{
    u64 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    u64v(bits);
}

namespace
{
struct Stream
{
    std::string name;
    Hasher hash;
    FoldFunction fold = nullptr;
    void* context = nullptr;
};

struct Registry
{
    std::mutex lock;
    std::vector<Stream> streams;
    bool enabled = false;
};

// FNV-1a's low bits mix poorly; the printed value goes through a finaliser so
// that a one-bit difference shows in every digit.
u64 mixed(u64 x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

Registry& registry()
{
    static Registry* s_registry = new Registry; // fed until the process ends
    return *s_registry;
}
} // namespace

void enable(bool on)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.enabled = on;
}

bool isEnabled()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.enabled;
}

StreamId addStream(const char* name, FoldFunction fold, void* context)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const std::string key = name ? name : "";
    for (size_t i = 0; i < r.streams.size(); ++i)
    {
        Stream& s = r.streams[i];
        if (s.name != key)
            continue;
        // Two live owners under one name would hide one of them: the line
        // would show the other's hash twice over, or not at all.
        if (s.fold && (s.fold != fold || s.context != context))
        {
            std::fprintf(stderr, "digest: stream name '%s' is already taken by a live stream; "
                                 "the second registration is refused\n", key.c_str());
            return INVALID_STREAM;
        }
        s.fold = fold;
        s.context = context;
        return StreamId(i);
    }
    r.streams.push_back(Stream{key, Hasher(), fold, context});
    return StreamId(r.streams.size() - 1);
}

StreamId findStream(const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const std::string key = name ? name : "";
    for (size_t i = 0; i < r.streams.size(); ++i)
        if (r.streams[i].name == key)
            return StreamId(i);
    return INVALID_STREAM;
}

void removeFold(StreamId stream)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (stream >= 0 && size_t(stream) < r.streams.size())
    {
        r.streams[stream].fold = nullptr;
        r.streams[stream].context = nullptr;
    }
}

void feed(StreamId stream, const void* data, size_t size)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.enabled && stream >= 0 && size_t(stream) < r.streams.size())
        r.streams[stream].hash.bytes(data, size);
}

void endFrame()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.enabled)
        return;
    // The lock stays held: a fold function only reads its own subsystem and
    // must not call back into the registry.
    for (Stream& s : r.streams)
        if (s.fold)
            s.fold(s.hash, s.context);
}

std::string line(u64 frame)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    Hasher all;
    for (const Stream& s : r.streams)
        all.u64v(s.hash.value());
    char text[64];
    std::snprintf(text, sizeof(text), "digest frame %llu all %016llx", frame, mixed(all.value()));
    std::string out = text;
    for (const Stream& s : r.streams)
    {
        std::snprintf(text, sizeof(text), " %016llx", mixed(s.hash.value()));
        out += " " + s.name + text;
    }
    return out;
}

u64 streamHash(StreamId stream)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return stream >= 0 && size_t(stream) < r.streams.size() ? r.streams[stream].hash.value() : 0;
}

void reset()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.streams.clear();
    r.enabled = false;
}

} // namespace digest
