// Fuzz entry point of the cooked part every placed object shares (initial
// transform, name, update dependencies, instance data file): the input bytes
// are read as one placed object of a cooked scene. Every read must stay
// inside the bytes and end cleanly or in the sticky error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_PICKABLE_FUZZ_SEED_WRITER against the world library and
// everything it links (one command, with the build's static libraries)
//   g++ -std=c++20 -DQK_PICKABLE_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/PickableFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/pickable

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/picking/Pickable.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QANFuzz::readSerializable<QAN::Pickable>(data, static_cast<u32>(size));
    return 0;
}

#ifdef QK_PICKABLE_FUZZ_SEED_WRITER
int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    QAN::Pickable pickable;
    pickable.setLocalInitialPos(QAN::Vec3d(12.f, -3.5f, 0.25f));
    pickable.setLocalInitialScale(QAN::Vec2d(2.f, 1.f));
    pickable.setLocalInitialRot(0.5f);
    pickable.setLocalInitialFlip(1);
    pickable.setUserFriendly("door@2");
    pickable.getUpdateDependencyList().push_back(QAN::ObjectPath(QAN::String8("lamp")));
    pickable.setInstanceDataFile(QAN::Path("world/props/door.isd"));
    const bool written = QANFuzz::writeSeed(argv[1], "door", [&](QAN::CSerializerObject* writer) {
        pickable.Serialize(writer, QAN::CSerializerObject::Flags_ArchiveCopy);
    });
    return written ? 0 : 1;
}
#endif
