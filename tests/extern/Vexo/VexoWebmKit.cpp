/*
 * Supports tests of the WebM parser by making small clips, feeding them in and checking what comes
 * out. Clips are encoded by ffmpeg or remuxed by mkvmerge on first request and then reused, so
 * both tools and ffprobe must be on the path. Two streams serve the bytes, from a file or from
 * memory, and share one gate that can make reads fail on demand. The walk helpers drive the parser
 * frame by frame into a list, which is compared with the packets ffprobe reports for the same
 * file. The library's global services must be installed through LibraryServices while its objects
 * are in use.
 */
#include "extern/Vexo/VexoWebmKit.h"

#include "private/decoder/webm/Decoder_WebM_Parser.h"
#include "private/system/Error.h"
#include "private/system/Memory.h"
#include "private/system/Thread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexotest
{

namespace
{
std::string webmFixtureDir()
{
    // Built once per process. The process id in the name keeps test binaries running side by side
    // from writing over each other's clips, and an existing directory does no harm because the
    // result of mkdir is not checked.
    static const std::string dir = [] {
        std::string path = ::testing::TempDir() + "qk_webm_" + std::to_string(::getpid());
        ::mkdir(path.c_str(), 0755);
        return path;
    }();
    return dir;
}

bool webmRun(const std::string& command)
{
    // Output is discarded to keep the test log readable, so the exit status is the sole sign of
    // failure; zero counts as success.
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
} // namespace

std::string webmClip(const std::string& name)
{
    // Recursive: a remux makes the clip it copies first.
    static std::recursive_mutex lock;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The lock is held through the encode as well, so a second thread asking for the same clip
    // waits for the finished file instead of reading a partial one.
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const std::string dir = webmFixtureDir();
    const std::string out = dir + "/" + name + ".webm";
    const std::string video = "-f lavfi -i testsrc=size=160x96:rate=25 ";
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=";
    // The encoder's output depends on its thread count, which ffmpeg takes
    // from the machine's cores: one thread and a set bit rate make every clip
    // the same bytes on any machine (the reader tests need over 44 KiB).
    const std::string encode = "-c:v libvpx -threads 1 -b:v 160k ";
    const std::string tail = " -t 3 -c:a libvorbis " + encode;
    // The clips run 3 s at 25 fps, which is 75 frames. A key frame interval of 10 gives one at
    // least every 0.4 s, while 100 is longer than the whole clip. The forced key frame at 2.96 s
    // falls on frame 74 counted from 0, the last one. The 170x90 size is not a multiple of VP8's
    // 16-pixel macroblocks in either direction.
    std::string command;
    if (name == "clip")
        command = "ffmpeg -y " + video + tone + "48000" + tail + "-g 10 " + out;
    else if (name == "noaudio")
        command = "ffmpeg -y " + video + "-t 3 " + encode + "-g 10 -an " + out;
    else if (name == "mono")
        command = "ffmpeg -y " + video + tone + "48000" + tail + "-g 10 -ac 1 " + out;
    else if (name == "22k")
        command = "ffmpeg -y " + video + tone + "22050" + tail + "-g 10 " + out;
    else if (name == "longgop")
        command = "ffmpeg -y " + video + tone + "48000" + tail + "-g 100 " + out;
    else if (name == "laced")
        command = "mkvmerge -q -o " + out + " " + webmClip("clip");
    else if (name == "nocues")
        command = "mkvmerge -q --no-cues -o " + out + " " + webmClip("clip");
    else if (name == "odd")
        command = "ffmpeg -y -f lavfi -i testsrc=size=170x90:rate=25 " + tone + "48000" + tail + "-g 10 " + out;
    else if (name == "lastkey")
        command = "ffmpeg -y " + video + tone + "48000" + tail + "-g 10 -force_key_frames 2.96 " + out;
    else if (name == "titled")
        command = "ffmpeg -y " + video + tone + "48000" + tail + "-g 10 -metadata title=Coach " + out;
    else if (name == "stereo")
        command = "ffmpeg -y " + video + tone + "44100" + tail + "-g 10 -ac 2 " + out;
    // An unknown name matches no branch and leaves the command empty, which is reported here as a
    // test failure.
    EXPECT_FALSE(command.empty()) << name;
    EXPECT_TRUE(webmRun(command)) << command;
    // The path is remembered even if the command failed, so later requests return it without
    // another attempt.
    made[name] = out;
    return out;
}

std::vector<unsigned char> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ProbedPacket> probePackets(const std::string& path)
{
    // The packet listing gives just a stream index, so a first ffprobe run records which indexes
    // are video.
    std::map<int, bool> videoStream;
    {
        FILE* pipe = ::popen(("ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 " + path).c_str(), "r");
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe))
        {
            int index = 0;
            char type[64] = {};
            if (std::sscanf(line, "%d,%63s", &index, type) == 2)
                videoStream[index] = std::string(type) == "video";
        }
        if (pipe)
            ::pclose(pipe);
    }
    std::vector<ProbedPacket> packets;
    FILE* pipe = ::popen(
        ("ffprobe -v error -show_packets -show_entries packet=stream_index,pts,size,pos,flags -of csv=p=0 " + path)
            .c_str(),
        "r");
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe))
    {
        int stream = 0;
        long long pts = 0;
        long long size = 0;
        long long pos = 0;
        char flags[16] = {};
        // A line such as "0,40,1234,567,K__" yields five fields. Lines with fewer, for instance
        // where a value is printed as N/A, are dropped. The first flag character marks a key
        // frame.
        if (std::sscanf(line, "%d,%lld,%lld,%lld,%15s", &stream, &pts, &size, &pos, flags) == 5)
            packets.push_back({videoStream[stream], pts, size, pos, flags[0] == 'K'});
    }
    if (pipe)
        ::pclose(pipe);
    return packets;
}

