#include "platform/gx/GxInternal.h"

#include <png.h>

#include <cstdio>

namespace gx
{

namespace
{
// libpng reports errors by longjmp; nothing in this function owns C++ objects
// with destructors across that jump.
bool pngWriteRgbaFile(const char* path, const u8* pixels, u32 width, u32 height)
{
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (u32 y = 0; y < height; ++y)
        png_write_row(png, pixels + static_cast<size_t>(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}
} // namespace

bool writeEfbPng(const char* path)
{
    if (path == nullptr)
        return false;
    return pngWriteRgbaFile(path, efbColorBytes(), EFB_WIDTH, EFB_HEIGHT);
}

} // namespace gx

namespace gx
{
bool writeRgbaPng(const char* path, const u8* rgba, u32 width, u32 height)
{
    if (path == nullptr || rgba == nullptr || width == 0 || height == 0)
        return false;
    return pngWriteRgbaFile(path, rgba, width, height);
}
} // namespace gx
