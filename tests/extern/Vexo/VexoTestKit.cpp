/*
 * Supplies the client services the video library runs on in a test, and the doubles through which
 * the test watches it. FacadeScope hands the allocator, thread pool and error handler to the
 * facade; the scripted decoder's maker reaches the library by a separate install call. Clocks,
 * streams and decoders hold references to state the test owns, so that state must outlive them,
 * and changes to it show at once. Library threads and the test meet in these objects, which is why
 * most counters are atomic and the logs and reports sit behind a mutex.
 */
#include "extern/Vexo/VexoTestKit.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vexotest
{

void* CountingAllocator::Allocate(size_t size, size_t alignment, const char*, uint32_t, vexo::MemoryAllocID::IdVal id)
{
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 20 bytes at alignment 8 become 27 / 8 * 8 = 24. The alignment must not be 0.
    void* memory = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory)
    {
        ++m_live;
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_byCategory[id];
    }
    return memory;
}

void* CountingAllocator::Reallocate(void*, size_t, size_t, const char*, uint32_t) { return nullptr; }

// Null returns before the counter is touched, so freeing it cannot unbalance live(). The category
// totals are not lowered here: allocations() tells how many blocks were ever made, live() how many
// are still held.
void CountingAllocator::Free(void* pointer, const char*, uint32_t)
{
    if (!pointer)
        return;
    --m_live;
    std::free(pointer);
}

int CountingAllocator::allocations(vexo::MemoryAllocID::IdVal id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_byCategory.find(id);
    return found == m_byCategory.end() ? 0 : found->second;
}

// What a Handle points to. Create makes it and Destroy deletes it; the settings are a copy, so the
// affinity and priority getters answer with what the thread was created with.
struct TestThreadPool::Record
{
    TestThreadPool* pool = nullptr;
    EntryPoint entry = nullptr;
    void* argument = nullptr;
    Settings settings;
    std::thread thread;
};

// Opens the gate so that no held thread waits for ever. Threads are not joined here, and they
// still use the pool after their entry returns, so every handle must be destroyed first.
TestThreadPool::~TestThreadPool() { release(); }

vexo::ThreadPool::Handle TestThreadPool::Create(EntryPoint entry, void* argument, const Settings& settings)
{
    int failures = m_failures.load();
    // Takes one refusal off the counter without a lock. A failed exchange reloads `failures`, so
    // when two callers race for the last refusal one gets 0 and the other goes on to make its
    // thread. Refused creations are not recorded in created().
    while (failures > 0)
        if (m_failures.compare_exchange_weak(failures, failures - 1))
            return 0;
    Record* record = new Record();
    record->pool = this;
    record->entry = entry;
    record->argument = argument;
    record->settings = settings;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_created.push_back(settings);
        m_names.push_back(settings.m_name ? settings.m_name : "");
    }
    // Raised before the thread starts, so the decrement at its end cannot come first. A thread
    // held at the gate therefore counts as live.
    ++m_liveThreads;
    record->thread = std::thread([record] {
        {
            // The inner scope gives the lock back before the entry runs; otherwise a running
            // thread would block Create, hold and release for its whole life.
            std::unique_lock<std::mutex> lock(record->pool->m_lock);
            record->pool->m_gate.wait(lock, [record] { return !record->pool->m_holding; });
        }
        record->entry(record->argument);
        --record->pool->m_liveThreads;
    });
    return reinterpret_cast<Handle>(record);
}

// Waits for the thread, then frees the record. The join must come first, because destroying a
// joinable std::thread ends the process. While the pool is holding, this blocks until release().
void TestThreadPool::Destroy(Handle handle)
{
    Record* record = reinterpret_cast<Record*>(handle);
    if (record->thread.joinable())
        record->thread.join();
    delete record;
}

// Leaves the record in place, so Destroy is still due. The joinable() test lets a second Join, or
// the later Destroy, pass without joining twice.
void TestThreadPool::Join(Handle handle)
{
    Record* record = reinterpret_cast<Record*>(handle);
    if (record->thread.joinable())
        record->thread.join();
}

void TestThreadPool::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

vexo::ThreadPool::Affinity TestThreadPool::GetAffinity(Handle handle) const
{
    return reinterpret_cast<Record*>(handle)->settings.m_affinity;
}

vexo::ThreadPool::Priority TestThreadPool::GetPriority(Handle handle) const
{
    return reinterpret_cast<Record*>(handle)->settings.m_priority;
}

