// Fuzz entry point of the cooked drawable components. The first byte picks
// the reader (modulo 16), the rest is its input:
//   0     a whole cooked actor template (its own first byte the form) whose
//         components are the material, texture, screen-share texture and
//         flip-book templates;
//   1..4  the instance record of the material, texture, screen-share texture
//         and flip-book components as a scene carries them;
//   5..8  their template records;
//   9     a UV atlas record, whose entry 0 then shapes a material mesh;
//   10/11 the video component's instance and template records;
//   12/13 the video surface's instance and template records;
//   14    the texture patcher's instance record (its four paths);
//   15    the camera surface's template record.
// Whatever the bytes, each read stays inside them and ends cleanly or in the
// serializer's sticky error; a mesh built from a damaged atlas names no point
// it does not have and reads no parameter past its list.
//
// Seeds: template_* are the demo map's drawable templates cooked by
//   datacook template tools/defaultdata/demo/drawable_<name>.tpl.txt OUT
// behind two 0 bytes (this reader, then the binary form); the instance
// records and atlases are written by the serializer's own write direction:
// build this file with -DQK_DRAWABLES_FUZZ_SEED_WRITER against the actors
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_DRAWABLES_FUZZ_SEED_WRITER -I src -I . -I tests -I tests/fuzz
//       tests/fuzz/DrawablesFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a' ! -name 'libqk_fuzz_replay.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lvorbis -logg -lvpx -lwebm -llzo2 -lcurl
//       -lpthread -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/drawables

#include "FuzzActorTemplate.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/actors/components/AtlasAnimationComponent.h"
#include "engine/actors/components/CameraGraphicComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/TexturePatcherComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/actors/components/texturegraphiccomponent2D.h"
#include "engine/display/UVAtlas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

QAN::ObjectFactory& drawableTemplates()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("ActorComponent_Template");
        f->RegisterObject<QAN::MaterialGraphicComponent_Template>();
        f->RegisterObject<QAN::TextureGraphicComponent_Template>();
        f->RegisterObject<QAN::TextureGraphicComponent2D_Template>();
        f->RegisterObject<QAN::AtlasAnimationComponent_Template>();
        f->RegisterObject<QAN::VexoComponent_Template>();
        f->RegisterObject<QAN::VexoTextureGraphicComponent_Template>();
        f->RegisterObject<QAN::TexturePatcherComponent_Template>();
        f->RegisterObject<QAN::CameraGraphicComponent_Template>();
        return f;
    }();
    return *s_factory;
}

void meshFromAtlas(const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::UVAtlas atlas;
    if (!atlas.serialize(archive))
        return;
    QAN::MaterialGraphicComponent c;
    c.rebuildMesh(&atlas);
    const QAN::UVdata& uv = atlas.getUVDatabyIndex(0);
    const QAN::SoftwareSinusVertex* wobble = c.getSoftSinusVertex();
    if (wobble && (wobble->m_posList.size() != uv.m_UV.size() || wobble->m_weightList.size() != uv.m_UV.size()))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const uint8_t* rest = data + 1;
    const u32 n = static_cast<u32>(size - 1);
    switch (data[0] % 16)
    {
    case 0:
        if (QAN::Actor_Template* t = QANFuzz::readActorTemplate(rest, n, drawableTemplates()))
            QAN::TemplateDatabase::destroyTemplate(t);
        break;
    case 1: QANFuzz::readSerializable<QAN::MaterialGraphicComponent>(rest, n); break;
    case 2: QANFuzz::readSerializable<QAN::TextureGraphicComponent>(rest, n); break;
    case 3: QANFuzz::readSerializable<QAN::TextureGraphicComponent2D>(rest, n); break;
    case 4: QANFuzz::readSerializable<QAN::AtlasAnimationComponent>(rest, n); break;
    case 5: QANFuzz::readSerializable<QAN::MaterialGraphicComponent_Template>(rest, n); break;
    case 6: QANFuzz::readSerializable<QAN::TextureGraphicComponent_Template>(rest, n); break;
    case 7: QANFuzz::readSerializable<QAN::TextureGraphicComponent2D_Template>(rest, n); break;
    case 8: QANFuzz::readSerializable<QAN::AtlasAnimationComponent_Template>(rest, n); break;
    case 9: meshFromAtlas(rest, n); break;
    case 10: QANFuzz::readSerializable<QAN::VexoComponent>(rest, n); break;
    case 11: QANFuzz::readSerializable<QAN::VexoComponent_Template>(rest, n); break;
    case 12: QANFuzz::readSerializable<QAN::VexoTextureGraphicComponent>(rest, n); break;
    case 13: QANFuzz::readSerializable<QAN::VexoTextureGraphicComponent_Template>(rest, n); break;
    case 14: QANFuzz::readSerializable<QAN::TexturePatcherComponent>(rest, n); break;
    default: QANFuzz::readSerializable<QAN::CameraGraphicComponent_Template>(rest, n); break;
    }
    return 0;
}

