/*
 * Writes the picture on display to numbered PNG files and feeds it to the state digest.
 * startFileOutput must succeed first: it stores the interval and directory and sizes the picture
 * buffer. Per pass, outputLoopPass and outputNestedFrame test the interval and hand a path to
 * outputWriteShown, which decodes through shownRgba into that shared buffer. The digest folds run
 * apart from this, as callbacks registered with addStream.
 */
#include "platform/vi/output.h"

#include "platform/digest/StateDigest.h"
#include "platform/gx/gx.h"
#include "platform/vi/vi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace vi
{

namespace
{
struct FileOutput
{
    u32 every = 0;
    std::string dir;
    std::vector<u8> rgba;
};
FileOutput g_fileOutput;

// The remote's screen, as its own target holds it after the frame's views:
// opaque (the target's alpha is the draws' coverage, not a picture's).
const u8* remotePicture(std::vector<u8>& into)
{
    // The copy lets alpha be set to 255 without touching the target, whose bytes outputFoldRemote
    // reads.
    const u8* p = gx::targetColorBytes(gx::Target_Remote0);
    if (p == nullptr)
        return nullptr;
    into.assign(p, p + size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 4);
    for (size_t i = 3; i < into.size(); i += 4)
        into[i] = 255;
    return into.data();
}

void outputFoldRemote(digest::Hasher& out, void*)
{
    const u8* p = gx::targetColorBytes(gx::Target_Remote0);
    // The flag goes in first, so a frame without a target differs from one that has it.
    out.u8v(p != nullptr ? 1 : 0);
    // Colour only: the target's alpha is the draws' coverage.
    if (p != nullptr)
        out.block(p, size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 4, 0x00FFFFFF00FFFFFFull);
}

// Stays set after stopFileOutput, so the stream is added at most once in a run.
std::atomic<bool> g_remoteStreamAdded{false};

void outputFoldVideo(digest::Hasher& out, void*)
{
    const Shown s = getShown();
    out.u8v(s.black ? 1 : 0);
    out.u32v(s.width);
    out.u32v(s.lines);
    // YUV 4:2:2 takes two bytes a pixel: a stride of 640 and 456 lines fold 583680 bytes. A
    // blanked picture folds its flag and size alone.
    if (s.xfb != nullptr && !s.black)
        out.block(s.xfb, size_t(s.stride) * s.lines * 2);
}
} // namespace

bool startFileOutput(u32 every, const char* dir, std::string& error)
{
    if (every == 0)
    {
        error = "--screenshot-every: the interval must be at least 1";
        return false;
    }
    struct stat info;
    if (dir == nullptr || *dir == '\0' || ::stat(dir, &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = std::string("--screenshot-every: no such directory: ") + (dir != nullptr ? dir : "");
        return false;
    }
    if (::access(dir, W_OK | X_OK) != 0)
    {
        error = std::string("--screenshot-every: cannot write into ") + dir + ": " + std::strerror(errno);
        return false;
    }
    // Nothing is stored before the checks pass, so a failed start leaves an earlier setting in
    // place.
    g_fileOutput.every = every;
    g_fileOutput.dir = dir;
    g_fileOutput.rgba.assign(1024 * 1024 * 4, 0);
    return true;
}

void stopFileOutput()
{
    g_fileOutput = FileOutput{};
}

std::string frameFilePath(const char* dir, u64 pass)
{
    char name[40];
    // Six digits are a minimum: pass 10 gives /frame_000010.png, while pass 1234567 keeps all
    // seven.
    std::snprintf(name, sizeof(name), "/frame_%06llu.png", static_cast<unsigned long long>(pass));
    return std::string(dir) + name;
}

bool outputWriteShown(const std::string& path, std::string& error)
{
    // The loop's frames and the disc-error screen's frames are written from
    // two threads through one picture buffer.
    static std::mutex s_writeLock;
    // Held until the PNG is written, because the writer still reads the buffer. shownRgba takes
    // the video lock while this one is held.
    std::lock_guard<std::mutex> guard(s_writeLock);
    u32 width = 0, lines = 0;
    if (!shownRgba(g_fileOutput.rgba.data(), static_cast<u32>(g_fileOutput.rgba.size()), width, lines))
    {
        // No mode configured yet: the console's blank 640 x 456 picture.
        width = gx::EFB_WIDTH;
        lines = gx::EFB_HEIGHT;
        for (u32 i = 0; i < width * lines; ++i)
        {
            u8* p = &g_fileOutput.rgba[i * 4];
            p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    }
    if (!gx::writeRgbaPng(path.c_str(), g_fileOutput.rgba.data(), width, lines))
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool outputLoopPass(u64 pass, std::string& error)
{
    // The remote's screen joins the digest from the pass it is first drawn,
    // so runs without it keep their lines.
    if (digest::isEnabled() && !g_remoteStreamAdded.load() && gx::targetColorBytes(gx::Target_Remote0) != nullptr &&
        !g_remoteStreamAdded.exchange(true))
        digest::addStream("remote0", &outputFoldRemote, nullptr);
    // With an interval of 10, pass 7 returns true unwritten and pass 20 is written. Testing for 0
    // first also keeps the modulo from dividing by zero.
    if (g_fileOutput.every == 0 || pass % g_fileOutput.every != 0)
        return true;
    if (!outputWriteShown(frameFilePath(g_fileOutput.dir.c_str(), pass), error))
        return false;
    std::vector<u8> remote;
    if (remotePicture(remote) == nullptr)
        return true;
    char name[48];
    std::snprintf(name, sizeof(name), "/frame_%06llu_remote0.png", static_cast<unsigned long long>(pass));
    if (!gx::writeRgbaPng((g_fileOutput.dir + name).c_str(), remote.data(), gx::EFB_WIDTH, gx::EFB_HEIGHT))
    {
        error = "cannot write " + g_fileOutput.dir + name;
        return false;
    }
    return true;
}

bool outputNestedFrame(const char* prefix, u64 frame, std::string& error)
{
    if (g_fileOutput.every == 0 || frame % g_fileOutput.every != 0)
        return true;
    // The name must fit 63 characters; a six-digit frame leaves 51 of them for the prefix.
    char name[64];
    std::snprintf(name, sizeof(name), "/%s_%06llu.png", prefix, static_cast<unsigned long long>(frame));
    return outputWriteShown(g_fileOutput.dir + name, error);
}

void addVideoDigestStream() { digest::addStream("video", &outputFoldVideo, nullptr); }

} // namespace vi
