#pragma once

#include "core/Types.h"
#include "core/file/File.h"
#include "core/file/RWFile.h"
#include "core/memory/Memory.h"
#include "core/system/OSMutex.h"
#include "core/system/csAutoLock.h"

#include <atomic>

namespace QAN
{

// An RWFile over one underlying File of type T, which it owns. Each read and
// each write, with the seek in front of it, runs under the file's mutex; the
// positions are atomic so a reader may poll the end of the data while a
// writer extends it.
template <typename T>
class RWFileImpl : public RWFile
{
public:
    // Takes ownership of impl, made by the categorised new.
    explicit RWFileImpl(T* impl) : m_impl(impl) {}
    ~RWFileImpl() override { deleteCategory(m_impl); }

    bool open(const Path& path, u32 mode) override
    {
        csAutoLock lock(m_cs);
        if (!m_impl || !m_impl->open(path, mode, 0))
            return false;
        m_maxWritePos = static_cast<s64>(m_impl->getLength());
        return true;
    }

    void close() override
    {
        csAutoLock lock(m_cs);
        if (m_impl)
            m_impl->close();
    }

    bool read(void* buffer, u32 size, u32* readCount) override
    {
        if (readCount)
            *readCount = 0;
        csAutoLock lock(m_cs);
        const s64 readPos = m_readPos;
        const s64 left = m_maxWritePos - readPos;
        if (!m_impl || left < 0)
            return false;
        if (static_cast<s64>(size) > left)
            size = static_cast<u32>(left);
        if (static_cast<s64>(m_impl->seek(readPos, SEEKMODE_BEGIN)) != readPos)
            return false;
        u32 got = 0;
        const bool ok = m_impl->read(buffer, size, &got);
        m_readPos = readPos + got;
        if (readCount)
            *readCount = got;
        return ok;
    }

    bool peek_read(u32 size) const override { return m_readPos + static_cast<s64>(size) <= m_maxWritePos; }

    bool write(const void* buffer, u32 size, u32* writtenCount) override
    {
        csAutoLock lock(m_cs);
        const s64 writePos = m_writePos;
        if (!m_impl || static_cast<s64>(m_impl->seek(writePos, SEEKMODE_BEGIN)) != writePos)
            return false;
        u32 put = 0;
        const bool ok = m_impl->write(buffer, size, &put);
        const s64 end = writePos + put;
        m_writePos = end;
        if (end > m_maxWritePos)
            m_maxWritePos = end;
        if (writtenCount)
            *writtenCount = put;
        return ok;
    }

    s64 read_seek(s64 offset, SeekMode mode) override
    {
        csAutoLock lock(m_cs);
        m_readPos = movePosition(m_readPos, offset, mode, currentLength());
        return m_readPos;
    }

    s64 write_seek(s64 offset, SeekMode mode) override
    {
        csAutoLock lock(m_cs);
        m_writePos = movePosition(m_writePos, offset, mode, currentLength());
        return m_writePos;
    }

    s64 getAvailableData() const override { return m_maxWritePos; }

    s64 getReadPos() const { return m_readPos; }
    s64 getWritePos() const { return m_writePos; }
    T* getImpl() const { return m_impl; }

private:
    s64 currentLength() const { return m_impl ? static_cast<s64>(m_impl->getLength()) : 0; }

    OSMutex m_cs;
    T* m_impl;
    std::atomic<s64> m_readPos{0};
    std::atomic<s64> m_writePos{0};
    std::atomic<s64> m_maxWritePos{0};
};

} // namespace QAN