HostFileStream::HostFileStream(std::string path, StreamFaults* faults)
    : m_path(std::move(path))
    , m_faults(faults)
{
}

HostFileStream::~HostFileStream() { Close(); }

bool HostFileStream::Destroy()
{
    // The stream must have been created with new, and the caller must not touch it after this
    // call.
    delete this;
    return true;
}

bool HostFileStream::Open()
{
    // Opening twice is refused, since a second descriptor would overwrite and leak the first.
    if (m_fd >= 0)
        return false;
    m_fd = ::open(m_path.c_str(), O_RDONLY);
    if (m_fd < 0)
        return false;
    struct stat info = {};
    ::fstat(m_fd, &info);
    m_size = info.st_size;
    m_pos = 0;
    return true;
}

bool HostFileStream::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    return true;
}

bool HostFileStream::Seek(long long position)
{
    // A position equal to the size is valid and means the end of the file.
    if (m_fd < 0 || position < 0 || position > m_size)
        return false;
    m_pos = position;
    return true;
}

bool HostFileStream::Read(void* buffer, long long size, long long* read)
{
    // Cleared first so that each failing path below reports zero bytes.
    if (read)
        *read = 0;
    if (m_fd < 0)
        return false;
    if (!webmReadAllowed(m_faults))
        return false;
    // Reads at the tracked position, not the descriptor's own offset. Near the end fewer bytes
    // than asked may arrive, and at the end zero; both count as success, so callers must look at
    // the count.
    const ssize_t got = ::pread(m_fd, buffer, static_cast<size_t>(size), m_pos);
    if (got < 0)
        return false;
    m_pos += got;
    if (read)
        *read = got;
    return true;
}

BytesStream::BytesStream(std::vector<unsigned char> bytes, std::string name, StreamFaults* faults)
    : m_bytes(std::move(bytes))
    , m_name(std::move(name))
    , m_faults(faults)
{
}

// Decides whether a read may go ahead and keeps the counts. With failReads at 2, the next two
// calls return false and raise failedReads by two, then the third passes and is counted in reads.
// While never is set, every call fails. A null pointer means no faults and no counting.
bool webmReadAllowed(StreamFaults* faults)
{
    if (!faults)
        return true;
    if (faults->never.load() || faults->failReads.load() > 0)
    {
        faults->failReads.fetch_sub(1);
        faults->failedReads.fetch_add(1);
        return false;
    }
    faults->reads.fetch_add(1);
    return true;
}

bool BytesStream::Open()
{
    // An empty buffer cannot be opened, much like a missing file.
    if (m_open || m_bytes.empty())
        return false;
    m_open = true;
    m_pos = 0;
    return true;
}

bool BytesStream::Close()
{
    m_open = false;
    return true;
}

bool BytesStream::Seek(long long position)
{
    if (!m_open || position < 0 || position > static_cast<long long>(m_bytes.size()))
        return false;
    m_pos = position;
    return true;
}

bool BytesStream::Read(void* buffer, long long size, long long* read)
{
    if (!m_open)
        return false;
    // Clamped to what is left: with 100 bytes and the position at 90, a request for 32 gives 10,
    // and one at the end gives 0.
    const long long n = std::min<long long>(size, static_cast<long long>(m_bytes.size()) - m_pos);
    std::memcpy(buffer, m_bytes.data() + m_pos, static_cast<size_t>(n));
    m_pos += n;
    if (read)
        *read = n;
    return true;
}

bool BytesStream::CopyLessRead(long long size, vexo::FBuff*& out)
{
    // The open check comes first, so a call on a closed stream does not use up a planned failure.
    if (!m_open || !webmReadAllowed(m_faults))
        return false;
    const long long n = std::min<long long>(size, static_cast<long long>(m_bytes.size()) - m_pos);
    // The position stays where it was, so a repeated call without a Seek starts at the same byte.
    // A null result from Create is passed on as a failed read.
    out = vexo::FBuff::Create(m_bytes.data() + m_pos, n, nullptr);
    return out != nullptr;
}