void TestThreadPool::hold()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_holding = true;
}

void TestThreadPool::release()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_holding = false;
    }
    m_gate.notify_all();
}

std::vector<vexo::ThreadPool::Settings> TestThreadPool::created() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_created;
}

std::vector<std::string> TestThreadPool::createdNames() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_names;
}

void RecordingHandler::add(Report::Kind kind, const char* format, va_list args)
{
    // Longer reports are cut to 511 characters and a terminator, and has() and count() then
    // compare against the cut text.
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.push_back(Report{kind, text});
}

void RecordingHandler::OnErrorV(const char*, const char*, uint32_t, const char* format, va_list args)
{
    add(Report::Error, format, args);
}

void RecordingHandler::OnWarningV(const char*, const char*, uint32_t, const char* format, va_list args)
{
    add(Report::Warning, format, args);
}

void RecordingHandler::OnMessageV(const char*, const char*, uint32_t, const char* format, va_list args)
{
    add(Report::Message, format, args);
}

std::vector<Report> RecordingHandler::reports() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_reports;
}

// Matches the kind and the whole text; a test that knows just part of a message searches reports()
// instead.
bool RecordingHandler::has(Report::Kind kind, const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Report& report : m_reports)
        if (report.kind == kind && report.text == text)
            return true;
    return false;
}

int RecordingHandler::count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    int n = 0;
    for (const Report& report : m_reports)
        n += report.text == text ? 1 : 0;
    return n;
}

void RecordingHandler::clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_reports.clear();
}

// Reads time and steadiness from its creator on every call, so one set() moves all its clocks
// together. The creator must outlive them.
class ManualClockCreator::ManualClock : public vexo::Clock
{
public:
    explicit ManualClock(const ManualClockCreator& owner)
        : m_owner(owner)
    {
        ++m_owner.m_live;
    }
    void Destroy() override
    {
        // The counter is reached through a member, so it is lowered before the object deletes
        // itself.
        --m_owner.m_live;
        delete this;
    }
    double GetTime() const override { return m_owner.m_time.load(); }
    bool MayDropLatePictures() const override { return !m_owner.m_steady.load(); }

private:
    const ManualClockCreator& m_owner;
};

vexo::Clock* ManualClockCreator::CreateClock() const { return new ManualClock(*this); }

namespace
{
class TestInStream : public vexo::InStream
{
public:
    explicit TestInStream(StreamState& state)
        : m_state(state)
    {
        ++m_state.live;
    }
    bool Destroy() override
    {
        --m_state.live;
        delete this;
        return true;
    }
    bool Open() override { return true; }
    bool Close() override { return true; }
    bool IsOpened() const override { return m_state.opened; }
    long long GetSize() const override { return m_state.size; }
    bool Seek(long long) override { return true; }
    // Delivers no data and reports failure, which suits decoders that do not parse their stream,
    // such as the scripted one.
    bool Read(void*, long long, long long* read) override
    {
        *read = 0;
        return false;
    }
    const char* GetName() const override { return m_state.name.c_str(); }
    void RequestEnd() override { ++m_state.endRequests; }
    bool IsStreaming() const override { return m_state.streaming; }
    unsigned long GetBitRate() const override { return m_state.bitRate; }
    long long GetSizeOfDataToStream() const override { return m_state.toStream; }

private:
    StreamState& m_state;
};


// The context is the Script given to install(). With makeNone set it returns null before any
// decoder is built, so `made` does not count the attempt.
vexo::Decoder* KitMakeDecoder(const vexo::ClipOptions& options, const vexo::CodecConfig&, vexo::Clock* clock,
                              vexo::InStream* stream, void* context)
{
    auto* script = static_cast<ScriptedDecoder::Script*>(context);
    if (script->makeNone)
        return nullptr;
    return vexo::CreateDecoderObject<ScriptedDecoder>(clock, stream, options.m_clipStart, options.m_clipDuration,
                                                      *script);
}

std::string KitNumber(double value)
{
    char text[32];
    // %g drops trailing zeros, so 10.0 is logged as "10" and 2.5 as "2.5".
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}
} // namespace

vexo::InStream* TestInStreamCreator::Create() const { return new TestInStream(m_state); }

ScriptedDecoder::ScriptedDecoder(vexo::Clock* clock, vexo::InStream* stream, double start, double duration,
                                 Script& script)
    : Decoder(clock, stream, start, duration)
    , m_script(script)
{
    ++m_script.live;
    ++m_script.made;
}

