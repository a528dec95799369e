// Fuzz entry point of the UV atlas readers: any bytes are read as an atlas
// container and as one atlas record. Whatever the bytes, the readers stay
// inside them; a read that succeeds holds only triangles over existing points
// and writes back to bytes that read again to the same atlases.
//
// The seed corpus in corpus/atlas_container is written by the atlas tool from
// its samples:
//   atlaspack tools/atlaspack/samples/menu.txt   corpus/atlas_container/menu.bin
//   atlaspack tools/atlaspack/samples/single.txt corpus/atlas_container/single.bin
//   atlaspack tools/atlaspack/samples/empty.txt  corpus/atlas_container/empty.bin

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/display/UVAtlas.h"
#include "engine/display/UVAtlasManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace QANFuzzAtlas
{

using namespace QAN;

void checkMeshes(const UVAtlas& atlas)
{
    for (const auto& entry : atlas.m_uvMapParameters)
        for (const UVparameters::Triangle& t : entry.second.m_triangles)
            for (s32 index : t.m_index)
                if (index < 0 || u32(index) >= entry.second.m_Params.size())
                    std::abort();
}

bool sameBytes(const ArchiveMemory& a, const ArchiveMemory& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

void container(const uint8_t* data, u32 size)
{
    ArchiveMemory in(data, size);
    map<StringID, UVAtlas> atlases;
    if (!UVAtlasManager::UVAtlasContainer::serializeAtlases(in, atlases))
    {
        if (atlases.size() != 0)
            std::abort();
        return;
    }
    for (const auto& entry : atlases)
        checkMeshes(entry.second);
    ArchiveMemory out;
    if (!UVAtlasManager::UVAtlasContainer::serializeAtlases(out, atlases))
        std::abort();
    ArchiveMemory again(out.getData(), out.getSize());
    map<StringID, UVAtlas> reread;
    ArchiveMemory rewritten;
    if (!UVAtlasManager::UVAtlasContainer::serializeAtlases(again, reread) ||
        !UVAtlasManager::UVAtlasContainer::serializeAtlases(rewritten, reread) || !sameBytes(out, rewritten))
        std::abort();
}

void record(const uint8_t* data, u32 size)
{
    ArchiveMemory in(data, size);
    UVAtlas atlas;
    if (!atlas.serialize(in))
    {
        if (atlas.getNumberUV() != 0 || atlas.m_uvMapParameters.size() != 0)
            std::abort();
        return;
    }
    checkMeshes(atlas);
    ArchiveMemory out;
    if (!atlas.serialize(out))
        std::abort();
}

} // namespace QANFuzzAtlas

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > (1u << 20))
        return 0;
    QANFuzzAtlas::container(data, u32(size));
    QANFuzzAtlas::record(data, u32(size));
    return 0;
}
