// Fuzz entry point of the decoders for downloaded pictures: any bytes given
// as a JPEG and as a PNG must decode completely or give null, never read or
// write outside their buffers. A decoded picture's size must match its
// dimensions.
// Seeds in corpus/picture were made by ImageMagick from a 6 x 5 blend, e.g.
//   convert-im6.q16 -size 6x5 gradient:red-blue -quality 60 rgb.jpg
//   convert-im6.q16 -size 6x5 gradient:red-blue -interlace Plane prog.jpg
//   convert-im6.q16 -size 6x5 gradient:red-blue -colorspace Gray grey.jpg
//   convert-im6.q16 -size 6x5 gradient:red-blue -define png:color-type=2 rgb.png
//   convert-im6.q16 -size 6x5 gradient:red-blue -alpha set -depth 16 -define png:color-type=6 rgba16.png
//   convert-im6.q16 -size 6x5 gradient:red-blue -interlace PNG -define png:color-type=6 interlaced.png
// prog-repeated-scans.jpg is prog.jpg with its last scan written 40 more
// times before the end marker (a picture that would hold the decoder one pass
// per scan), by python3:
//   b = open('prog.jpg','rb').read(); s = b[b.rfind(b'\xff\xda'):-2]
//   open('prog-repeated-scans.jpg','wb').write(b[:-2] + s * 40 + b'\xff\xd9')
// prog-stated-65500.jpg is prog.jpg stating 65500 x 65500 in its frame header
// (libjpeg would make room for every coefficient of that size):
//   b = open('prog.jpg','rb').read(); i = b.find(b'\xff\xc2')
//   open('prog-stated-65500.jpg','wb').write(b[:i+5] + bytes([0xff,0xdc,0xff,0xdc]) + b[i+9:])
// and, for the tools' reader of every PNG kind,
//   convert-im6.q16 -size 6x5 gradient:red-blue -colors 4 -alpha set -channel A -fx 'i<2?0:1' +channel
//       -define png:color-type=3 palette_trns.png
//   convert-im6.q16 -size 6x5 gradient:white-black -define png:bit-depth=1 -define png:color-type=0
//       -threshold 50% grey1.png
//   convert-im6.q16 -size 6x5 gradient:white-black -alpha set -define png:color-type=4 greyalpha.png

#include "engine/imageprocessing/ImageProcessing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void checkAndFree(QAN::ImageProcessing::ImageInfo* info, uint64_t bytesPerPixel)
{
    if (!info)
        return;
    if (uint64_t(info->width) * info->height * bytesPerPixel != info->length)
        std::abort();
    QAN::ImageProcessing::freeImageInfo(info);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    const auto count = static_cast<u32>(size);
    checkAndFree(QAN::ImageProcessing::JPEGtoRGB(data, count), 3);
    checkAndFree(QAN::ImageProcessing::PNGtoRGBA(data, count), 4);
    checkAndFree(QAN::ImageProcessing::PNGtoRGBAExpanded(data, count), 4);
    return 0;
}
