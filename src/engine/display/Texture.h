#pragma once

#include "core/Types.h"
#include "core/math/vec2d.h"
#include "engine/display/TexturePixFormat.h"
#include "engine/resources/Resource.h"
#include "platform/gx/gx.h"

#include <atomic>

namespace QAN
{

class UVAtlas;

// Header of a cooked texture file, as far as the texture resource reads it.
struct TextureCookedHeader
{
    u16 width = 0;
    u16 height = 0;
    u16 depth = 0;
    u32 nbOpaquePixels = 0;
    u32 nbHolePixels = 0;
    u8 wrapModeX = 0;
    u8 wrapModeY = 0;
};

// An image for drawing, loaded from a cooked texture file by the graphics
// adapter, which keeps its console-side data here. A texture asks the atlas
// manager for the atlas of its path when it is created and holds it for its
// whole life.
class Texture : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Texture, Resource)

public:
    using PixFormat = TexturePixFormat;
    using enum TexturePixFormat;

    explicit Texture(const URI& uri);
    // Gives its atlas back; the owner flushed the data before.
    ~Texture() override;

    // The resource classes of textures: cooked and downloaded ones, and the
    // run-time image the manager makes as its placeholder.
    static void registerResourceClass();

    ResourceType getType() const override { return ResourceType_Texture; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;
    void postCreate() override { createAtlasIfExist(); }

    void createAtlasIfExist();
    // Opaque and hole shares from a cooked header (unchanged for an empty
    // image), and its address modes.
    void setGenericParams(const TextureCookedHeader& header);
    // A height of 0 leaves the ratio as it is; a ratio of 0 becomes 1.
    void setSize(u32 width, u32 height);
    u32 getSizeX() const { return m_sizeX; }
    u32 getSizeY() const { return m_sizeY; }
    const UVAtlas* getUVAtlas() const { return m_uvAtlas; }

    void* m_adapterimplementationData = nullptr;
    gx::TexObject m_TexObj;
    gx::TexObject m_TexObjA;
    int m_hasPhysical = 0;
    u32 m_datasizeX = 0;
    u32 m_datasizeY = 0;
    Vec2d m_texelScaling = Vec2d(1.0f, 1.0f);
    PixFormat m_pixFormat = PF_RGBA;
    u32 m_mipMapLevels = 0;
    f32 m_opaqueRatio = 0.5f;
    f32 m_holeRatio = 0.25f;
    f32 m_ratio = 1.0f;
    const UVAtlas* m_uvAtlas = nullptr;
    u8* m_fileContent = nullptr;
    u32 m_fileContentSize = 0;
    u8 m_wrapModeX = 0;
    u8 m_wrapModeY = 0;
    u32 m_sizeX = 0;
    u32 m_sizeY = 0;

protected:
    void freeFileContent();
};

// A texture whose pixels are made at run time (video frames, camera images,
// placeholders). Written through CPU access it has two adapter buffers, one
// written while the other is drawn.
class TextureDyn : public Texture
{
public:
    enum CpuAccess : u32
    {
        CpuAccess_None = 0,
        CpuAccess_Read = 1,
        CpuAccess_Write = 2,
    };

    struct TextureInfo
    {
        TextureInfo() { init(); }
        void init()
        {
            m_width = 0;
            m_heigth = 0;
            m_format = PF_RGBA;
            m_CpuAccess = CpuAccess_Write;
        }
        u32 m_width;
        u32 m_heigth;
        PixFormat m_format;
        CpuAccess m_CpuAccess;
    };

    explicit TextureDyn(const URI& uri);
    ~TextureDyn() override;

    // The manager's placeholder image of the path; its buffers are made only
    // when this call created it (it then has exactly one physical client).
    static TextureDyn* createLoadedResource(const TextureInfo& info, const Path& path);
    static void DestroyLoadedResource(TextureDyn* texture);

    void createBuffers(const TextureInfo& info);
    void Unlock();
    void setUVAddressModeX(u8 mode) { m_wrapModeX = mode; }
    void setUVAddressModeY(u8 mode) { m_wrapModeY = mode; }
    void flushPhysicalData() override;

    void* m_adapterimplementationDataBuff[2] = {nullptr, nullptr};
};

} // namespace QAN
