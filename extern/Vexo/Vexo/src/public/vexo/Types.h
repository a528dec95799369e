#pragma once

// Public value types and client interfaces of the video library. The client
// (the engine) implements the interfaces and hands them to Facade::Create;
// the library reaches memory, threads and error reporting only through them.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace vexo
{

class InStream;

struct MemoryAllocID
{
    enum IdVal
    {
        Default = 0,
        Facade = 1,
        VideoClip = 2,
        DecoderList = 3,
        DecoderCommands = 4,
        Decoder = 5,
        Decoder_ReadBuffers = 6,
        Decoder_VPX = 7,
        Decoder_MKVP = 8,
        Consumer = 9,
    };
};

enum QuerySubject
{
    QueryReady = 0,
    QueryTitle = 1,
    QueryInvalid = 2,
};

enum VideoClipError
{
    VideoClipError_None = 0,
    VideoClipError_OpenFailed = 1,
    VideoClipError_InvalidVideoClipId = 2,
    // The clip's bytes end in a fault (cut short, damaged or followed by
    // garbage) or hold no picture at all: it can never play to its end.
    VideoClipError_ReadFailed = 3,
};

enum ImageFormat
{
    ImageFormat_RGB = 0,
    ImageFormat_RGBA = 1,
    ImageFormat_ARGB = 2,
    ImageFormat_ABGR = 3,
    ImageFormat_BGRA = 4,
    ImageFormat_YCbCr420 = 5,
    ImageFormat_YCbCr420A = 6,
    ImageFormat_YCbCr420_Swizzled_Wii = 7,
    ImageFormat_Y8CbCr8 = 8,
    ImageFormat_UYVY = 9,
    ImageFormat_Invalid = 10,
    ImageFormat_Count = 11,
};

enum AudioPacketFormat
{
    AudioPacketFormat_Invalid = 0,
    AudioPacketFormat_PCM_Float = 1,
    AudioPacketFormat_Count = 2,
};

enum VideoFormat
{
    WebM = 0,
};

enum ClipFlag : uint32_t
{
    // Open only when the clock reaches the clip start minus the prefetch time.
    ClipFlag_DeferOpen = 1u << 0,
    // Close the decoder when the clock passes the clip end.
    ClipFlag_CloseAtEnd = 1u << 1,
};

namespace Profiler
{
enum ProfilerId
{
    ProfileRead = 0,
    ProfileVideoDecode = 1,
    ProfileAudioDecode = 2,
    ProfileImageCopy = 3,
    ProfileAudioPacketCopy = 4,
    ProfileCache = 5,
    ProfileCount = 6,
};

class ClientProfiler
{
public:
    virtual ~ClientProfiler() = default;
    virtual void Begin(ProfilerId id) = 0;
    virtual void End(ProfilerId id) = 0;
    virtual void ReportStats(ProfilerId id, int value) = 0;
};
} // namespace Profiler

// A clip's identity: its address and the seed taken when it was made, so an
// id of a destroyed clip never matches a later clip at the same address.
struct VideoClipId
{
    uintptr_t m_reserved = 0;
    uint32_t m_seed = 0;

    bool operator==(const VideoClipId& other) const
    {
        return m_reserved == other.m_reserved && m_seed == other.m_seed;
    }
    bool operator!=(const VideoClipId& other) const { return !(*this == other); }
};

inline VideoClipId VideoClipId_Invalid() { return VideoClipId(); }

struct ImageBufferDesc
{
    int32_t m_stride = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

struct ImageDesc
{
    ImageBufferDesc m_bufferDesc[4];

    static const ImageDesc Invalid;
    bool operator!=(const ImageDesc& other) const;
    bool operator==(const ImageDesc& other) const { return !(*this != other); }
};

struct Image
{
    ImageDesc m_description;
    uint8_t* m_buffers[4] = {nullptr, nullptr, nullptr, nullptr};
    double m_timeStamp = 0.0;
    uint32_t m_userData = 0;
};

struct AudioDesc
{
    AudioPacketFormat m_format = AudioPacketFormat_Invalid;
    uint32_t m_channels = 0;
    uint32_t m_samplingRate = 0;

    static const AudioDesc Invalid;
    bool operator!=(const AudioDesc& other) const
    {
        return m_format != other.m_format || m_channels != other.m_channels || m_samplingRate != other.m_samplingRate;
    }
    bool operator==(const AudioDesc& other) const { return !(*this != other); }
};

struct AudioPacket
{
    double m_timeStamp = 0.0;
    void* m_data = nullptr;
    int32_t m_sampleCount = 0;
    uint32_t m_stride = 0;
    uint32_t m_userData = 0;
};

class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment, const char* file, uint32_t line, MemoryAllocID::IdVal id) = 0;
    virtual void* Reallocate(void* pointer, size_t size, size_t alignment, const char* file, uint32_t line) = 0;
    virtual void Free(void* pointer, const char* file, uint32_t line) = 0;
    virtual size_t GetDefaultAlignment() const = 0;
};

