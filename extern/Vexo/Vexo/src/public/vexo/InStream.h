#pragma once

#include <cstdint>

namespace vexo
{

class FBuff;

// A clip's input, supplied by the client. Queries about the download
// (IsStreaming, GetBitRate, GetSizeOfDataToStream, GetSize) are made from the
// client thread while the decoder thread reads, so they answer from any
// thread.
class InStream
{
public:
    virtual ~InStream() = default;
    virtual bool Destroy() = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool IsOpened() const = 0;
    virtual long long GetSize() const = 0;
    virtual bool Seek(long long position) = 0;
    virtual bool Read(void* buffer, long long size, long long* read) = 0;
    virtual const char* GetName() const = 0;
    virtual bool SupportsCopyLessRead() const { return false; }
    virtual bool CopyLessRead(long long, FBuff*&) { return false; }
    virtual bool IsInMemory() const { return false; }
    // Asks a blocking Open to give up (a streamed download stops).
    virtual void RequestEnd() {}
    virtual bool IsStreaming() const { return false; }
    virtual unsigned long GetBitRate() const { return 0; }
    virtual long long GetSizeOfDataToStream() const { return 0; }
};

} // namespace vexo
