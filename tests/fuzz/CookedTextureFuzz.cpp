// Fuzz entry point of the console's cooked texture reader: a whole cooked
// file as input. Whatever the headers say, an accepted file's images must
// lie inside it and be describable by the graphics library.
// Seeds in corpus/cooked_texture were written by tools/texcook from small
// PNGs made with convert-im6.q16, e.g.
//   convert-im6.q16 -size 16x16 gradient:red-blue -alpha set PNG32:in.png
//   texcook --format=cmpa --mips=2 --one-color --alpha-second in.png cmpa_flags.tex

#include "adapters/GFXAdapter_WII/TextureCooked_WII.h"
#include "platform/gx/gx.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void copyImage(const uint8_t* data, size_t size, const QAN::CookedTextureLayout_WII::Image& image)
{
    if (size_t(image.fileOffset) + image.size > size)
        std::abort();
    std::vector<u8> texels(data + image.fileOffset, data + image.fileOffset + image.size);
    gx::TexObject object;
    gx::initTexObject(object, texels.data(), u32(texels.size()), image.width, image.height, image.format,
                      gx::Wrap_Repeat, gx::Wrap_Repeat, image.mipmap);
    // Every level an accepted file announces is inside its image.
    if (!object.valid ||
        gx::getTexBufferSize(image.width, image.height, image.format, image.mipmap, u32(image.maxLod)) > image.size)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // An exact copy: a read past the end is seen by the sanitizer.
    std::vector<uint8_t> file(data, data + size);
    QAN::CookedTextureLayout_WII layout;
    if (QAN::readCookedTexture_WII(file.data(), u32(file.size()), layout) != QAN::CookedTexture_Ok)
        return 0;
    copyImage(file.data(), file.size(), layout.colour);
    if (layout.hasAlpha)
        copyImage(file.data(), file.size(), layout.alpha);
    return 0;
}
