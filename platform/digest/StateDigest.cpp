#include "platform/digest/StateDigest.h"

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
constexpr u64 kFnvPrime = 0x100000001B3ull;

u64 fnvBytes(u64 hash, const u8* p, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * kFnvPrime;
    return hash;
}

#if defined(__SANITIZE_ADDRESS__)
// The same loop without a check of each byte read: the shown frame's fold
// hashes half a megabyte every frame, which those checks made take 2.6
// times as long. Its caller checks the whole range first.
__attribute__((no_sanitize_address)) u64 fnvBytesUnchecked(u64 hash, const u8* p, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ p[i]) * kFnvPrime;
    return hash;
}
#endif
} // namespace

void Hasher::bytes(const void* data, size_t size)
{
    const u8* p = static_cast<const u8*>(data);
#if defined(__SANITIZE_ADDRESS__)
    // One check of the range; where a byte of it may not be read, the
    // checked loop reports the first such byte as any read of it would.
    if (size != 0 && __asan_region_is_poisoned(const_cast<u8*>(p), size) == nullptr)
    {
        m_hash = fnvBytesUnchecked(m_hash, p, size);
        return;
    }
#endif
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
