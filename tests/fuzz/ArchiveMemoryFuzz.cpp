// Fuzz entry point of the memory archive reader: the input bytes are read as
// a record holding a value of every kind, strings, containers with counts,
// pointer links and nested archives (themselves read as records, a few
// levels deep). Whatever the bytes, reading must stay inside them and end
// either cleanly or in the archive's sticky error.
//
// The seed corpus is written by this same routine in the write direction:
// build this file with -DQK_ARCHIVE_FUZZ_SEED_WRITER against qan_core and run
// it with the corpus folder as argument, e.g. from the repository root:
//   g++ -std=c++20 -DQK_ARCHIVE_FUZZ_SEED_WRITER -I src -I . tests/fuzz/ArchiveMemoryFuzz.cpp
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/archive_memory

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/archive/Versioning.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/misc/StopWatch.h"
#include "core/strings/String8.h"

#include <cstddef>
#include <cstdint>

namespace
{

using namespace QAN;

constexpr u32 RecordVersion = 3;
constexpr int MaxDepth = 3;

enum Kind
{
    Kind_A = 1,
    Kind_B = -7,
};

struct Record
{
    bool flag = false;
    u8 b = 0;
    s16 i16 = 0;
    u16 w = 0;
    int i32 = 0;
    u32 d = 0;
    u64 q = 0;
    f32 f = 0;
    f64 g = 0;
    Kind kind = Kind_A;
    u8 raw[5] = {};
    String8 name;
    vector<u32> numbers;
    vector<String8> words;
    map<u32, String8> table;
    StopWatch watch;
    Record* self = nullptr;
    ArchiveMemory child;

    // One routine for both directions; `depth` bounds the nesting a hostile
    // input could otherwise ask for.
    void serialize(ArchiveMemory& a, int depth)
    {
        // A wrong version is read past rather than refused, so that random
        // inputs reach every field.
        (void)Versioning::serializeVersion(a, RecordVersion);
        a.serializeLink(this);
        a.serialize(flag);
        a.serialize(b);
        a.serialize(i16);
        a.serializeInternal(w);
        a.serialize(i32);
        a.serialize(d);
        a.serialize(q);
        a.serialize(f);
        a.serialize(g);
        a.serialize(kind);
        a.serializeBlock8(raw, sizeof raw);
        name.serialize(a);
        numbers.serialize(a);
        words.serialize(a);
        table.serialize(a);
        watch.serialize(a);
        void* p = self;
        a.serializePtr(p);
        self = static_cast<Record*>(p);
        child.serialize(a);
        if (depth < MaxDepth && child.getSize() > 0)
        {
            // The child archive is a record of its own, read in its direction.
            Record inner;
            if (child.isReading())
                child.createLinker();
            inner.serialize(child, depth + 1);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QAN::ArchiveMemory archive(data, static_cast<u32>(size));
    archive.createLinker();
    Record record;
    record.serialize(archive, 0);
    // A clean read never ends past the data; an error leaves the position
    // where the failing read began.
    if (archive.getSeekPos() > archive.getSize())
        __builtin_trap();
    return 0;
}

#ifdef QK_ARCHIVE_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

void writeSeed(const std::string& path, Record& record, int childLevels)
{
    using namespace QAN;
    // The child chain is written innermost first so each level nests the one
    // below it.
    ArchiveMemory child(false);
    if (childLevels > 0)
    {
        Record inner;
        inner.d = 0x1000u + static_cast<u32>(childLevels);
        inner.name = "child";
        inner.numbers.push_back(static_cast<u32>(childLevels));
        child.createLinker();
        inner.serialize(child, 1);
    }
    record.child = child;
    ArchiveMemory out(false);
    out.createLinker();
    record.serialize(out, MaxDepth); // depth stops the writer recursing again
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(out.getData(), 1, out.getSize(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace QAN;
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];

    Record empty;
    writeSeed(dir + "/empty_record", empty, 0);

    Record full;
    full.flag = true;
    full.b = 0xAB;
    full.i16 = -300;
    full.w = 0xBEEF;
    full.i32 = -123456;
    full.d = 0xDEADBEEF;
    full.q = 0x0102030405060708ULL;
    full.f = 1.0f;
    full.g = -2.5;
    full.kind = Kind_B;
    for (u8 i = 0; i < 5; ++i)
        full.raw[i] = i;
    full.name = "archive";
    full.numbers.push_back(1);
    full.numbers.push_back(2);
    full.numbers.push_back(3);
    full.words.push_back(String8("a"));
    full.words.push_back(String8(""));
    full.words.push_back(String8("third"));
    full.table[7] = "seven";
    full.table[2] = "two";
    full.self = &full;
    writeSeed(dir + "/full_record", full, 0);
    writeSeed(dir + "/nested_record", full, 1);
    return 0;
}
#endif