ScriptedDecoder::~ScriptedDecoder() { --m_script.live; }

void ScriptedDecoder::log(const std::string& entry)
{
    // The log is filled on the decoder's thread, so a test reading it meanwhile has to take
    // script.lock too.
    std::lock_guard<std::mutex> lock(m_script.lock);
    m_script.log.push_back(entry);
}

void ScriptedDecoder::Open()
{
    log("Open");
    Infos infos;
    infos.m_bitRate = m_script.bitRate;
    infos.m_title = m_script.title;
    // Stored before the state changes, so that whoever sees State_Open finds the infos filled in.
    SetInfos(infos);
    SetState(State_Open);
}

void ScriptedDecoder::Seek(double time) { log("Seek " + KitNumber(time)); }

void ScriptedDecoder::Resume()
{
    log("Resume");
    if (GetState() == State_Open)
        SetState(State_Running);
}

void ScriptedDecoder::Pause()
{
    log("Pause");
    if (GetState() == State_Running)
        SetState(State_Open);
}

void ScriptedDecoder::Close()
{
    log("Close");
    // A fatal error survives the close, so the owner can still read it. The consumer is dropped
    // without an unbind notice.
    if (GetState() != State_FatalError)
        SetState(State_Closed);
    m_consumer = nullptr;
}

void ScriptedDecoder::SetEnd(double time) { log("SetEnd " + KitNumber(time)); }

void ScriptedDecoder::BindConsumer(vexo::Consumer* consumer)
{
    log("BindConsumer");
    m_consumer = consumer;
    if (m_consumer)
        m_consumer->BindConsumer(vexo::ImageDesc::Invalid, vexo::ImageFormat_YCbCr420, vexo::AudioDesc::Invalid,
                                 GetIdentity(), m_clock, m_clipStart, m_clipDuration);
}

void ScriptedDecoder::UnbindConsumer()
{
    log("UnbindConsumer");
    if (m_consumer)
        m_consumer->UnbindConsumer();
    m_consumer = nullptr;
}

void ScriptedDecoder::Query(vexo::QuerySubject subject, uintptr_t value)
{
    log("Query");
    if (m_consumer)
        m_consumer->Query(subject, value);
}

void ScriptedDecoder::install(Script& script)
{
    vexo::SetDecoderMaker(&KitMakeDecoder, &script);
}

void ScriptedDecoder::uninstall()
{
    vexo::SetDecoderMaker(nullptr, nullptr);
}

bool CountingTracker::settle(int timeoutMilliseconds) const
{
    // The steady clock keeps the time-out independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (m_done.load() < m_queued.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void RecordingConsumer::OnBindConsumer(const vexo::ImageDesc&, vexo::ImageFormat, const vexo::AudioDesc&,
                                       uintptr_t decoder, const vexo::Clock*, double, double)
{
    m_bound = decoder;
    m_notices.push_back("bind");
}

void RecordingConsumer::OnUnbindConsumer()
{
    m_bound = 0;
    m_notices.push_back("unbind");
}

void RecordingConsumer::OnQuery(vexo::QuerySubject subject, uintptr_t value)
{
    m_notices.push_back("query " + std::to_string(static_cast<int>(subject)) + " " + std::to_string(value));
}

FacadeScope::FacadeScope(CountingAllocator& allocator, TestThreadPool& pool, RecordingHandler& handler,
                         CountingTracker* tracker)
{
    vexo::Facade::Create(&allocator, &pool, &handler);
    // Set before Init so that the tracker is in place for any work queued from there on.
    vexo::Facade::SetWorkTracker(tracker);
    vexo::Config config;
    vexo::InitDefaultConfig(config);
    vexo::Facade::ms_instance->Init(config);
}

FacadeScope::~FacadeScope()
{
    // The test may have taken the facade down itself, hence the check. The tracker is cleared
    // last, once shutdown can no longer need it.
    if (vexo::Facade::ms_instance)
        vexo::Facade::ms_instance->Shutdown();
    vexo::Facade::Destroy();
    vexo::Facade::SetWorkTracker(nullptr);
}

vexo::CodecConfig codecConfigWithLines(uint32_t lineSize)
{
    vexo::Config config;
    vexo::InitDefaultConfig(config);
    config.m_codecConfig.m_loadBuffering.m_bufferCount = 6;
    config.m_codecConfig.m_loadBuffering.m_bufferSize = lineSize;
    return config.m_codecConfig;
}

} // namespace vexotest
