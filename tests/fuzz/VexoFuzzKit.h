/*
 * Runs the video library on nothing but the process heap and a byte array the caller owns. The
 * stream keeps one position, which Seek sets and Read advances, and it reports a length only while
 * open. It neither copies nor frees the bytes, so they must outlive it and each buffer it hands
 * out.
 */
#pragma once

// What the video library's fuzz entry points share: a plain aligned
// allocator, an error handler that drops every report, and an input stream
// over the fuzz bytes (copy-less reads, served inline).

#include "vexo/FBuff.h"
#include "vexo/InStream.h"
#include "vexo/Types.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vexofuzz
{

class Allocator : public vexo::MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 13
        // bytes at alignment 8 become 16. The alignment must not be zero, as it is the divisor.
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void* Reallocate(void*, size_t, size_t, const char*, uint32_t) override { return nullptr; }
    void Free(void* pointer, const char*, uint32_t) override { std::free(pointer); }
    size_t GetDefaultAlignment() const override { return 8; }
};

class SilentHandler : public vexo::ErrorHandler
{
public:
    bool ShouldBreak() override { return false; }
    void OnErrorV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnWarningV(const char*, const char*, uint32_t, const char*, va_list) override {}
    void OnMessageV(const char*, const char*, uint32_t, const char*, va_list) override {}
};

class MemoryStream : public vexo::InStream
{
public:
    MemoryStream(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(static_cast<long long>(size))
    {
    }
    bool Destroy() override { return true; }
    // Opening fails on an empty input or a stream already open; the assignment at the end runs
    // only when both tests pass.
    bool Open() override { return !m_open && m_size > 0 && (m_open = true); }
    bool Close() override { return !(m_open = false); }
    bool IsOpened() const override { return m_open; }
    long long GetSize() const override { return m_open ? m_size : 0; }
    bool Seek(long long position) override
    {
        // The end itself is a valid position, from which a read yields zero bytes.
        if (position < 0 || position > m_size)
            return false;
        m_pos = position;
        return true;
    }
    bool Read(void* buffer, long long size, long long* read) override
    {
        // Requests are cut to what remains: at position 8 of 10, asking for 5 gives 2. That still
        // returns true, so callers must look at the count.
        const long long n = size < m_size - m_pos ? size : m_size - m_pos;
        std::memcpy(buffer, m_data + m_pos, static_cast<size_t>(n));
        m_pos += n;
        *read = n;
        return true;
    }
    const char* GetName() const override { return "fuzz.webm"; }
    bool SupportsCopyLessRead() const override { return true; }
    bool CopyLessRead(long long size, vexo::FBuff*& out) override
    {
        const long long n = size < m_size - m_pos ? size : m_size - m_pos;
        out = vexo::FBuff::Create(const_cast<uint8_t*>(m_data) + m_pos, n, nullptr);
        return out != nullptr;
    }
    bool IsInMemory() const override { return true; }

private:
    const uint8_t* m_data;
    long long m_size;
    long long m_pos = 0;
    bool m_open = false;
};

} // namespace vexofuzz