class ThreadPool
{
public:
    // Fixed width: values from outside the list are representable, and mapped
    // by the client.
    enum Priority : int32_t
    {
        Prio_Idle = 0,
        Prio_Lowest = 1,
        Prio_BelowNormal = 2,
        Prio_Normal = 3,
        Prio_AboveNormal = 4,
        Prio_Highest = 5,
        Prio_TimeCritical = 6,
    };
    enum Affinity : int32_t
    {
        Aff_HwThread0 = 0,
        Aff_HwThread1 = 1,
        Aff_HwThread2 = 2,
        Aff_HwThread3 = 3,
        Aff_HwThread4 = 4,
        Aff_HwThread5 = 5,
        Aff_HwThread6 = 6,
        Aff_HwThread7 = 7,
    };
    struct Settings
    {
        const char* m_name = nullptr;
        Affinity m_affinity = Aff_HwThread0;
        Priority m_priority = Prio_Normal;
        uint32_t m_stackSize = 0x20000;
        bool m_isDetached = false;
    };
    // A pool's own token for a thread it made; 0 means no thread.
    using Handle = uintptr_t;
    using EntryPoint = uint32_t (*)(void* argument);

    virtual ~ThreadPool() = default;
    // Starts entry(argument); 0 when no thread could be made.
    virtual Handle Create(EntryPoint entry, void* argument, const Settings& settings) = 0;
    virtual void Destroy(Handle handle) = 0;
    // Waits until the entry function has returned.
    virtual void Join(Handle handle) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual Affinity GetAffinity(Handle handle) const = 0;
    // The library never moves or re-prioritises a running thread itself;
    // these are for clients that do.
    virtual void SetAffinity(Handle handle, Affinity affinity) = 0;
    virtual Priority GetPriority(Handle handle) const = 0;
    virtual void SetPriority(Handle handle, Priority priority) = 0;
};

class ErrorHandler
{
public:
    virtual ~ErrorHandler() = default;
    virtual bool ShouldBreak() = 0;
    virtual void OnErrorV(const char* file, const char* function, uint32_t line, const char* format, va_list args) = 0;
    virtual void OnWarningV(const char* file, const char* function, uint32_t line, const char* format,
                            va_list args) = 0;
    virtual void OnMessageV(const char* file, const char* function, uint32_t line, const char* format,
                            va_list args) = 0;

    void OnError(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void OnWarning(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void OnMessage(const char* file, const char* function, uint32_t line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
};

// A clip's time source; read from the client thread and the decoder thread.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual void Destroy() = 0;
    virtual double GetTime() const = 0;
    // Whether the decoder may leave out (and seek past) pictures that are
    // already late against this clock. A clock that only moves when its
    // client has taken the pictures due (a fixed-step run) answers false:
    // how far the clock stands when the decoder thread looks at it then
    // depends on thread timing, and so would the pictures shown.
    virtual bool MayDropLatePictures() const { return true; }
};

class ClockCreator
{
public:
    virtual ~ClockCreator() = default;
    virtual Clock* CreateClock() const = 0;
};

class InStreamCreator
{
public:
    virtual ~InStreamCreator() = default;
    virtual InStream* Create() const = 0;
};

struct CodecConfig
{
    struct Threading
    {
        ThreadPool::Priority m_decThreadPriority = ThreadPool::Prio_Idle;
        uint32_t m_decThreadAffinity = 0;
        uint32_t m_additionalDecThreads = 0;
        uint32_t m_additionalDecThreadsAffinity[7] = {0, 0, 0, 0, 0, 0, 0};
        uint32_t m_decIOThreadAffinity = 0;
    } m_threading;
    struct LoadBuffering
    {
        uint32_t m_bufferCount = 0;
        uint32_t m_bufferSize = 0;
        uint32_t m_bufferSizeForHttp = 0;
    } m_loadBuffering;
};

struct Config
{
    CodecConfig m_codecConfig;
};

// Every field zero, then the decoder thread priority Prio_Normal.
void InitDefaultConfig(Config& config);

struct ClipOptions
{
    double m_clipStart = 0.0;
    double m_clipDuration = 0.0;
    void* m_userData = nullptr;
    uint32_t m_flags = 0;
    VideoFormat m_videoFormat = WebM;
};

// Used only while the clip is made.
struct FactoryOptions
{
    FactoryOptions(const InStreamCreator& inStreamCreator, const ClockCreator& clockCreator)
        : m_inStreamCreator(inStreamCreator)
        , m_clockCreator(clockCreator)
    {
    }
    const InStreamCreator& m_inStreamCreator;
    const ClockCreator& m_clockCreator;
};

struct VideoClipOptions
{
    VideoClipOptions(const ClipOptions& clipOptions, const FactoryOptions& factoryOptions)
        : m_clipOptions(clipOptions)
        , m_factoryOptions(factoryOptions)
    {
    }
    ClipOptions m_clipOptions;
    FactoryOptions m_factoryOptions;
};

} // namespace vexo