// The initialisers save the current globals before the body replaces them. Nested sets must
// therefore be destroyed in reverse order, or a destructor would restore pointers to a set already
// gone.
LibraryServices::LibraryServices()
    : previousAllocator(vexo::MemoryInterface::m_allocator)
    , previousPool(vexo::Thread::m_threadPool)
    , previousHandler(vexo::Error::m_handler)
{
    vexo::MemoryInterface::m_allocator = &allocator;
    vexo::Thread::m_threadPool = &pool;
    vexo::Error::m_handler = &handler;
}

LibraryServices::~LibraryServices()
{
    // Services nest: an outer set's objects still live and are freed through
    // its allocator, which a cleared one would silently leak.
    vexo::MemoryInterface::m_allocator = previousAllocator;
    vexo::Thread::m_threadPool = previousPool;
    vexo::Error::m_handler = previousHandler;
}

vexo::CodecConfig webmCodecConfig(uint32_t lineSize, uint32_t lineCount)
{
    vexo::CodecConfig config;
    config.m_loadBuffering.m_bufferSize = lineSize;
    config.m_loadBuffering.m_bufferCount = lineCount;
    // Fixed at 65536 bytes whatever line size the test asks for.
    config.m_loadBuffering.m_bufferSizeForHttp = 0x10000;
    return config;
}

// Moves the parser to its next frame, pumping the reader whenever no frame is ready. Returns false
// at the end of the stream, or with a test failure if the attempts run out.
bool webmNextFrame(vexo::Decoder_WebM_Parser& parser)
{
    for (int attempt = 0; attempt < 5000; ++attempt)
    {
        if (parser.AdvanceToNextFrame())
            return true;
        // Looked at after the advance has failed, so a frame that is still available is returned
        // before the end is reported.
        if (parser.m_state.m_eof)
            return false;
        parser.m_reader.Update();
        // The first 21 attempts spin without waiting; the other 4979 sleep 1 ms each, so a stuck
        // walk gives up after roughly five seconds instead of hanging the test run.
        if (attempt > 20)
            usleep(1000);
    }
    ADD_FAILURE() << "the walk never moved on";
    return false;
}

WalkedFrame webmTakeFrame(vexo::Decoder_WebM_Parser& parser, long label)
{
    WalkedFrame frame;
    const vexo::Decoder_WebM_Parser::TrackType tt = parser.m_state.m_currentFrame.m_type;
    frame.video = tt == vexo::Decoder_WebM_Parser::TT_Video;
    // Rounded, not truncated, because a time in seconds such as 0.04 may not be exact in binary
    // and could otherwise come out a millisecond short.
    frame.timeMs = std::llround(parser.m_state.m_currentFrame.m_time * 1000.0);
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    EXPECT_TRUE(parser.AcquireFrame(tt, label, data, size));
    frame.size = static_cast<long long>(size);
    // A VP8 key frame carries its start code after the 3-byte frame tag.
    frame.vp8Key = frame.video && size > 6 && (data[0] & 1) == 0 && data[3] == 0x9d && data[4] == 0x01 &&
                   data[5] == 0x2a;
    // Released with the same track and label as it was acquired with, and after the last look at
    // its bytes.
    parser.DiscardFrame(tt, label);
    return frame;
}

std::vector<WalkedFrame> webmWalk(vexo::Decoder_WebM_Parser& parser)
{
    std::vector<WalkedFrame> frames;
    long label = 0;
    // Each frame gets a fresh label, counting from 0.
    while (webmNextFrame(parser))
        frames.push_back(webmTakeFrame(parser, label++));
    return frames;
}

void expectFramesMatchProbe(const std::vector<WalkedFrame>& walked, const std::vector<ProbedPacket>& probed)
{
    // A fatal check, since the loop indexes both lists by the same number. It leaves just this
    // helper; the calling test carries on.
    ASSERT_EQ(walked.size(), probed.size());
    long long blockPos = -1;
    long long blockPts = 0;
    for (size_t i = 0; i < probed.size(); ++i)
    {
        // Laced frames share one block and so one file position, and the walk is expected to give
        // them all the block's time. If three packets at position 500 have times 10, 13 and 16,
        // each walked frame must say 10. The starting value of -1 matches no real position, so the
        // first packet sets the time.
        if (probed[i].pos != blockPos)
        {
            blockPos = probed[i].pos;
            blockPts = probed[i].ptsMs;
        }
        EXPECT_EQ(walked[i].video, probed[i].video) << i;
        EXPECT_EQ(walked[i].size, probed[i].size) << i;
        EXPECT_EQ(walked[i].timeMs, blockPts) << i;
        // Audio is left out because vp8Key is false for it by construction, while ffprobe flags
        // audio packets as key frames.
        if (probed[i].video)
        {
            EXPECT_EQ(walked[i].vp8Key, probed[i].key) << i;
        }
    }
}

} // namespace vexotest
