// Fuzz entry point of cooked collision shapes and polylines: the input bytes
// are read as a cooked circle, polygon, box (with their derived edge
// section) and polyline. Every read must stay inside the bytes and end
// cleanly or in the sticky error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_PHYS_SHAPES_FUZZ_SEED_WRITER against the physics
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_PHYS_SHAPES_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/PhysShapesFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -o seedwriter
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
    QANFuzz::readSerializable<QAN::PolyLine>(data, n);
    return 0;
}

#ifdef QK_PHYS_SHAPES_FUZZ_SEED_WRITER
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::PhysShapeBox box;
    box.setExtent(QAN::Vec2d(2.f, 1.f));
    QAN::PolyLine line;
    line.m_edgeData.addPoint(QAN::Vec2d(0.f, 0.f), -1);
    line.m_edgeData.addPoint(QAN::Vec2d(3.f, 4.f), -1);
    line.m_edgeData.addPoint(QAN::Vec2d(6.f, 0.f), -1);
    line.m_edgeData.setLoop(1);
    line.executeRecomputeData();
    const u32 flags = QAN::CSerializerObject::Flags_ArchiveCopy;
    const bool written =
        QANFuzz::writeSeed(argv[1], "box", [&](QAN::CSerializerObject* writer) { box.Serialize(writer, flags); }) &&
        QANFuzz::writeSeed(argv[1], "polyline", [&](QAN::CSerializerObject* writer) { line.Serialize(writer, flags); });
    return written ? 0 : 1;
}
#endif
