#pragma once

// Client services and a scripted decoder for driving the video library in
// tests: a counting allocator, a thread pool that can hold new threads at
// their start or refuse to make them, an error handler that keeps every
// report, a manual clock, a configurable input stream and a decoder that
// logs the commands its thread executes.

#include "vexo/Consumer.h"
#include "vexo/Decoder.h"
#include "vexo/Facade.h"
#include "vexo/InStream.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vexotest
{

class CountingAllocator : public vexo::MemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal id) override;
    void* Reallocate(void* pointer, size_t size, size_t alignment, const char*, uint32_t) override;
    void Free(void* pointer, const char*, uint32_t) override;
    size_t GetDefaultAlignment() const override { return 8; }

    int live() const { return m_live.load(); }
    int allocations(vexo::MemoryAllocID::IdVal id) const;

private:
    mutable std::mutex m_lock;
    std::map<int, int> m_byCategory;
    std::atomic<int> m_live{0};
};

class TestThreadPool : public vexo::ThreadPool
{
public:
    ~TestThreadPool() override;
    Handle Create(EntryPoint entry, void* argument, const Settings& settings) override;
    void Destroy(Handle handle) override;
    void Join(Handle handle) override;
    void Sleep(uint32_t milliseconds) override;
    Affinity GetAffinity(Handle handle) const override;
    void SetAffinity(Handle, Affinity) override {}
    Priority GetPriority(Handle handle) const override;
    void SetPriority(Handle, Priority) override {}

    // New threads wait at their start until release().
    void hold();
    void release();
    void failNextCreations(int count) { m_failures = count; }

    std::vector<Settings> created() const;
    std::vector<std::string> createdNames() const;
    int liveThreads() const { return m_liveThreads.load(); }

private:
    struct Record;
    static void* Run(void* record);

    mutable std::mutex m_lock;
    std::condition_variable m_gate;
    bool m_holding = false;
    std::atomic<int> m_failures{0};
    std::atomic<int> m_liveThreads{0};
    std::vector<Settings> m_created;
    std::vector<std::string> m_names;
};

struct Report
{
    enum Kind
    {
        Error,
        Warning,
        Message
    } kind;
    std::string text;
};

class RecordingHandler : public vexo::ErrorHandler
{
public:
    bool ShouldBreak() override { return m_break; }
    void OnErrorV(const char*, const char*, uint32_t, const char* format, va_list args) override;
    void OnWarningV(const char*, const char*, uint32_t, const char* format, va_list args) override;
    void OnMessageV(const char*, const char*, uint32_t, const char* format, va_list args) override;

    std::vector<Report> reports() const;
    bool has(Report::Kind kind, const std::string& text) const;
    int count(const std::string& text) const;
    void clear();
    bool m_break = false;

private:
    void add(Report::Kind kind, const char* format, va_list args);
    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
};

// One time shared by every clock it creates.
class ManualClockCreator : public vexo::ClockCreator
{
public:
    vexo::Clock* CreateClock() const override;
    void set(double seconds) { m_time.store(seconds); }
    int liveClocks() const { return m_live.load(); }
    // Clocks that only move once their pictures are taken: none is late.
    void setSteady(bool steady) { m_steady.store(steady); }

private:
    class ManualClock;
    std::atomic<double> m_time{0.0};
    std::atomic<bool> m_steady{false};
    mutable std::atomic<int> m_live{0};
};

// What a test stream reports; shared with the streams it makes.
struct StreamState
{
    std::atomic<bool> opened{true};
    std::atomic<bool> streaming{false};
    std::atomic<long long> size{0};
    std::atomic<long long> toStream{0};
    std::atomic<unsigned long> bitRate{0};
    std::atomic<int> endRequests{0};
    std::atomic<int> live{0};
    std::string name = "clip.webm";
};

class TestInStreamCreator : public vexo::InStreamCreator
{
public:
    explicit TestInStreamCreator(StreamState& state)
        : m_state(state)
    {
    }
    vexo::InStream* Create() const override;

private:
    StreamState& m_state;
};

// A decoder whose thread logs each command it executes ("Open", "Seek 10",
// ...). Open and Resume move it to open and running, Pause back to open,
// Close to closed. Queries are answered through the bound consumer.
class ScriptedDecoder : public vexo::Decoder
{
public:
    struct Script
    {
        std::mutex lock;
        std::vector<std::string> log;
        std::atomic<long long> lastRead{0};
        uint32_t bitRate = 0;
        const char* title = nullptr;
        std::atomic<int> live{0};
        std::atomic<int> made{0};
        bool makeNone = false;
    };

    ScriptedDecoder(vexo::Clock* clock, vexo::InStream* stream, double start, double duration, Script& script);
    ~ScriptedDecoder() override;

    void Open() override;
    void Seek(double time) override;
    void Resume() override;
    void Pause() override;
    void Close() override;
    void SetEnd(double time) override;
    void BindConsumer(vexo::Consumer* consumer) override;
    void UnbindConsumer() override;
    void Query(vexo::QuerySubject subject, uintptr_t value) override;
    bool CanDecodeNextFrame() const override { return false; }
    void Decode() override {}
    void Update() override {}
    int64_t GetLastReadPosition() const override { return m_script.lastRead.load(); }
    double GetPrefetchTime() const override { return 2.0; }
    double GetSeekTreshold() const override { return 2.0; }

    // Installs the maker of scripted decoders for the next clips.
    static void install(Script& script);
    static void uninstall();

private:
    void log(const std::string& entry);
    Script& m_script;
    vexo::Consumer* m_consumer = nullptr;
};

// Counts commands queued and done, so a test can wait until every command it
// sent has run on its decoder thread.
class CountingTracker : public vexo::WorkTracker
{
public:
    void OnWorkQueued(uint32_t count) override { m_queued += count; }
    void OnWorkDone(uint32_t count) override { m_done += count; }
    // False when the commands did not all run within the time-out.
    bool settle(int timeoutMilliseconds = 5000) const;
    uint32_t queued() const { return m_queued.load(); }

private:
    std::atomic<uint32_t> m_queued{0};
    std::atomic<uint32_t> m_done{0};
};

// A consumer that records the notices ProcessCommands delivers.
class RecordingConsumer : public vexo::Consumer
{
public:
    bool IsBound(uintptr_t decoder) const override { return m_bound == decoder && decoder != 0; }
    bool IsBound() const override { return m_bound != 0; }
    bool SupportsAudio() const override { return false; }
    void CopyImage(const vexo::Image&, const vexo::Image&) const override {}
    int32_t CopyAudioPacket(const vexo::AudioPacket&, vexo::AudioPacket&) override { return 0; }
    void OnBindConsumer(const vexo::ImageDesc&, vexo::ImageFormat, const vexo::AudioDesc&, uintptr_t decoder,
                        const vexo::Clock*, double, double) override;
    void OnUnbindConsumer() override;
    void OnSeek() override { m_notices.push_back("seek"); }
    void OnQuery(vexo::QuerySubject subject, uintptr_t value) override;

    std::vector<std::string> m_notices;
    uintptr_t m_bound = 0;
};

// Creates the facade on the kit's services and initialises it; tears it
// down (Shutdown, Destroy) at the end of the scope.
struct FacadeScope
{
    FacadeScope(CountingAllocator& allocator, TestThreadPool& pool, RecordingHandler& handler,
                CountingTracker* tracker = nullptr);
    ~FacadeScope();
    vexo::Facade& facade() { return *vexo::Facade::ms_instance; }
};

vexo::CodecConfig codecConfigWithLines(uint32_t lineSize);

} // namespace vexotest
