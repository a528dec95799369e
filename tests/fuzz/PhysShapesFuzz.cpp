// Fuzz entry point of cooked collision shapes: the input bytes are read as a
// cooked circle, polygon and box (with their derived edge section). Every
// read must stay inside the bytes and end cleanly or in the sticky error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_PHYS_SHAPES_FUZZ_SEED_WRITER against the physics and
// core libraries and run it with the corpus folder as argument, e.g. (one
// command)
//   g++ -std=c++20 -DQK_PHYS_SHAPES_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/PhysShapesFuzz.cpp
//       <build>/src/engine/physics/libqan_engine_physics.a
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a
//       -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/phys_shapes

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/physics/PhysShapes.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    QANFuzz::readSerializable<QAN::PhysShapeCircle>(data, n);
    QANFuzz::readSerializable<QAN::PhysShapePolygon>(data, n);
    QANFuzz::readSerializable<QAN::PhysShapeBox>(data, n);
    return 0;
}

#ifdef QK_PHYS_SHAPES_FUZZ_SEED_WRITER
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::PhysShapeBox box;
    box.setExtent(QAN::Vec2d(2.f, 1.f));
    const bool written = QANFuzz::writeSeed(argv[1], "box", [&](QAN::CSerializerObject* writer) {
        box.Serialize(writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    });
    return written ? 0 : 1;
}
#endif
