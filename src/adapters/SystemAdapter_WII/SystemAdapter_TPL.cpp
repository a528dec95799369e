/*
 * Loads a big-endian texture palette from disc, checks it, and draws its first texture as a
 * rectangle in screen pixels. The usual path is readAndAlloc for the bytes, unpack to accept or
 * refuse them, then draw, which finds the picture through getTexture. Nothing is cached between
 * calls: the same validation runs again on each lookup, so the byte count from the read has to
 * travel with the pointer. Offsets become pointers only in the Texture that getTexture fills, and
 * those point into the caller's buffer, which must outlive them.
 */
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "core/Color.h"
#include "core/Log.h"
#include "core/file/Path.h"
#include "core/file/WII/hwFile.h"
#include "core/memory/Memory.h"
#include "platform/gx/GxState.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"

#include <cstring>

namespace QAN
{
namespace SystemAdapter_TPL
{

namespace
{

// Assembled byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p: 00 20 AF 30 gives 0x0020AF30, the value of VERSION. No bounds are checked here,
// so callers test the range with tplInside first.
u32 tplBE32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
u16 tplBE16(const u8* p) { return u16((u32(p[0]) << 8) | u32(p[1])); }

// True when [offset, offset + bytes) lies inside an image of `size` bytes.
bool tplInside(u64 offset, u64 bytes, u32 size) { return offset <= size && bytes <= u64(size) - offset; }

// Why an image is not a sound palette; null when it is.
const char* tplFault(const u8* image, u32 size)
{
    // This comes first because the version, count and table offset read next need these 12 bytes.
    if (!image || size < PALETTE_HEADER_SIZE)
        return "shorter than its header";
    if (tplBE32(image) != VERSION)
        return "not a texture palette (version word)";
    const u32 count = tplBE32(image + 4);
    const u32 table = tplBE32(image + 8);
    if (count == 0)
        return "no texture";
    // The product is taken in 64 bits, so a huge count cannot wrap to a small table and pass. Once
    // this holds, the 32-bit descriptor arithmetic in the loop stays within the image too.
    if (table == 0 || !tplInside(table, u64(count) * DESCRIPTOR_SIZE, size))
        return "descriptor table past the end";
    for (u32 i = 0; i < count; ++i)
    {
        const u8* descriptor = image + table + i * DESCRIPTOR_SIZE;
        const u32 header = tplBE32(descriptor);
        const u32 clutHeader = tplBE32(descriptor + 4);
        // A zero offset means the descriptor has no texture, which is allowed; getTexture then
        // returns false for that index. The colour table below is checked independently of it.
        if (header != 0)
        {
            if (!tplInside(header, TEXTURE_HEADER_SIZE, size))
                return "texture header past the end";
            const u8* h = image + header;
            const u32 height = tplBE16(h);
            const u32 width = tplBE16(h + 2);
            // imageBytes also returns 0 for a zero width or height, hence the size test before the
            // format test. A 0 that gets past the first one means an unlisted format or a texture
            // above MAX_FILE_BYTES.
            const u32 bytes = imageBytes(tplBE32(h + 4), width, height);
            const u32 data = tplBE32(h + 8);
            if (width == 0 || height == 0)
                return "texture without size";
            if (bytes == 0)
                return "unknown texture format";
            // A mark set in a file would mean the word holds an address,
            // which no file can.
            if (h[35] != 0)
                return "texture header already unpacked";
            if (data == 0 || !tplInside(data, bytes, size))
                return "texels past the end";
        }
        if (clutHeader != 0)
        {
            if (!tplInside(clutHeader, CLUT_HEADER_SIZE, size))
                return "colour-table header past the end";
            const u8* c = image + clutHeader;
            const u32 entries = tplBE16(c);
            const u32 data = tplBE32(c + 8);
            if (c[2] != 0)
                return "colour-table header already unpacked";
            // Two bytes are counted for each entry, so 256 entries need 512 bytes from data on. A
            // count of 0 passes as long as data is non-zero and not past the end.
            if (data == 0 || !tplInside(data, u64(entries) * 2, size))
                return "colour table past the end";
        }
    }
    return nullptr;
}

// Mode 0 and unlisted values all clamp, so an odd number in the file never reaches the graphics
// library.
gx::WrapMode tplWrap(u32 mode) { return mode == 1 ? gx::Wrap_Repeat : mode == 2 ? gx::Wrap_Mirror : gx::Wrap_Clamp; }

// Values 0 to 5 are cast straight across, which relies on gx::TexFilter using the file's
// numbering; larger ones fall back to linear.
gx::TexFilter tplFilter(u32 filter) { return filter <= 5 ? gx::TexFilter(filter) : gx::Filter_Linear; }

} // namespace

// On false, out keeps its former value, so callers must test the result before using it.
bool gxFormat(u32 format, gx::TexFormat& out)
{
    switch (format)
    {
    case Format_I8: out = gx::TexFmt_I8; return true;
    case Format_IA8: out = gx::TexFmt_IA8; return true;
    case Format_RGB565: out = gx::TexFmt_RGB565; return true;
    case Format_RGBA8: out = gx::TexFmt_RGBA8; return true;
    case Format_CMPR: out = gx::TexFmt_CMPR; return true;
    default: return false;
    }
}

// Sizes are rounded up to whole tiles, because a partly covered tile is stored in full. A 100 x 50
// CMPR texture takes 13 x 7 tiles of 8 x 8 texels at 4 bits, which makes 91 x 32 = 2912 bytes.
u32 imageBytes(u32 format, u32 width, u32 height)
{
    // Tile width, tile height and bits a texel.
    u32 tw = 4, th = 4, bits = 16;
    switch (format)
    {
    case Format_I4:
    case Format_CI4:
    case Format_CMPR: tw = 8; th = 8; bits = 4; break;
    case Format_I8:
    case Format_IA4:
    case Format_CI8: tw = 8; th = 4; bits = 8; break;
    case Format_IA8:
    case Format_RGB565:
    case Format_RGB5A3:
    case Format_CI14X2: break;
    case Format_RGBA8: bits = 32; break;
    default: return 0;
    }
    // 64-bit products keep the largest 16-bit dimensions from wrapping before the limit is tested.
    const u64 tiles = u64((width + tw - 1) / tw) * u64((height + th - 1) / th);
    const u64 bytes = tiles * tw * th * bits / 8;
    // Too large a result shares the value 0 with an unknown format, so tplFault refuses both.
    return bytes > MAX_FILE_BYTES ? 0 : u32(bytes);
}

bool readAndAlloc(TPLPalette** pal, const Path& path, u32* readBytes)
{
    if (!pal)
        return false;
    hwFile file;
    if (!file.open(path, 0, 0))
        return false;
    const u64 length = file.getLength();
    if (length == 0 || length > MAX_FILE_BYTES)
    {
        file.close();
        QAN_LOG_WARNING("texture palette %s: refused, %llu bytes", path.toString8().cStr(),
                        static_cast<unsigned long long>(length));
        return false;
    }
    // Rounds up to a multiple of 32: 33 becomes 64, and 64 stays 64. The length limit above keeps
    // the addition from overflowing.
    const u32 n = (u32(length) + 31u) & ~31u;
    u8* buffer = static_cast<u8*>(Memory::alignedMallocCategory(n, 32, MemoryId::mId_WiiSystem, 0));
    if (!buffer)
    {
        file.close();
        QAN_LOG_WARNING("texture palette %s: no memory for %u bytes", path.toString8().cStr(), n);
        return false;
    }
    std::memset(buffer, 0, n);
    u32 count = 0;
    // The request covers the rounded size, so count may differ from the file length. A short but
    // non-empty read is accepted; readBytes reports what arrived, and validation against that
    // count refuses a palette whose data was cut off.
    const bool read = file.read(buffer, n, &count);
    file.close();
    if (!read || count == 0 || count > n)
    {
        Memory::alignedFree(buffer);
        return false;
    }
    if (readBytes)
        *readBytes = count;
    // Written back so that hardware reading main memory sees the loaded bytes. The pointer is
    // handed over only after this, which leaves *pal untouched on every failure path.
    os::flushDataCache(buffer, n);
    *pal = reinterpret_cast<TPLPalette*>(buffer);
    return true;
}

bool isValid(const void* image, u32 size) { return tplFault(static_cast<const u8*>(image), size) == nullptr; }

// Returns the same pointer it was given, not a copy. A refused palette is not freed: the caller
// still owns the buffer and must keep its own pointer to release it.
TPLPalette* unpack(TPLPalette* pal, u32 size)
{
    const char* fault = tplFault(reinterpret_cast<const u8*>(pal), size);
    if (!fault)
        return pal;
    QAN_LOG_WARNING("texture palette refused: %s", fault);
    return nullptr;
}

bool getTexture(const TPLPalette* pal, u32 size, u32 index, Texture& out)
{
    const u8* image = reinterpret_cast<const u8*>(pal);
    // The whole image is validated before anything is followed, so the offsets below are used
    // without further tests.
    if (tplFault(image, size))
        return false;
    if (index >= tplBE32(image + 4))
        return false;
    const u8* descriptor = image + tplBE32(image + 8) + index * DESCRIPTOR_SIZE;
    const u32 header = tplBE32(descriptor);
    const u32 clutHeader = tplBE32(descriptor + 4);
    if (header == 0)
        return false;
    const u8* h = image + header;
    // Cleared only once success is certain, so a failed call leaves out as it was. The reset also
    // drops the colour-table fields of an earlier lookup when this texture has none.
    out = Texture();
    out.height = tplBE16(h);
    out.width = tplBE16(h + 2);
    out.format = tplBE32(h + 4);
    out.data = image + tplBE32(h + 8);
    out.dataBytes = imageBytes(out.format, out.width, out.height);
    out.wrapS = tplBE32(h + 12);
    out.wrapT = tplBE32(h + 16);
    out.minFilter = tplBE32(h + 20);
    out.magFilter = tplBE32(h + 24);
    const u32 bias = tplBE32(h + 28);
    // The word holds the bits of a float, so they are copied rather than converted: 0x3F800000
    // becomes 1.0.
    std::memcpy(&out.lodBias, &bias, 4);
    out.edgeLODEnable = h[32];
    out.minLOD = h[33];
    out.maxLOD = h[34];
    out.headerOffset = header;
    if (clutHeader != 0)
    {
        const u8* c = image + clutHeader;
        out.clutEntries = tplBE16(c);
        out.clutFormat = tplBE32(c + 4);
        out.clut = image + tplBE32(c + 8);
        out.clutHeaderOffset = clutHeader;
    }
    return true;
}

void draw(const TPLPalette* pal, u32 palSize, Vec2d pos, Vec2d size, u8 alpha, int drawStripe)
{
    GFXAdapter_WII* gfx = static_cast<GFXAdapter_WII*>(GFXAdapter::getptr());
    Texture texture;
    gx::TexFormat format = gx::TexFmt_RGBA8;
    // All refusals happen before any graphics state is touched, so this return has nothing to
    // undo.
    if (!gfx || !getTexture(pal, palSize, 0, texture) || !gxFormat(texture.format, format))
        return;
    const f32 W = gfx->getRealScreenWidth();
    const f32 H = gfx->getRealScreenHeight();
    const f32 x0 = pos.m_x, y0 = pos.m_y, x1 = pos.m_x + size.m_x, y1 = pos.m_y + size.m_y;

    // The library makes its frame buffer (resetting every state) on first
    // use; when nothing has drawn yet, that must happen before the set-up
    // below, not at the quad.
    gx::efbColorBytes();
    // 1. Texture 0 into map 0 (one level: the host sampler takes the top one).
    gx::TexObject object;
    gx::initTexObject(object, texture.data, texture.dataBytes, texture.width, texture.height, format,
                      tplWrap(texture.wrapS), tplWrap(texture.wrapT), false);
    gx::initTexObjectLod(object, tplFilter(texture.minFilter), tplFilter(texture.magFilter), f32(texture.minLOD),
                         f32(texture.maxLOD), texture.lodBias, false, texture.edgeLODEnable != 0, gx::Aniso_1);
    gx::loadTexObject(object, 0);
    // 2. Blending by the picture's alpha.
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
    // 3. Pixels, y down.
    const gx::State& state = gx::getState();
    f32 savedProjection[4][4];
    // Copied out because state is held by reference and may change with setProjection below.
    std::memcpy(savedProjection, state.projection, sizeof(savedProjection));
    const gx::ProjectionType savedProjectionType = state.projectionType;
    // Maps pixels to the -1 to 1 range with y pointing down. With W = 800, x = 0 goes to -1, 400
    // to 0 and 800 to 1; y = 0 goes to 1 and y = H to -1.
    f32 ortho[4][4] = {};
    ortho[0][0] = 2.0f / W;
    ortho[0][3] = -1.0f;
    ortho[1][1] = -2.0f / H;
    ortho[1][3] = 1.0f;
    ortho[2][2] = -1.0f / 100.0f;
    ortho[2][3] = -100.0f / 100.0f;
    ortho[3][3] = 1.0f;
    gx::setProjection(ortho, gx::Projection_Orthographic);
    // 4. The whole screen as viewport.
    GFX_Viewport savedViewport;
    gfx->getViewport(savedViewport);
    GFX_RECT screen;
    screen.left = 0;
    screen.top = 0;
    screen.right = int(u32(W));
    screen.bottom = int(u32(H));
    gfx->setupViewport(&screen);
    // 5. Vertex descriptions and culling.
    gx::InputType savedInputs[gx::Attribute_Count];
    // Must be recorded before step 10 clears the descriptors, or there would be nothing to restore
    // in step 12.
    for (u32 a = 0; a < gx::Attribute_Count; ++a)
        savedInputs[a] = state.attributes[a].input;
    const gx::CullMode savedCull = state.cull;
    gx::setCullMode(gx::Cull_None);
    // 6. Identity position matrix.
    const f32 identity[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    gx::loadPositionMatrix(identity, gx::positionMatrixId(0));
    gx::setCurrentMatrix(gx::positionMatrixId(0));
    // 7. No depth.
    gx::setZMode(false, gx::Compare_LessEqual, false);
    // 8. Vertex colours.
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);
    // 9. One modulating stage.
    for (u32 stage = 0; stage < 8; ++stage)
    {
        // Swap and indirect settings left by earlier drawing would otherwise alter the texel
        // colours.
        gx::setTevSwapMode(stage, 0, 0);
        gx::setTevIndirect(stage, false);
    }
    gx::setIndStageCount(0);
    gx::setAlphaCompare(gx::Compare_Always, 0, gx::AlphaOp_And, gx::Compare_Always, 0);
    gx::setTevStageCount(1);
    gfx->resetUVAnim(0);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    // Texel times vertex colour: white leaves the colours alone and alpha scales the picture's
    // own, so 128 with a texel alpha of 128 gives about 64.
    gx::setTevOp(0, gx::Tev_Modulate);
    gx::setTexGenCount(1);
    // 10. The picture.
    gx::clearVertexDescriptors();
    // Each vertex below must send exactly these attributes in this order: position, colour,
    // texture coordinate.
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 2, gx::Component_F32, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_F32, 0);
    // Alpha sits in the lowest byte, so alpha 128 gives 0xFFFFFF80.
    const u32 colour = 0xFFFFFF00u | alpha;
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(x0, y0);
    gx::vertexColor(colour);
    gx::vertexTexCoord(0.0f, 0.0f);
    gx::vertexPosition(x1, y0);
    gx::vertexColor(colour);
    gx::vertexTexCoord(1.0f, 0.0f);
    gx::vertexPosition(x1, y1);
    gx::vertexColor(colour);
    gx::vertexTexCoord(1.0f, 1.0f);
    gx::vertexPosition(x0, y1);
    gx::vertexColor(colour);
    gx::vertexTexCoord(0.0f, 1.0f);
    gx::end();
    // 11. White bands beside the picture on a wide screen, as opaque as it.
    if (sysconfig::aspectRatio() == sysconfig::AspectRatio_16x9 && drawStripe != 0)
    {
        const u32 band = Color(f32(alpha) / 255.0f, 1.0f, 1.0f, 1.0f).getAsU32();
        // Position comes first, then width and height. For W = 800 and a picture from x = 100 to
        // 700, the bands start at 0 and 700 and are each 100 wide; a full-width picture leaves
        // both with no width.
        gfx->drawScreenQuad(0.0f, 0.0f, x0, H, 0.0f, band, 1);
        gfx->drawScreenQuad(x1, 0.0f, W - x1, H, 0.0f, band, 1);
    }
    // 12. Everything back.
    GFX_RECT restored;
    restored.left = int(u32(savedViewport.m_x));
    restored.top = int(u32(savedViewport.m_y));
    restored.right = int(u32(savedViewport.m_width));
    restored.bottom = int(u32(savedViewport.m_height));
    gfx->setupViewport(&restored);
    gx::setProjection(savedProjection, savedProjectionType);
    gx::setCullMode(savedCull);
    gx::setZMode(true, gx::Compare_LessEqual, true);
    gx::clearVertexDescriptors();
    // Only inputs that were in use are set again, after the clear has removed the three the quad
    // enabled.
    for (u32 a = 0; a < gx::Attribute_Count; ++a)
        if (savedInputs[a] != gx::Input_None)
            gx::setVertexDescriptor(gx::Attribute(a), savedInputs[a]);
    gx::setTexGenCount(1);
    gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy);
}

} // namespace SystemAdapter_TPL
} // namespace QAN
