// Fuzz entry point of the texture palette reader: a whole palette file as
// input. Whatever the file says, an accepted palette's textures and colour
// tables must lie inside it.
// Seeds in corpus/tpl were written by tools/tplpack from small PNGs made with
// convert-im6.q16, e.g.
//   convert-im6.q16 -size 16x8 gradient:red-blue -alpha set PNG32:in.png
//   tplpack --format=cmpr in.png --format=i8 in.png two.tpl

#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace QAN::SystemAdapter_TPL;
    if (size > MAX_FILE_BYTES)
        return 0;
    // An exact copy: a read past the end is seen by the sanitizer.
    std::vector<uint8_t> file(data, data + size);
    QAN::TPLPalette* palette = reinterpret_cast<QAN::TPLPalette*>(file.data());
    const u32 bytes = u32(file.size());
    if (!unpack(palette, bytes))
        return 0;
    const uint8_t* begin = file.data();
    const uint8_t* end = begin + file.size();
    // An accepted palette has no more descriptors than its bytes can hold.
    const u32 count = (u32(begin[4]) << 24) | (u32(begin[5]) << 16) | (u32(begin[6]) << 8) | begin[7];
    if (count > bytes / DESCRIPTOR_SIZE)
        std::abort();
    u32 sum = 0;
    for (u32 i = 0; i < count; ++i)
    {
        Texture texture;
        if (!getTexture(palette, bytes, i, texture))
            continue;
        if (texture.data < begin || texture.data + texture.dataBytes > end || texture.dataBytes == 0)
            std::abort();
        for (u32 b = 0; b < texture.dataBytes; ++b)
            sum += texture.data[b];
        if (texture.clut && (texture.clut < begin || texture.clut + size_t(texture.clutEntries) * 2 > end))
            std::abort();
    }
    Texture past;
    if (getTexture(palette, bytes, count, past))
        std::abort();
    // The file image is never rewritten.
    for (size_t b = 0; b < size; ++b)
        if (file[b] != data[b])
            std::abort();
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
