#pragma once

// Texture palettes: the graphics library's own picture files (big-endian,
// every pointer stored as a byte offset from the file's start, 0 meaning
// absent), read into one aligned buffer and drawn as a screen rectangle.
// The file image is never rewritten: a 32-bit word cannot hold a host
// address, so offsets are checked against the bytes read and resolved each
// time a texture is looked up.

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "platform/gx/gx.h"

namespace QAN
{

class Path;

// The file header; the buffer that holds it holds the whole file.
struct TPLPalette
{
    u32 versionNumber;
    u32 numDescriptors;
    u32 descriptorArray;
};

namespace SystemAdapter_TPL
{

inline constexpr u32 VERSION = 0x0020AF30u;
inline constexpr u32 PALETTE_HEADER_SIZE = 12;
inline constexpr u32 DESCRIPTOR_SIZE = 8;
inline constexpr u32 TEXTURE_HEADER_SIZE = 36;
inline constexpr u32 CLUT_HEADER_SIZE = 12;
// A palette file larger than this is refused before anything is allocated.
inline constexpr u32 MAX_FILE_BYTES = 16u * 1024u * 1024u;

// The graphics library's texture format numbers as stored in the file.
enum Format : u32
{
    Format_I4 = 0,
    Format_I8 = 1,
    Format_IA4 = 2,
    Format_IA8 = 3,
    Format_RGB565 = 4,
    Format_RGB5A3 = 5,
    Format_RGBA8 = 6,
    Format_CI4 = 8,
    Format_CI8 = 9,
    Format_CI14X2 = 10,
    Format_CMPR = 14,
};

// Bytes of the top level of a w x h texture in the tiled layout of the
// format; 0 for a format number the library does not have.
u32 imageBytes(u32 format, u32 width, u32 height);

// One texture of a palette with its offsets resolved inside the image.
struct Texture
{
    u16 width = 0;
    u16 height = 0;
    u32 format = 0;
    const u8* data = nullptr;
    u32 dataBytes = 0;
    u32 wrapS = 0;
    u32 wrapT = 0;
    u32 minFilter = 0;
    u32 magFilter = 0;
    f32 lodBias = 0.0f;
    u8 edgeLODEnable = 0;
    u8 minLOD = 0;
    u8 maxLOD = 0;
    // Colour table; null (and 0 entries) for a texture without one.
    const u8* clut = nullptr;
    u16 clutEntries = 0;
    u32 clutFormat = 0;
    // Offsets of the headers in the image, for callers that compare them.
    u32 headerOffset = 0;
    u32 clutHeaderOffset = 0;
};

// Reads the file into a new buffer of its length rounded up to 32 bytes,
// 32-byte aligned (the bytes past the file zeroed), owned by the caller and
// released with Memory::alignedFree. `readBytes` (optional) gets the count
// the read delivered. False, with nothing stored, when the file cannot be
// opened, is empty or larger than MAX_FILE_BYTES, memory is short or the
// read fails.
bool readAndAlloc(TPLPalette** pal, const Path& path, u32* readBytes);

// The palette when the `size` bytes of its image are a sound palette: the
// version matches, the descriptor table, every header, texel image and
// colour table lies inside the image, and no header claims to hold an
// address already. Null otherwise (logged); the image is left as read.
TPLPalette* unpack(TPLPalette* pal, u32 size);
// Same test without logging, for readers of untrusted bytes.
bool isValid(const void* image, u32 size);

// Texture `index` of a sound palette; false when the image is not sound,
// the index is past the descriptors or the descriptor has no texture.
bool getTexture(const TPLPalette* pal, u32 size, u32 index, Texture& out);

// The graphics stand-in's format for a palette's format number; false for
// formats it cannot sample (4-bit grey, colour-table and RGB5A3 textures).
bool gxFormat(u32 format, gx::TexFormat& out);

// Draws texture 0 of the palette as the screen rectangle from `pos` (top
// left, pixels of the graphics adapter's real screen size) over `size`,
// its colour modulated by white with alpha `alpha`; with `drawStripe` on a
// 16:9 console the screen left and right of the picture is filled white
// with that alpha. Every piece of graphics state it changes is put back.
// Nothing is drawn for a palette that is not sound or whose texture the
// graphics library cannot sample.
void draw(const TPLPalette* pal, u32 palSize, Vec2d pos, Vec2d size, u8 alpha, int drawStripe);

} // namespace SystemAdapter_TPL

} // namespace QAN
