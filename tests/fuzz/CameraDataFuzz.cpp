// Fuzz entry point of the cooked camera data: a camera modifier zone as
// placed in a scene (with and without the object size words), its template,
// the fixed and 3D camera components, and the camera-shake catalogue as a
// whole template file in both cooked forms. Whatever the bytes, each read
// stays inside them and ends cleanly or in the serializer's sticky error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_CAMERA_DATA_FUZZ_SEED_WRITER against the camera library
// and everything it links (one command, with the build's static libraries)
//   g++ -std=c++20 -DQK_CAMERA_DATA_FUZZ_SEED_WRITER -I src -I . -I tests
//       tests/fuzz/CameraDataFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/camera_data tests/fuzz/corpus/template_reader

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Camera/Camera3dComponent.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/actors/components/Camera/CameraShake.h"
#include "engine/resources/TemplateDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

template <typename T>
void readCameraObject(const uint8_t* data, u32 size, u32 properties)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.m_properties |= properties;
    reader.Init(&archive, 0);
    T object;
    object.Serialize(&reader, QAN::CSerializerObject::Flags_Template);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    for (u32 properties : {0u, QAN::CSerializerObject::Property_ObjectSizeWord})
    {
        readCameraObject<QAN::CameraModifierComponent>(data, n, properties);
        readCameraObject<QAN::CameraModifierComponent_Template>(data, n, properties);
    }
    readCameraObject<QAN::FixedCameraComponent>(data, n, 0);
    readCameraObject<QAN::Camera3dComponent>(data, n, 0);
    readCameraObject<QAN::Camera3dComponent_Template>(data, n, 0);
    using QAN::TemplateDatabase;
    const TemplateDatabase::ClassInfo& info = TemplateDatabase::classInfoOf<QAN::CameraShakeConfig_Template>();
    for (bool inPlace : {false, true})
    {
        QAN::TemplateObj* t = inPlace ? TemplateDatabase::readTemplateLoadInPlace(data, n, info)
                                      : TemplateDatabase::readTemplateBinary(data, n, info);
        if (!t)
            continue;
        // Every shake took its five words and three curves from the input.
        const auto* catalogue = static_cast<const QAN::CameraShakeConfig_Template*>(t);
        if (uint64_t(catalogue->m_shakes.size()) * (5 * 4 + 3 * 48) > size)
            abort();
        TemplateDatabase::destroyTemplate(t);
    }
    return 0;
}

#ifdef QK_CAMERA_DATA_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

bool writeBytes(const std::string& path, const QAN::vector<u8>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

template <typename T>
bool writeSized(const std::string& path, T& object)
{
    return QANFuzz::writeSeedFile(path, [&](QAN::CSerializerObject* w) {
        w->m_properties |= QAN::CSerializerObject::Property_ObjectSizeWord;
        object.Serialize(w, QAN::CSerializerObject::Flags_Template);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    const std::string dir(argv[1]);
    const std::string templates(argv[2]);

    QAN::CameraModifierComponent zone;
    zone.m_CM.m_cameraModifierPriority = 2;
    zone.m_CM.m_constraintTopIsActive = false;
    zone.m_CM.m_constraintExtendedLeft.m_offset = 1.5f;
    zone.m_localAABB = QAN::AABB(QAN::Vec2d(-1.0f, -1.0f), QAN::Vec2d(1.0f, 1.0f));
    QAN::CameraModifierComponent_Template zoneTemplate;
    zoneTemplate.m_CM.m_focale = 0.9f;
    zoneTemplate.m_scaleInit = QAN::Vec2d(16.0f, 9.0f);
    QAN::FixedCameraComponent fixed;
    fixed.m_offset = QAN::Vec3d(0.0f, 1.0f, 12.0f);
    QAN::Camera3dComponent_Template boneTemplate;
    boneTemplate.m_camBone = QAN::StringID("cam");

    QAN::CameraShakeConfig_Template catalogue;
    QAN::CameraShake shake;
    shake.m_name = QAN::StringID("quake");
    shake.m_duration = 2.0f;
    shake.m_easeInDuration = 0.5f;
    shake.m_easeOutDuration = 0.5f;
    catalogue.m_shakes.push_back(shake);
    QAN::vector<u8> binary;
    QAN::vector<u8> inPlace;
    const bool written =
        QANFuzz::writeSerializableSeed(dir + "/modifier", zone, QAN::CSerializerObject::Flags_Template) &&
        writeSized(dir + "/modifier_sized", zone) && writeSized(dir + "/modifier_template_sized", zoneTemplate) &&
        QANFuzz::writeSerializableSeed(dir + "/fixed_camera", fixed, QAN::CSerializerObject::Flags_Template) &&
        QANFuzz::writeSerializableSeed(dir + "/camera3d_template", boneTemplate,
                                       QAN::CSerializerObject::Flags_Template) &&
        QAN::TemplateDatabase::writeTemplate(catalogue, false, binary) &&
        QAN::TemplateDatabase::writeTemplate(catalogue, true, inPlace) && writeBytes(dir + "/shakes.bin", binary) &&
        writeBytes(dir + "/shakes.lip", inPlace) && writeBytes(templates + "/camera_shakes.bin", binary);
    return written ? 0 : 1;
}
#endif
