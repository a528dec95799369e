#include "platform/remote/RemoteRecordingWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace remote
{

namespace
{
// What a fatal error handler may touch: plain values behind atomics, and a
// fixed buffer for the name, written before the descriptor is published.
std::atomic<int> s_crashFd{-1};
std::atomic<s64> s_crashGoodBytes{0};
char s_crashPath[4096];

void publishForCrash(int fd, const std::string& path, u64 goodBytes)
{
    s_crashFd.store(-1);
    const size_t n = std::min(path.size(), sizeof(s_crashPath) - 1);
    std::memcpy(s_crashPath, path.data(), n);
    s_crashPath[n] = 0;
    s_crashGoodBytes.store(static_cast<s64>(goodBytes));
    s_crashFd.store(fd);
}

void withdrawForCrash(int fd)
{
    int expected = fd;
    s_crashFd.compare_exchange_strong(expected, -1);
}
} // namespace

const char* RemoteRecordingWriter::cutAfterLastWholeFrame()
{
    const int fd = s_crashFd.exchange(-1);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, static_cast<off_t>(s_crashGoodBytes.load())) != 0)
        return nullptr;
    return s_crashPath;
}

RemoteRecordingWriter::~RemoteRecordingWriter()
{
    if (m_file)
        finish();
}

bool RemoteRecordingWriter::fail(std::string message)
{
    if (m_error.empty())
        m_error = std::move(message);
    return false;
}

bool RemoteRecordingWriter::open(const char* path, u32 sampleRateHz, u32 frameRateMilliHz)
{
    if (m_file)
        withdrawForCrash(fileno(m_file.get()));
    m_file.reset();
    m_error.clear();
    m_frames = 0;
    m_lastTimes = {};
    m_goodBytes = 0;
    m_path = path ? path : "";
    std::string message;
    if (!checkRates(sampleRateHz, frameRateMilliHz, message))
        return fail(message);
    m_file.reset(std::fopen(m_path.c_str(), "wb"));
    if (!m_file)
        return fail("cannot create " + m_path + ": " + std::strerror(errno));
    // Unbuffered: after a failed write no stale bytes wait in a buffer to be
    // written past the last whole frame when the file is finished.
    std::setvbuf(m_file.get(), nullptr, _IONBF, 0);
    m_buffer.clear();
    appendRecordingHeader(m_buffer, sampleRateHz, frameRateMilliHz, RECORDING_OPEN_FRAME_COUNT);
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file.get()) != m_buffer.size())
    {
        m_file.reset();
        return fail("cannot write " + m_path + ": " + std::strerror(errno));
    }
    m_goodBytes = m_buffer.size();
    publishForCrash(fileno(m_file.get()), m_path, m_goodBytes);
    return true;
}

bool RemoteRecordingWriter::append(const RecordedFrame& frame)
{
    if (!m_file)
        return fail("the recording is not open");
    if (hasError())
        return false;
    if (m_frames == RECORDING_OPEN_FRAME_COUNT - 1)
        return fail("too many frames");
    m_buffer.clear();
    std::string message;
    if (!appendRecordingFrame(m_buffer, frame, m_frames, m_lastTimes, message))
        return fail(message);
    // Each frame goes to the file at once (unbuffered): a program that dies
    // without finishing (a crash) still leaves every whole frame readable,
    // and a full disk is noticed on the frame it happens.
    if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file.get()) != m_buffer.size())
        return fail("cannot write " + m_path + ": " + std::strerror(errno));
    ++m_frames;
    m_goodBytes += m_buffer.size();
    if (s_crashFd.load() == fileno(m_file.get()))
        s_crashGoodBytes.store(static_cast<s64>(m_goodBytes));
    return true;
}

bool RemoteRecordingWriter::finish()
{
    if (!m_file)
        return fail("the recording is not open");
    // After a failed write the file ends with the last whole frame, and the
    // count says how many there are, so what was recorded stays readable.
    withdrawForCrash(fileno(m_file.get()));
    m_buffer.clear();
    for (int shift = 24; shift >= 0; shift -= 8)
        m_buffer.push_back(static_cast<u8>(m_frames >> shift));
    const bool patched = std::fflush(m_file.get()) == 0 &&
                         ::ftruncate(fileno(m_file.get()), static_cast<off_t>(m_goodBytes)) == 0 && std::fseek(m_file.get(), 16, SEEK_SET) == 0 &&
                         std::fwrite(m_buffer.data(), 1, 4, m_file.get()) == 4;
    const int closeResult = std::fclose(m_file.release());
    if (!patched || closeResult != 0)
        return fail("cannot finish " + m_path + ": " + std::strerror(errno));
    return !hasError();
}

} // namespace remote
