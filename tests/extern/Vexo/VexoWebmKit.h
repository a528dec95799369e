#pragma once

// Clips made at test time with ffmpeg and mkvmerge, what ffprobe lists of
// them, and input streams over them (host file with a fault switch, memory
// with copy-less reads) for driving the WebM reader and parser.

#include "extern/Vexo/VexoTestKit.h"
#include "vexo/FBuff.h"
#include "vexo/InStream.h"

#include <atomic>
#include <string>
#include <vector>

namespace vexo
{
class Decoder_WebM_Parser;
}

namespace vexotest
{

// Path of a clip made on first use: "clip" (VP8 + Vorbis, 3 s, key frame
// every 10), "noaudio", "mono", "22k", "longgop", "laced" (mkvmerge remux)
// "nocues" (mkvmerge --no-cues), "odd" (170x90), "lastkey" (the last
// frame a key frame too), "titled" (title "Coach") and "stereo" (44.1 kHz).
std::string webmClip(const std::string& name);
std::vector<unsigned char> readWholeFile(const std::string& path);

struct ProbedPacket
{
    bool video = false;
    long long ptsMs = 0;
    long long size = 0;
    long long pos = 0;
    bool key = false;
};
// Packets in file order as ffprobe lists them.
std::vector<ProbedPacket> probePackets(const std::string& path);

// Faults shared with the streams made over it.
struct StreamFaults
{
    std::atomic<int> failReads{0};   // next reads fail
    std::atomic<bool> never{false};  // every read fails
    std::atomic<int> reads{0};       // reads served
    std::atomic<int> failedReads{0}; // reads failed
};

// A clip read from the host file, served by the streamer thread.
class HostFileStream : public vexo::InStream
{
public:
    HostFileStream(std::string path, StreamFaults* faults = nullptr);
    ~HostFileStream() override;
    bool Destroy() override;
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_fd >= 0; }
    long long GetSize() const override { return m_size; }
    bool Seek(long long position) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_path.c_str(); }

private:
    std::string m_path;
    StreamFaults* m_faults;
    int m_fd = -1;
    long long m_size = 0;
    long long m_pos = 0;
};

// Applies the faults to one read; false when it must fail.
bool webmReadAllowed(StreamFaults* faults);

// A clip held in memory: copy-less reads, served inline.
class BytesStream : public vexo::InStream
{
public:
    explicit BytesStream(std::vector<unsigned char> bytes, std::string name = "bytes.webm",
                         StreamFaults* faults = nullptr);
    bool Destroy() override { return true; }
    bool Open() override;
    bool Close() override;
    bool IsOpened() const override { return m_open; }
    long long GetSize() const override { return m_open ? static_cast<long long>(m_bytes.size()) : 0; }
    bool Seek(long long position) override;
    bool Read(void* buffer, long long size, long long* read) override;
    const char* GetName() const override { return m_name.c_str(); }
    bool SupportsCopyLessRead() const override { return true; }
    bool CopyLessRead(long long size, vexo::FBuff*& out) override;
    bool IsInMemory() const override { return true; }

private:
    std::vector<unsigned char> m_bytes;
    std::string m_name;
    StreamFaults* m_faults;
    bool m_open = false;
    long long m_pos = 0;
};

// Installs the kit's allocator, threads and error handler as the library's
// services for one test.
// Installs the library's services for its lifetime; the previous ones come
// back when it ends.
struct LibraryServices
{
    LibraryServices();
    ~LibraryServices();
    vexo::MemoryAllocator* previousAllocator;
    vexo::ThreadPool* previousPool;
    vexo::ErrorHandler* previousHandler;
    CountingAllocator allocator;
    TestThreadPool pool;
    RecordingHandler handler;
};

vexo::CodecConfig webmCodecConfig(uint32_t lineSize = 0x20000, uint32_t lineCount = 6);

struct WalkedFrame
{
    bool video = false;
    long long timeMs = 0;
    long long size = 0;
    bool vp8Key = false;
};
// Advances until a frame comes or the clip ends, letting the cache load
// what a stalled step was waiting for.
bool webmNextFrame(vexo::Decoder_WebM_Parser& parser);
// Acquires the current frame under `label`, notes it and discards it.
WalkedFrame webmTakeFrame(vexo::Decoder_WebM_Parser& parser, long label);
std::vector<WalkedFrame> webmWalk(vexo::Decoder_WebM_Parser& parser);
// The walked frames against ffprobe's packets: tracks, sizes, block times
// (laced frames share their block's) and VP8 key frames.
void expectFramesMatchProbe(const std::vector<WalkedFrame>& walked, const std::vector<ProbedPacket>& probed);

} // namespace vexotest
