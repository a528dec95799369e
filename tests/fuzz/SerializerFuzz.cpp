// Fuzz entry point of the serializer: the input bytes are read as a cooked
// template (a root with values, strings and containers, and a tree of
// polymorphic nodes created by class CRC) twice, once as a binary stream into
// heap objects and once as a load-in-place stream into its block. Whatever
// the bytes, reading must stay inside them and inside the block, and end
// either cleanly or in the serializer's sticky error; heap objects are then
// destroyed and the block freed.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_SERIALIZER_FUZZ_SEED_WRITER against qan_core and run it
// with the corpus folder as argument, e.g. (one command)
//   g++ -std=c++20 -DQK_SERIALIZER_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/SerializerFuzz.cpp <build>/src/core/libqan_core.a
//       <build>/platform/os/libqk_platform_os.a -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/serializer

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "tests/core/serializer/SerializerTestTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace SerializerTestTemplate;
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    {
        TplRoot root;
        readBinary(data, n, root);
    }
    // A block of our own: the stream may declare up to 128 MB, which the
    // reader would allocate and clear for every input. No input of a fuzz
    // run's length carves more than this from a real template.
    constexpr u32 kBlockSize = 4u << 20;
    alignas(QAN::CSerializerLoadInPlace::BlockAlignment) static char s_block[kBlockSize];
    LoadInPlaceResult lip = readLoadInPlace(data, n, s_block, kBlockSize);
    // The reader never carves past the block it was given.
    if (lip.carved > lip.blockSize || lip.carved > kBlockSize)
        __builtin_trap();
    return 0;
}

#ifdef QK_SERIALIZER_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

void writeFile(const std::string& path, const QAN::ArchiveMemory& archive)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(archive.getData(), 1, archive.getSize(), file);
    std::fclose(file);
}

void writeSeeds(const std::string& dir, const char* name, SerializerTestTemplate::TplRoot& root)
{
    QAN::ArchiveMemory binary(false);
    SerializerTestTemplate::writeBinary(root, binary);
    writeFile(dir + "/" + name + "_binary", binary);
    QAN::ArchiveMemory inPlace(false);
    SerializerTestTemplate::writeLoadInPlace(root, inPlace);
    writeFile(dir + "/" + name + "_lip", inPlace);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace SerializerTestTemplate;
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];

    TplRoot empty;
    writeSeeds(dir, "empty", empty);

    TplRoot full;
    buildSample(full);
    writeSeeds(dir, "sample", full);

    // A lone leaf as the tree: the shortest stream with a polymorphic object.
    TplRoot single;
    TplLeaf* leaf = newObject<TplLeaf>();
    leaf->m_name = "only";
    leaf->m_curve.push_back(1.0f);
    single.m_tree = leaf;
    writeSeeds(dir, "leaf", single);
    return 0;
}
#endif
