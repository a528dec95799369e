// Reading a large cooked array through the serializer against a memcpy of
// the same bytes (the floor no reader can beat). Each benchmark reports the
// serializer's throughput (bytes_per_second, in the stream's bytes) and
// "vs_memcpy", the serializer's time over the memcpy's.
//
// Records are objects read field by field through their SerializeImpl; the
// u32 array takes the serializer's bulk path for arrays of plain values; the
// load-in-place form reads the same records into one block.

#include "core/archive/ArchiveMemory.h"
#include "core/container/vector.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/SerializerMacros.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace QAN;

namespace
{

constexpr u32 Records = 1u << 17;

// A typical cooked record: ids, a position, flags.
struct BenchRecord
{
    u32 m_id = 0;
    f32 m_x = 0.0f;
    f32 m_y = 0.0f;
    f32 m_z = 0.0f;
    u16 m_flags = 0;
    u8 m_kind = 0;
    bool m_on = false;

    QAN_DECLARE_SERIALIZE()
};

QAN_IMPLEMENT_SERIALIZE(BenchRecord)

void BenchRecord::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_id);
    QAN_SERIALIZE_MEMBER(m_x);
    QAN_SERIALIZE_MEMBER(m_y);
    QAN_SERIALIZE_MEMBER(m_z);
    QAN_SERIALIZE_MEMBER(m_flags);
    QAN_SERIALIZE_MEMBER(m_kind);
    QAN_SERIALIZE_MEMBER(m_on);
}

struct BenchRoot
{
    vector<BenchRecord> m_records;

    QAN_DECLARE_SERIALIZE()
};

QAN_IMPLEMENT_SERIALIZE(BenchRoot)

void BenchRoot::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_CONTAINER(m_records);
}

template <typename Serializer>
std::vector<u8> cook(BenchRoot& root)
{
    ArchiveMemory out(false);
    {
        Serializer writer;
        writer.Init(&out, 0);
        root.Serialize(&writer, 0);
    }
    return std::vector<u8>(out.getData(), out.getData() + out.getSize());
}

BenchRoot& sampleRoot()
{
    static BenchRoot root = [] {
        BenchRoot r;
        r.m_records.resize(Records);
        for (u32 i = 0; i < Records; ++i)
        {
            BenchRecord& rec = r.m_records[i];
            rec.m_id = i;
            rec.m_x = static_cast<f32>(i) * 0.5f;
            rec.m_y = -static_cast<f32>(i);
            rec.m_z = 1.0f;
            rec.m_flags = static_cast<u16>(i);
            rec.m_kind = static_cast<u8>(i % 7);
            rec.m_on = (i & 1) != 0;
        }
        return r;
    }();
    return root;
}

double memcpySeconds(const std::vector<u8>& bytes, std::vector<u8>& target)
{
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(target.data(), bytes.data(), bytes.size());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void report(benchmark::State& state, size_t bytes, double serializerSeconds, double copySeconds)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["vs_memcpy"] = copySeconds > 0 ? serializerSeconds / copySeconds : 0;
    state.counters["memcpy_MB/s"] =
        copySeconds > 0 ? static_cast<double>(state.iterations() * bytes) / copySeconds / 1e6 : 0;
}

void SerializerReadRecords(benchmark::State& state)
{
    const std::vector<u8> bytes = cook<CSerializerObjectBinary>(sampleRoot());
    std::vector<u8> target(bytes.size());
    ArchiveMemory in(bytes.data(), static_cast<u32>(bytes.size()));
    BenchRoot root;
    double readSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        in.rewindForReading();
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        root.Serialize(&reader, 0);
        if (reader.hasError() || root.m_records.size() != Records)
            state.SkipWithError("records did not read back");
        benchmark::DoNotOptimize(root.m_records.data());
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        copySeconds += memcpySeconds(bytes, target);
    }
    report(state, bytes.size(), readSeconds, copySeconds);
}
BENCHMARK(SerializerReadRecords)->Unit(benchmark::kMillisecond);

void SerializerLoadInPlaceRecords(benchmark::State& state)
{
    const std::vector<u8> bytes = cook<CSerializerLoadInPlace>(sampleRoot());
    std::vector<u8> target(bytes.size());
    ArchiveMemory in(bytes.data(), static_cast<u32>(bytes.size()));
    double readSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        in.rewindForReading();
        CSerializerLoadInPlace reader;
        reader.Init(&in, 0);
        BenchRoot* root = reader.loadInPlace<BenchRoot>();
        if (root)
            root->Serialize(&reader, 0);
        if (!root || reader.hasError() || root->m_records.size() != Records)
            state.SkipWithError("records did not load in place");
        benchmark::DoNotOptimize(root);
        reader.close();
        CSerializerLoadInPlace::freeBlock(root);
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        copySeconds += memcpySeconds(bytes, target);
    }
    report(state, bytes.size(), readSeconds, copySeconds);
}
BENCHMARK(SerializerLoadInPlaceRecords)->Unit(benchmark::kMillisecond);

void SerializerReadU32Array(benchmark::State& state)
{
    vector<u32> values;
    values.resize(Records * 4);
    for (u32 i = 0; i < values.size(); ++i)
        values[i] = i * 2654435761u;
    ArchiveMemory out(false);
    {
        CSerializerObjectBinary writer;
        writer.Init(&out, 0);
        writer.Serialize(nullptr, values);
    }
    const std::vector<u8> bytes(out.getData(), out.getData() + out.getSize());
    std::vector<u8> target(bytes.size());
    ArchiveMemory in(bytes.data(), static_cast<u32>(bytes.size()));
    vector<u32> read;
    double readSeconds = 0, copySeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        in.rewindForReading();
        CSerializerObjectBinary reader;
        reader.Init(&in, 0);
        reader.Serialize(nullptr, read);
        if (reader.hasError() || read.size() != values.size() || read[7] != values[7])
            state.SkipWithError("array did not read back");
        benchmark::DoNotOptimize(read.data());
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        copySeconds += memcpySeconds(bytes, target);
    }
    report(state, bytes.size(), readSeconds, copySeconds);
}
BENCHMARK(SerializerReadU32Array)->Unit(benchmark::kMillisecond);

} // namespace
