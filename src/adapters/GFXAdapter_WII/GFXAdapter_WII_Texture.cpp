// Textures and render targets of the console back end: cooked texture files,
// run-time textures, binding to texture stages and copies of the embedded
// frame buffer into textures.

#include "core/Log.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/RenderTarget.h"
#include "engine/display/Texture.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/GFXAdapter_WII/TextureCooked_WII.h"
#include "adapters/GFXAdapter_WII/TileForWii.h"
#include "platform/gx/GxState.h"
#include "engine/display/material/MaterialLayer.h"
#include "engine/file/FileManager.h"

#include <cstring>

namespace QAN
{

namespace gfxwii_texture
{
// Heap-choice flag of the memory manager: second arena, then the first.
constexpr u32 HeapSecondFirst = 2;
// Larger than any picture the graphics library describes (1024 x 1024 RGBA8
// with its levels, twice over): a longer file is not a texture.
constexpr u64 MaxCookedFileSize = 16u * 1024u * 1024u;

// Adds 31, then clears the low five bits: 33 becomes 64, while 64 and 0 stay as they are. The sum
// wraps above 0xFFFFFFE0, so this suits sizes well below that.
u32 round32(u32 value) { return (value + 31u) & ~31u; }

// Used for the colour and the alpha image alike, so both get the same filters, bias and
// anisotropy. The repeat wrap set here is a starting value: SetTexture writes the adapter's
// current wrap modes into the object before loading it.
void initObject(gx::TexObject& obj, const u8* texels, const CookedTextureLayout_WII::Image& image, f32 lodBias,
                gx::Anisotropy anisotropy)
{
    gx::initTexObject(obj, texels, image.size, image.width, image.height, image.format, gx::Wrap_Repeat,
                      gx::Wrap_Repeat, image.mipmap);
    gx::initTexObjectLod(obj, gx::Filter_LinMipLin, gx::Filter_Linear, 0.0f, image.maxLod, lodBias, false, true,
                         anisotropy);
}

// Supplies the ending of the loader's log line, "texture <name>: <text>". Codes without a text of
// their own fall to the default.
const char* cookedErrorText(CookedTextureError_WII error)
{
    switch (error)
    {
    case CookedTexture_TooShort: return "shorter than its headers";
    case CookedTexture_BadSignature: return "wrong signature";
    case CookedTexture_BadSize: return "unusable size";
    case CookedTexture_BadMipCount: return "unusable level count";
    case CookedTexture_LevelsPastEnd: return "levels past the end of the file";
    default: return "unreadable";
    }
}
} // namespace gfxwii_texture

int GFXAdapter_WII::loadTexture(Texture* texture, const Path& path) { return loadTextureCooked(texture, path) ? 1 : 0; }

// Reads the whole file into a temporary buffer, checks it, copies the images into a second block
// and swaps that block in under the rendering lock. Failures up to the layout check leave the
// texture as it was.
bool GFXAdapter_WII::loadTextureCooked(Texture* texture, const Path& path)
{
    using namespace gfxwii_texture;
    if (!texture)
        return false;
    FileManager* files = FileManager::getptr();
    const FileServer* server = FileServer::getptr();
    // Without a file server the path is used as given, with no cooked name looked up.
    const Path cooked = server ? server->getCookedName(path, 1) : path;
    File* file = files ? files->openFile(cooked, 2) : nullptr;
    // A texture without its file is a failed load, not an empty success: the
    // resource is marked failed and its owners can tell.
    if (!file)
    {
        QAN_LOG_ERROR("texture %s: no cooked file", cooked.toString8().cStr());
        return false;
    }
    const u64 length = file->getLength();
    // The length is compared while still 64 bits wide, so the narrowing to u32 below cannot lose
    // bits. The lower bound turns away files that end before TexelOffset; one that ends exactly
    // there goes on to the layout check.
    if (length < CookedTextureLayout_WII::TexelOffset || length > MaxCookedFileSize)
    {
        files->closeFile(file);
        QAN_LOG_ERROR("texture %s: cooked file of %llu bytes refused", cooked.toString8().cStr(),
                      static_cast<unsigned long long>(length));
        return false;
    }
    const u32 size = u32(length);
    // Holds the file only while it is being unpacked. Each exit from here on has to free it, the
    // successful one included.
    u8* buffer = static_cast<u8*>(Memory::alignedMallocCategory(size, 32, MemoryId::mId_Textures));
    if (!buffer)
    {
        files->closeFile(file);
        QAN_LOG_ERROR("texture %s: no memory for %u bytes", cooked.toString8().cStr(), size);
        return false;
    }
    u32 readCount = 0;
    // A read that succeeds but delivers fewer bytes counts as a failure; otherwise the layout
    // check would look at uninitialised memory past the last byte read.
    const bool read = file->read(buffer, size, &readCount) && readCount == size;
    files->closeFile(file);
    CookedTextureLayout_WII layout;
    // After a failed read the buffer is not parsed. The error code then merely leads into the
    // failure branch, where the log says "short read" instead of the code's text.
    const CookedTextureError_WII error = read ? readCookedTexture_WII(buffer, size, layout) : CookedTexture_TooShort;
    if (error != CookedTexture_Ok)
    {
        Memory::alignedFree(buffer);
        QAN_LOG_ERROR("texture %s: %s", cooked.toString8().cStr(), read ? cookedErrorText(error) : "short read");
        return false;
    }

    texture->setGenericParams(layout.header);
    setTextureSize(texture, Size{layout.width, layout.height});
    texture->m_mipMapLevels = layout.mipMapCount;
    texture->m_pixFormat = layout.pixFormat;

    // PF_CMPA: the colour image, then the alpha image on the next 32-byte
    // boundary, as the graphics library wants each image aligned.
    const u32 colourSpan = layout.hasAlpha ? round32(layout.colour.size) : layout.colour.size;
    // A colour image of 100 bytes with an alpha image of 40 takes 128 + 40 = 168 bytes. Without
    // alpha the block is exactly the colour image.
    const u32 total = colourSpan + (layout.hasAlpha ? layout.alpha.size : 0);
    u8* texels = static_cast<u8*>(
        Memory::alignedMallocCategory(total, 32, MemoryId::mId_Textures, HeapSecondFirst));
    if (!texels)
    {
        Memory::alignedFree(buffer);
        QAN_LOG_ERROR("texture %s: no memory for %u bytes of texels", cooked.toString8().cStr(), total);
        return false;
    }
    std::memcpy(texels, buffer + layout.colour.fileOffset, layout.colour.size);
    if (layout.hasAlpha)
    {
        // Clears the gap between the two images, 28 bytes in a case of 100 colour bytes, so that
        // the block holds no uninitialised bytes when it is flushed.
        std::memset(texels + layout.colour.size, 0, colourSpan - layout.colour.size);
        std::memcpy(texels + colourSpan, buffer + layout.alpha.fileOffset, layout.alpha.size);
    }
    // The graphics processor reads main memory, not the processor's data cache, so the texels must
    // be written out before an object that describes them is loaded.
    os::flushDataCache(texels, total);

    // The lock spans the freeing of the old texels and the rewriting of both objects and the
    // pointer, so that the three change together as far as rendering is concerned.
    LockRendering();
    // A reload replaces the texels the objects described.
    if (texture->m_adapterimplementationData)
    {
        Memory::alignedFree(texture->m_adapterimplementationData);
        // The texture cache may still hold texels from the freed block, and a later allocation at
        // the same address could otherwise be drawn with them.
        gx::invalidateTexAll();
    }
    initObject(texture->m_TexObj, texels, layout.colour, layout.lodBias, layout.anisotropy);
    if (layout.hasAlpha)
        initObject(texture->m_TexObjA, texels + colourSpan, layout.alpha, layout.lodBias, layout.anisotropy);
    else
        texture->m_TexObjA = gx::TexObject{};
    // Both images share one block and this pointer is its start, so a single alignedFree releases
    // colour and alpha together. The pointer inside m_TexObjA must not be freed on its own.
    texture->m_adapterimplementationData = texels;
    UnlockRendering();

    Memory::alignedFree(buffer);
    setTextureSize(texture, Size{layout.width, layout.height});
    texture->m_datasizeX = layout.width;
    texture->m_datasizeY = layout.height;
    updateCachedScaleValues(texture);
    return true;
}

// The unnamed arguments have no effect: the texture gets a single level whatever the caller passes
// for them.
void GFXAdapter_WII::createTexture(Texture* texture, u32 width, u32 height, u32, TexturePixFormat format, u32, int)
{
    createDynamicTexture(texture, width, height, format);
}

// Makes a zero-filled texture with clamped wrap and no smaller levels, ready to be a copy
// destination or to be filled by loadFromMemory. PF_CMPA gets a second, 8-bit image for alpha
// behind the colour image in the same block.
void GFXAdapter_WII::createDynamicTexture(Texture* texture, u32 width, u32 height, TexturePixFormat format)
{
    using namespace gfxwii_texture;
    if (!texture)
        return;
    const bool cmpa = format == TexturePixFormat::PF_CMPA;
    const gx::TexFormat texFormat = texFormatForPixFormat_WII(format);
    const u32 colourSize = gx::getTexBufferSize(width, height, texFormat, false, 0);
    // The alpha image takes one byte per texel, stored in tiles of 8 x 4: 64 x 64 needs 4096
    // bytes. Other formats reserve nothing for it.
    const u32 alphaSize = cmpa ? gx::getTexBufferSize(width, height, gx::TexFmt_I8, false, 0) : 0;
    // A colour size of zero stands for a picture that cannot be made, and is refused before
    // anything is allocated or the texture is changed.
    if (colourSize == 0)
    {
        QAN_LOG_ERROR("run-time texture of %u x %u refused", width, height);
        return;
    }
    // Tiled images are made of whole tiles of 32 or 64 bytes, so the alpha image at texels +
    // colourSize is already on a 32-byte boundary. No rounding is needed here, unlike for cooked
    // files.
    u8* texels = static_cast<u8*>(
        Memory::alignedMallocCategory(colourSize + alphaSize, 32, MemoryId::mId_TextureDyn, HeapSecondFirst));
    if (!texels)
    {
        QAN_LOG_ERROR("run-time texture of %u x %u: no memory", width, height);
        return;
    }
    // Until the first copy or upload the texture reads as zeros instead of leftover heap contents.
    // The flush has to follow, or the zeros could stay in the processor's cache.
    std::memset(texels, 0, colourSize + alphaSize);
    os::flushDataCache(texels, colourSize + alphaSize);
    texture->m_adapterimplementationData = texels;
    texture->m_mipMapLevels = 0;
    texture->m_pixFormat = format;

    LockRendering();
    gx::initTexObject(texture->m_TexObj, texels, colourSize, width, height, texFormat, gx::Wrap_Clamp, gx::Wrap_Clamp,
                      false);
    // Minimum and maximum level are both 0, which keeps sampling on the one level that exists.
    gx::initTexObjectLod(texture->m_TexObj, gx::Filter_Linear, gx::Filter_Linear, 0.0f, 0.0f, 0.0f, false, false,
                         gx::Aniso_1);
    // Reset first, so that a texture made again in a format without a separate alpha image does
    // not keep an object describing the old one.
    texture->m_TexObjA = gx::TexObject{};
    if (cmpa)
    {
        gx::initTexObject(texture->m_TexObjA, texels + colourSize, alphaSize, width, height, gx::TexFmt_I8,
                          gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObjectLod(texture->m_TexObjA, gx::Filter_Linear, gx::Filter_Linear, 0.0f, 0.0f, 0.0f, false, false,
                             gx::Aniso_1);
    }
    UnlockRendering();

    setTextureSize(texture, Size{width, height});
    texture->m_datasizeX = width;
    texture->m_datasizeY = height;
    updateCachedScaleValues(texture);
}

// Creates the texture first and then converts linear pixels into its tiled texels. With null
// pixels the created texture stays zero-filled.
void GFXAdapter_WII::loadFromMemory(const void* pixels, const Size& size, Texture* texture, TexturePixFormat format,
                                    u32, int, u32)
{
    createTexture(texture, size.d_width, size.d_height, 1, format, 0, 0);
    if (!texture || !texture->m_adapterimplementationData || !pixels)
        return;
    // Zero marks the formats that have no conversion here: the texture has been created by then
    // and simply keeps its zero-filled texels.
    const u32 bits = format == TexturePixFormat::PF_RGBA ? 32 : format == TexturePixFormat::PF_RGB ? 24 : 0;
    if (bits == 0)
        return;
    LOCKED_TEXTURE locked;
    lockTexture(texture, &locked, 0);
    // Source rows are taken as tightly packed: 64 x 32 in PF_RGB is 64 * 32 * 3 = 6144 bytes.
    const u32 sourceSize = size.d_width * size.d_height * (bits / 8);
    // The tiler is given the capacity of the destination as well as the size of the source, and
    // the byte count it returns is the length flushed below.
    const u32 written = GDK_buffer_TileForWii(static_cast<u8*>(locked.mp_Bits), texture->m_TexObj.dataSize,
                                              static_cast<const u8*>(pixels), sourceSize, size.d_width, size.d_height,
                                              bits, true);
    os::flushDataCache(locked.mp_Bits, written);
    unlockTexture(texture);
}

// Hands out the live texels without taking the rendering lock or making a copy. They are in the
// hardware's tile order, so a writer has to tile its data and flush the cache, as loadFromMemory
// does. The pitch is the width in texels, not in bytes. On a null texture the structure is left
// untouched.
void GFXAdapter_WII::lockTexture(Texture* texture, LOCKED_TEXTURE* locked, u32)
{
    if (!texture || !locked)
        return;
    locked->m_pitch = texture->m_sizeX;
    locked->mp_Bits = texture->m_adapterimplementationData;
}

void GFXAdapter_WII::setTextureSize(Texture* texture, const Size& size)
{
    if (texture)
        texture->setSize(size.d_width, size.d_height);
}

// Binds the colour image to `stage` and, for PF_CMPA, the alpha image to the stage after it. On
// the last stage the alpha image has nowhere to go and is not bound. A null texture clears the
// adapter's record of this stage but not of the next one.
void GFXAdapter_WII::SetTexture(u32 stage, const Texture* texture, int filtering)
{
    if (stage >= TEXTURE_MAP_COUNT)
        return;
    if (!texture || !texture->m_adapterimplementationData)
    {
        m_Texture[stage] = nullptr;
        return;
    }
    // Filtering and wrap live in the texture's own object, as the graphics
    // library keeps them; nearest filtering once asked for stays.
    Texture* object = const_cast<Texture*>(texture);
    m_Texture[stage] = object;
    if (filtering == 0)
        gx::initTexObjectFilter(object->m_TexObj, gx::Filter_Near, gx::Filter_Near);
    // Loading passes on the object's present settings, so the wrap modes must be written before
    // it. A change made through setSamplerState therefore shows from the next binding on.
    gx::initTexObjectWrapMode(object->m_TexObj, m_TexWrapS, m_TexWrapT);
    gx::loadTexObject(object->m_TexObj, stage);
    // The last argument leaves the next stage alone for formats without an alpha image, so a
    // texture bound there earlier survives. To pair a PF_CMPA texture with another one at stage +
    // 1, bind the other one afterwards.
    setSeparateAlphaTexture(stage + 1, texture, 1);
}

// Loads the alpha image of a PF_CMPA texture. For other formats `skipPlain` decides: 0 binds the
// texture's ordinary image to the stage, anything else leaves the stage as it was.
void GFXAdapter_WII::setSeparateAlphaTexture(u32 stage, const Texture* texture, int skipPlain)
{
    if (stage >= TEXTURE_MAP_COUNT)
        return;
    if (!texture || !texture->m_adapterimplementationData)
    {
        m_Texture[stage] = nullptr;
        return;
    }
    Texture* object = const_cast<Texture*>(texture);
    if (texture->m_pixFormat == TexturePixFormat::PF_CMPA)
    {
        gx::initTexObjectWrapMode(object->m_TexObjA, m_TexWrapS, m_TexWrapT);
        gx::loadTexObject(object->m_TexObjA, stage);
        m_Texture[stage] = object;
    }
    else if (skipPlain == 0)
    {
        gx::loadTexObject(object->m_TexObj, stage);
        m_Texture[stage] = object;
    }
}

void GFXAdapter_WII::SetTextureBind(u32 stage, const Texture* texture, int filtering)
{
    if (texture)
        SetTexture(stage, texture, filtering);
    else if (stage < TEXTURE_MAP_COUNT)
        m_Texture[stage] = nullptr;
}

// The stage number is ignored: one pair of wrap modes serves all stages and is written into a
// texture's objects when that texture is next bound.
void GFXAdapter_WII::setSamplerState(u32, GFX_SAMPLERSTATETYPE type, int mode)
{
    // Modes other than wrap and mirror end up as clamp.
    const gx::WrapMode wrap = mode == GFX_TEXADRESSMODE_WRAP     ? gx::Wrap_Repeat
                              : mode == GFX_TEXADRESSMODE_MIRROR ? gx::Wrap_Mirror
                                                                 : gx::Wrap_Clamp;
    if (s32(type) == 1)
        m_TexWrapT = wrap;
    else
        m_TexWrapS = wrap;
}

// Detaches the texture from the adapter's render target slots, frees its texels and removes it
// from the stages. Safe to repeat on the same texture, since the pointer is null after the first
// call.
void GFXAdapter_WII::cleanupBaseTexture(Texture* texture)
{
    if (!texture)
        return;
    for (u32 slot : {AFX_FB, AFX_RT})
        if (mp_AFX_RT[slot] && mp_AFX_RT[slot]->m_Texture == texture)
        {
            // Only the slot is emptied here. A full target owns its texels, so they are still
            // freed further down.
            mp_AFX_RT[slot] = nullptr;
            break;
        }
    // The partial targets' textures borrow texels of a full target: only
    // their pointer goes.
    for (u32 slot : {AFX_PART_RT_1, AFX_PART_RT_2})
        if (mp_AFX_RT[slot] && mp_AFX_RT[slot]->m_Texture == texture)
        {
            // Has to happen before the shared free below, which skips a null pointer.
            texture->m_adapterimplementationData = nullptr;
            mp_AFX_RT[slot] = nullptr;
            break;
        }
    LockRendering();
    if (texture->m_adapterimplementationData)
        Memory::alignedFree(texture->m_adapterimplementationData);
    texture->m_adapterimplementationData = nullptr;
    // Nothing may describe or bind the freed texels any more.
    texture->m_TexObj = gx::TexObject{};
    texture->m_TexObjA = gx::TexObject{};
    for (Texture*& bound : m_Texture)
        if (bound == texture)
            bound = nullptr;
    gx::invalidateTexAll();
    UnlockRendering();
}

// ---------------------------------------------------------------- render targets

void GFXAdapter_WII::initialiseRenderTarget(renderTarget* target)
{
    // A texture that already has texels is left alone, so repeated calls allocate once.
    if (!target || !target->m_Texture || target->m_Texture->m_adapterimplementationData)
        return;
    // The area holds left, top, right and bottom edges, not a size: {0, 0, 320, 240} gives 320 x
    // 240. An empty area allocates nothing, and disableRenderTarget then has nothing to copy into.
    const u16 width = u16(target->m_area[2] - target->m_area[0]);
    const u16 height = u16(target->m_area[3] - target->m_area[1]);
    if (width == 0 || height == 0)
        return;
    // Narrower than the screen: 16-bit colour and an 8-bit alpha image.
    createDynamicTexture(target->m_Texture, width, height,
                         width < m_screenWidth ? TexturePixFormat::PF_CMPA : TexturePixFormat::PF_RGBA);
}

void GFXAdapter_WII::resizeRenderTarget(renderTarget* target, const Size& size)
{
    if (!target)
        return;
    // Must come before initialiseRenderTarget, which returns at once while the texture still has
    // texels; the target would then keep its old size of image.
    target->clean();
    target->m_area[0] = 0;
    target->m_area[1] = 0;
    target->m_area[2] = int(size.d_width);
    target->m_area[3] = int(size.d_height);
    initialiseRenderTarget(target);
}

// Takes the lock that disableRenderTarget releases, so the two must be called in pairs. Drawing in
// between goes to the embedded frame buffer, and the texture receives the picture when the target
// is disabled.
void GFXAdapter_WII::enableRenderTarget(renderTarget*) { LockRendering(); }

void GFXAdapter_WII::disableRenderTarget(renderTarget* target)
{
    if (target && target->m_Texture && target->m_Texture->m_adapterimplementationData)
        copyCurrentColorBuffer(target->m_Texture, u32(target->m_area[0]), u32(target->m_area[1]),
                               u32(target->m_area[2] - target->m_area[0]), u32(target->m_area[3] - target->m_area[1]));
    UnlockRendering();
}

void GFXAdapter_WII::cleanupRenderTarget(renderTarget* target)
{
    if (target)
        cleanupBaseTexture(target->m_Texture);
}

// Sets up an orthographic view over the target's area. The matrix pushed here is popped by
// stopImpostorRendering; startImpostorAlphaRendering may come between the two for a second pass
// that fills the alpha image.
void GFXAdapter_WII::startImpostorRendering(renderTarget* target, f32 xmin, f32 ymin, f32 xmax, f32 ymax, int clear)
{
    if (!target)
        return;
    m_worldViewProj.push();
    target->set();
    // The argument order differs from this method's own: both x limits come first, then both y
    // limits.
    setOrthoView(xmin, xmax, ymin, ymax);
    const f32 left = f32(target->m_area[0]);
    const f32 top = f32(target->m_area[1]);
    const f32 width = f32(target->m_area[2] - target->m_area[0]);
    const f32 height = f32(target->m_area[3] - target->m_area[1]);
    // When rendering single fields, the viewport is shifted slightly according to the field that
    // comes next, so that the two fields interleave properly.
    if (Rmode && Rmode->fieldRendering)
        gx::setViewportJitter(left, top, width, height, -1.0f, 1.0f, vi::getNextField());
    else
        gx::setViewport(left, top, width, height, -1.0f, 1.0f);
    gx::setScissor(u32(target->m_area[0]), u32(target->m_area[1]), u32(width), u32(height));
    if (clear)
    {
        // Copy blending makes the background colour replace what the frame buffer holds instead of
        // mixing with it.
        setAlphaBlend(GFX_BLEND_COPY);
        drawScreenQuad(xmin, ymin, xmax, ymax, 0.0f, target->m_BackGroundColor, 1);
    }
}

void GFXAdapter_WII::startImpostorAlphaRendering(renderTarget* target)
{
    if (!target)
        return;
    // The alpha pass starts from the background's alpha as grey.
    const f32 level = f32(target->m_BackGroundColor & 0xFFu) / 255.0f;
    // The low byte of the background colour is its alpha: 0x80 gives 128 / 255, about 0.5, in all
    // four channels.
    clear(9, level, level, level, level);
    // The colour pass must end before m_CurrentRTPass changes. copyCurrentColorBuffer chooses its
    // image by that member, so with the order reversed a copy of the colour picture would land in
    // the alpha image of a PF_CMPA texture.
    target->unSet();
    clearToBackground();
    m_CurrentRTPass = RT_PASS_ALPHA;
    target->set();
}

// The target is unset while the current pass is still in force, so its last copy goes to the right
// image. Only then does the pass return to colour, ready for the next target.
void GFXAdapter_WII::stopImpostorRendering(renderTarget* target)
{
    if (target)
        target->unSet();
    m_CurrentRTPass = RT_PASS_COLOR;
    m_worldViewProj.pop();
}

// Copies a rectangle of the embedded frame buffer into the texture's existing texels, then puts
// back the video mode's copy filter. The copy format has to match the layout the texels were made
// with, so it is derived from the pixel format and the current pass.
void GFXAdapter_WII::copyCurrentColorBuffer(Texture* texture, u32 x, u32 y, u32 width, u32 height)
{
    if (!texture || !texture->m_adapterimplementationData)
        return;
    // The clear that may follow the copy obeys the write masks, so depth, colour and alpha writes
    // are switched on for it.
    gx::setZMode(true, gx::Compare_Always, true);
    gx::setColorUpdate(true);
    gx::setAlphaUpdate(true);
    // The weights of the neighbouring rows are zero and the middle three add up to 64, full
    // weight, so rows are copied without vertical blending.
    const u8 noTaps[7] = {0, 0, 21, 22, 21, 0, 0};
    gx::setCopyFilter(false, Rmodeobj.samplePattern, false, noTaps);
    gx::setTexCopySrc(x, y, width, height);

    // Both conditions are needed: other formats have a single image and take the copy there,
    // whatever the pass.
    const bool alphaImage = m_CurrentRTPass == RT_PASS_ALPHA && texture->m_pixFormat == TexturePixFormat::PF_CMPA;
    const gx::TexObject& image = alphaImage ? texture->m_TexObjA : texture->m_TexObj;
    // Colour of a PF_CMPA texture is stored as 16-bit RGB565. Its alpha image takes the green
    // channel as 8-bit intensity, which works because the alpha pass is drawn in grey.
    gx::CopyFormat format = gx::CopyFmt_RGBA8;
    if (alphaImage)
        format = gx::CopyFmt_G8;
    else if (texture->m_pixFormat == TexturePixFormat::PF_CMPA)
        format = gx::CopyFmt_RGB565;
    else if (texture->m_pixFormat == TexturePixFormat::PF_LA8)
        format = gx::CopyFmt_RG8;
    gx::setTexCopyDst(texture->m_datasizeX, texture->m_datasizeY, format, false);
    // The copy is refused by the library when it would not fit the image.
    gx::copyTex(const_cast<u8*>(image.data), image.dataSize, mb_ClearOnCopy != 0);
    // The copy has to be finished before later draws sample the texture, and the cache must drop
    // the old texels of the same addresses.
    gx::pixModeSync();
    gx::invalidateTexAll();

    const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
    // The copy of the finished frame to the display relies on this filter, so the unfiltered
    // setting used above must not stay.
    gx::setCopyFilter(mode.aa != 0, mode.samplePattern, m_VFilterEnable != 0, mode.vfilter);
    renderContext_SetDefault();
    if (mb_ClearOnCopy)
        clearToBackground();
}

// The alpha cleared to is zero whatever the background colour is.
void GFXAdapter_WII::clearToBackground()
{
    clear(9, m_BGColor[0], m_BGColor[1], m_BGColor[2], 0.0f);
}

// ---------------------------------------------------------------- drawing into a texture

namespace gfxwii_rtt
{
// What drawing into a texture changes and puts back at its end.
struct Session
{
    // Compared with the texture given at the end: a mismatch copies nothing.
    Texture* texture = nullptr;
    // The size actually drawn and copied, which is smaller than the texture where the texture
    // exceeds the frame buffer.
    u32 width = 0;
    u32 height = 0;
    // Origin, size and depth range, in the order setViewport takes them.
    f32 viewport[6] = {};
    u32 scissor[4] = {};
    // Kept along with its type, as setProjection needs both to restore it.
    f32 projection[4][4] = {};
    gx::ProjectionType projectionType = gx::Projection_Orthographic;
    f32 positionMatrix[3][4] = {};
    u32 currentMatrix = 0;
};
} // namespace gfxwii_rtt

// Returns a handle that must go to endRenderToTexture exactly once, as that call releases the
// rendering lock, the pushed matrix and the session's memory. A null result means none of these
// were taken, and passing it on does nothing.
void* GFXAdapter_WII::beginRenderToTexture(Texture* texture)
{
    using namespace gfxwii_rtt;
    if (!texture || !texture->m_adapterimplementationData)
        return nullptr;
    // The copy writes 32-bit texels; other formats would need their own copy
    // formats and alpha images, and nothing draws into them.
    if (texture->m_pixFormat != TexturePixFormat::PF_RGBA)
    {
        QAN_LOG_ERROR("drawing into a texture of pixel format %u refused: RGBA only", u32(texture->m_pixFormat));
        return nullptr;
    }
    const u32 sizeX = texture->getSizeX(), sizeY = texture->getSizeY();
    if (sizeX == 0 || sizeY == 0)
        return nullptr;
    // Allocated before the lock is taken and the matrix pushed, so a failure can return with
    // nothing to undo.
    Session* session = new (MemoryId::mId_GfxAdapter) Session;
    if (!session)
        return nullptr;
    LockRendering();
    // The picture is drawn in the frame buffer's top-left corner; a texture
    // larger than the frame buffer holds it at the frame buffer's size on
    // that side, its texture coordinates still spanning the whole picture.
    const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
    session->texture = texture;
    // With a 640 x 480 frame buffer, a 1024 x 256 texture is drawn at 640 x 256.
    session->width = sizeX < mode.fbWidth ? sizeX : mode.fbWidth;
    session->height = sizeY < mode.efbHeight ? sizeY : mode.efbHeight;
    // This is a reference, so the values are copied out before the calls below change the state.
    const gx::State& state = gx::getState();
    std::memcpy(session->viewport, state.viewport, sizeof(session->viewport));
    std::memcpy(session->scissor, state.scissor, sizeof(session->scissor));
    std::memcpy(session->projection, state.projection, sizeof(session->projection));
    session->projectionType = state.projectionType;
    std::memcpy(session->positionMatrix, state.positionMatrices[0], sizeof(session->positionMatrix));
    session->currentMatrix = state.currentMatrix;

    m_worldViewProj.push();
    // The space of drawQuad2D (screen pixels, y up from the screen's height)
    // over the texture's own size.
    const f32 screenHeight = f32(m_screenHeight);
    // With a screen height of 480, a texture 128 high covers y from 352 to 480. The full texture
    // size is used here and the limited size in the viewport, so an oversized picture is scaled
    // down to fit instead of being cropped.
    setOrthoView(0.0f, f32(sizeX), screenHeight - f32(sizeY), screenHeight);
    gx::setViewport(0.0f, 0.0f, f32(session->width), f32(session->height), -1.0f, 1.0f);
    gx::setScissor(0, 0, session->width, session->height);
    setCullMode(GFX_CULLMODE(0));
    depthTest(0);
    depthMask(0);
    // A texture drawn into starts empty: transparent black.
    setAlphaBlend(GFX_BLEND_COPY);
    drawScreenQuad(0.0f, screenHeight - f32(sizeY), f32(sizeX), f32(sizeY), 0.0f, 0x00000000u, 1);
    return session;
}

// Copies the picture into the texture and restores what the session saved. The restoring also runs
// when the texture does not match, so the lock and matrix stay balanced.
void GFXAdapter_WII::endRenderToTexture(Texture* texture, void* handle)
{
    using namespace gfxwii_rtt;
    Session* session = static_cast<Session*>(handle);
    if (!session)
        return;
    // A null texture fails the first test, because a session's texture is not null, and so is not
    // dereferenced.
    if (texture == session->texture && texture->m_adapterimplementationData)
    {
        const u32 w = session->width, h = session->height;
        // Tile rows are laid out by image width, so the object must describe the size being
        // copied: texels made for 1024 x 256 but filled at 640 x 256 would be read from the wrong
        // tiles. The texture's nominal size stays, so the next session works out the same limits.
        if (texture->m_TexObj.width != w || texture->m_TexObj.height != h)
        {
            // The smaller picture fits the texels made for the whole size.
            gx::initTexObject(texture->m_TexObj, texture->m_TexObj.data, texture->m_TexObj.dataSize, w, h,
                              gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
            gx::initTexObjectLod(texture->m_TexObj, gx::Filter_Linear, gx::Filter_Linear, 0.0f, 0.0f, 0.0f, false,
                                 false, gx::Aniso_1);
            texture->m_datasizeX = w;
            texture->m_datasizeY = h;
        }
        // Needed for the clear behind the copy, as in copyCurrentColorBuffer.
        gx::setZMode(true, gx::Compare_Always, true);
        gx::setColorUpdate(true);
        gx::setAlphaUpdate(true);
        const u8 samples[12][2] = {};
        const u8 noTaps[7] = {0, 0, 21, 22, 21, 0, 0};
        gx::setCopyFilter(false, samples, false, noTaps);
        // Matches the viewport of beginRenderToTexture, which starts at the frame buffer's
        // top-left corner.
        gx::setTexCopySrc(0, 0, w, h);
        gx::setTexCopyDst(w, h, gx::CopyFmt_RGBA8, false);
        // The corner goes back to the frame's clear colour behind the copy.
        gx::copyTex(const_cast<u8*>(texture->m_TexObj.data), texture->m_TexObj.dataSize, true);
        // Wait for the copy first, then discard cached texels; the other way round, old ones could
        // be cached again.
        gx::pixModeSync();
        gx::invalidateTexAll();
        const vi::RenderMode& mode = Rmode ? *Rmode : Rmodeobj;
        gx::setCopyFilter(mode.aa != 0, mode.samplePattern, m_VFilterEnable != 0, mode.vfilter);
    }
    else
        QAN_LOG_ERROR("drawing into a texture ended on another texture than it began on: nothing copied");

    // The defaults and the popped matrix come first and the saved state after them, so that the
    // saved viewport, scissor and matrices are the ones left in force.
    renderContext_SetDefault();
    m_worldViewProj.pop();
    gx::setViewport(session->viewport[0], session->viewport[1], session->viewport[2], session->viewport[3],
                    session->viewport[4], session->viewport[5]);
    gx::setScissor(session->scissor[0], session->scissor[1], session->scissor[2], session->scissor[3]);
    gx::setProjection(session->projection, session->projectionType);
    gx::loadPositionMatrix(session->positionMatrix, gx::positionMatrixId(0));
    gx::setCurrentMatrix(session->currentMatrix);
    // The session is freed after its last saved value has been used, and the lock taken by
    // beginRenderToTexture is released last.
    deleteCategory(session);
    UnlockRendering();
}

} // namespace QAN
