#pragma once

// The engine's inputs of the video library: a clip read from the engine's
// files (disc or bundles), from a user's own file on persistent storage,
// from a copy of the whole file in memory, or over HTTP while it downloads,
// and the creator that picks one of them for a clip.

#include "core/file/Path.h"
#include "core/file/URL.h"
#include "vexo/InStream.h"
#include "vexo/Types.h"

#include <atomic>

namespace QAN
{

class File;
class HttpFile;
class RWFile;

// Engine files through the file manager.
class VexoInStream : public vexo::InStream
{
public:
    explicit VexoInStream(const Path& path);
    ~VexoInStream() override;
    bool Destroy() override;
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_isOpen.load(std::memory_order_acquire); }
    long long GetSize() const override { return m_fileSize; }
    bool Seek(long long pos) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_path.getBasename(); }

private:
    // Asked from the client thread while the decoder thread opens: the size
    // is published before the open flag.
    std::atomic<long long> m_fileSize{0};
    std::atomic<bool> m_isOpen{false};
    File* m_file = nullptr;
    Path m_path;
};

// A user's own file, kept by the persistent-file registry.
class VexoInStreamPersistentFile : public vexo::InStream
{
public:
    explicit VexoInStreamPersistentFile(const Path& path);
    ~VexoInStreamPersistentFile() override;
    bool Destroy() override;
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_isOpen.load(std::memory_order_acquire); }
    long long GetSize() const override { return m_fileSize; }
    bool Seek(long long pos) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_path.getBasename(); }

private:
    // Asked from the client thread while the decoder thread opens: the size
    // is published before the open flag.
    std::atomic<long long> m_fileSize{0};
    std::atomic<bool> m_isOpen{false};
    RWFile* m_file = nullptr;
    Path m_path;
};

// The whole file read into memory at Open, then handed out in place.
class VexoInStreamMemory : public vexo::InStream
{
public:
    explicit VexoInStreamMemory(const Path& path);
    ~VexoInStreamMemory() override;
    bool Destroy() override;
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_isOpen.load(std::memory_order_acquire); }
    long long GetSize() const override { return m_dataSize; }
    bool Seek(long long pos) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_path.getBasename(); }
    bool SupportsCopyLessRead() const override { return true; }
    bool CopyLessRead(long long size, vexo::FBuff*& out) override;
    bool IsInMemory() const override { return true; }

private:
    long long m_position = 0;
    std::atomic<long long> m_dataSize{0};
    std::atomic<bool> m_isOpen{false};
    unsigned char* m_data = nullptr;
    int m_opened = 0;
    Path m_path;
};

// A file read over HTTP while it downloads.
class VexoInStreamHTTP : public vexo::InStream
{
public:
    explicit VexoInStreamHTTP(const URL& url);
    ~VexoInStreamHTTP() override;
    bool Destroy() override;
    // Blocks until the first 64 KiB (or the whole smaller file) arrived, or
    // until RequestEnd.
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_isOpen.load(std::memory_order_acquire); }
    long long GetSize() const override { return m_fileSize; }
    bool Seek(long long pos) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_url.getText().cStr(); }
    void RequestEnd() override { m_endRequested.store(1); }
    bool IsStreaming() const override;
    unsigned long GetBitRate() const override;
    long long GetSizeOfDataToStream() const override;

private:
    // Asked from the client thread while the decoder thread opens: the size
    // is published before the open flag.
    std::atomic<long long> m_fileSize{0};
    std::atomic<bool> m_isOpen{false};
    HttpFile* m_file = nullptr;
    // Set from the main thread while Open waits on the decoder thread.
    std::atomic<int> m_endRequested{0};
    URL m_url;
};

class VexoInStreamCreator : public vexo::InStreamCreator
{
public:
    VexoInStreamCreator(const Path& path, const URL& url, int inMemory);
    // URL first, then a user's own file, then memory, then engine files.
    vexo::InStream* Create() const override;

private:
    Path m_path;
    URL m_url;
    int m_inMemory;
    int m_nonData;
};

} // namespace QAN