#ifdef QK_DRAWABLES_FUZZ_SEED_WRITER
#include <string>

namespace
{

bool store(const std::string& path, const QAN::ArchiveMemory& archive)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(archive.getData(), 1, archive.getSize(), file) == archive.getSize();
    return std::fclose(file) == 0 && written;
}

template <typename T>
bool seed(const std::string& dir, const char* name, u8 selector, T& object)
{
    QAN::ArchiveMemory archive(false);
    archive.serialize(selector);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
    return !writer.hasError() && store(dir + "/" + name, archive);
}

bool atlasSeed(const std::string& dir, const char* name, QAN::UVAtlas& atlas)
{
    QAN::ArchiveMemory archive(false);
    u8 selector = 9;
    archive.serialize(selector);
    return atlas.serialize(archive) && store(dir + "/" + name, archive);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QAN::MaterialGraphicComponent material;
    material.m_anchor = QAN::MaterialGraphicComponent::TEXTURE_ANCHOR_TOP_LEFT;
    material.m_sinusAmplitude = QAN::Vec3d(0.0f, 0.25f, 0.0f);
    QAN::TextureGraphicComponent texture;
    texture.m_spriteIndex = 3;
    QAN::TextureGraphicComponent2D screen;
    screen.m_quadSize = QAN::Vec2d(640.0f, 360.0f);
    screen.m_instanceFile = QAN::Path("world/demo/cells_plain.tga");
    QAN::AtlasAnimationComponent book;
    QAN::UVAtlas polygon;
    polygon.m_width = 2.0f;
    polygon.m_height = 1.0f;
    polygon.m_uvMap[0].m_UV.clear();
    for (const QAN::Vec2d& p : {QAN::Vec2d(0.0f, 0.0f), QAN::Vec2d(1.0f, 0.0f), QAN::Vec2d(1.0f, 1.0f), QAN::Vec2d(0.0f, 1.0f)})
        polygon.m_uvMap[0].m_UV.push_back(p);
    QAN::UVAtlas mesh = polygon;
    QAN::UVparameters& params = mesh.m_uvMapParameters[0];
    params.m_hasWeight = 1;
    params.m_Params.resize(4);
    QAN::UVparameters::Triangle a, b;
    a.m_index[0] = 0, a.m_index[1] = 1, a.m_index[2] = 2;
    b.m_index[0] = 0, b.m_index[1] = 2, b.m_index[2] = 3;
    params.m_triangles.push_back(a);
    params.m_triangles.push_back(b);
    QAN::VexoComponent video;
    video.m_video = QAN::Path("world/demo/video/numbers.webm");
    video.m_channelID = "Preview0";
    QAN::VexoComponent_Template videoTemplate;
    videoTemplate.m_videoURL = "https://videos.example/coach.webm";
    videoTemplate.m_loop = 1;
    QAN::VexoTextureGraphicComponent surface;
    surface.m_channelID = "Preview2";
    QAN::VexoTextureGraphicComponent_Template surfaceTemplate;
    surfaceTemplate.m_autoActivate = 1;
    surfaceTemplate.m_useConductor = 0;
    QAN::TexturePatcherComponent patcher;
    patcher.m_diffusePath1 = QAN::Path("VexoTextureDyn/Preview0");
    patcher.m_diffusePath3 = QAN::Path("VexoTextureDyn/Preview0");
    QAN::CameraGraphicComponent_Template camera;
    const bool ok = seed(dir, "material_instance", 1, material) && seed(dir, "texture_instance", 2, texture) &&
                    seed(dir, "screen_instance", 3, screen) && seed(dir, "flipbook_instance", 4, book) &&
                    seed(dir, "video_instance", 10, video) && seed(dir, "video_template", 11, videoTemplate) &&
                    seed(dir, "surface_instance", 12, surface) && seed(dir, "surface_template", 13, surfaceTemplate) &&
                    seed(dir, "patcher_instance", 14, patcher) && seed(dir, "camera_template", 15, camera) &&
                    atlasSeed(dir, "atlas_polygon", polygon) && atlasSeed(dir, "atlas_mesh", mesh);
    return ok ? 0 : 1;
}
#endif
