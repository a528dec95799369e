// Fuzz entry point of the cooked screen-state components: the instance
// records of the clear-colour, camera-plane, fog-box, mask-resolver and
// post-process components as a scene carries them, and the templates of the
// camera-plane, mask-resolver, post-process and after-effect components.
// Every reader runs over the same bytes; whatever they hold, each read must
// stay inside them and end cleanly or in the serializer's sticky error, and
// a template read whole holds no more list entries than its bytes allow.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_VIEW_STATE_FUZZ_SEED_WRITER against the screen-state
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_VIEW_STATE_FUZZ_SEED_WRITER -I src -I . -I tests
//       tests/fuzz/ViewStateFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lpthread -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/view_state

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "engine/actors/components/AFXPostProcessComponent.h"
#include "engine/actors/components/AfterFxComponent.h"
#include "engine/actors/components/CameraNearFarFadeComponent.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaskResolverComponent.h"
#include "engine/actors/components/fogBoxComponent.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    QANFuzz::readSerializable<QAN::ClearColorComponent>(data, n);
    QANFuzz::readSerializable<QAN::CameraNearFarFadeComponent>(data, n);
    QANFuzz::readSerializable<QAN::CameraNearFarFadeComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::FogBoxComponent>(data, n);
    QANFuzz::readSerializable<QAN::MaskResolverComponent>(data, n);
    QANFuzz::readSerializable<QAN::MaskResolverComponent_Template>(data, n);
    QANFuzz::readSerializable<QAN::AFXPostProcessComponent>(data, n);
    QANFuzz::readSerializable<QAN::AFXPostProcessComponent_Template>(data, n);
    QAN::AfterFxComponent_Template fx;
    QANFuzz::readSerializableInto(fx, data, n);
    // Each list entry took at least four bytes of the input.
    const uint64_t entries = uint64_t(fx.m_floatParams.size()) + fx.m_intParams.size() + fx.m_vectorParams.size() +
                             fx.m_colorParams.size() + fx.m_inputDescs.size() + fx.m_floatParamInputs.size();
    if (entries * 4 > size)
        abort();
    if (fx.m_type < QAN::AFX_None || fx.m_type > QAN::AFX_Refraction)
        abort();
    return 0;
}

#ifdef QK_VIEW_STATE_FUZZ_SEED_WRITER
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    const u32 flags = QAN::CSerializerObject::Flags_Template;
    QAN::ClearColorComponent clear;
    QAN::CameraNearFarFadeComponent planes;
    planes.m_near = 2.0f;
    QAN::CameraNearFarFadeComponent_Template planesTemplate;
    QAN::FogBoxComponent fog;
    QAN::MaskResolverComponent mask;
    QAN::MaskResolverComponent_Template maskTemplate;
    QAN::AFXPostProcessComponent post;
    post.m_blur.m_use = 1;
    QAN::AFXPostProcessComponent_Template postTemplate;
    postTemplate.m_inputColor.m_id = QAN::StringID("colour");
    postTemplate.m_customTexOldTV = QAN::Path("world/demo/tv.tga");
    QAN::AfterFxComponent_Template fx;
    fx.m_effectTexturePath = QAN::Path("world/demo/fx.tga");
    fx.m_type = QAN::AFX_ColorSetting;
    fx.m_floatParams.push_back(0.5f);
    fx.m_intParams.push_back(3);
    fx.m_vectorParams.push_back(QAN::Vec3d(1.0f, 2.0f, 3.0f));
    fx.m_colorParams.push_back(QAN::Color(1.0f, 0.5f, 0.5f, 0.5f));
    QAN::InputDesc input;
    input.m_id = QAN::StringID("blend");
    fx.m_inputDescs.push_back(input);
    fx.m_floatParamInputs.push_back(QAN::ProceduralInputData());
    fx.m_colorInput.m_input = QAN::StringID("blend");
    fx.m_effectAABB = QAN::AABB(QAN::Vec2d(-1.0f, -1.0f), QAN::Vec2d(1.0f, 1.0f));
    const bool written = QANFuzz::writeSerializableSeed(dir + "/clear_color", clear, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/planes", planes, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/planes_template", planesTemplate, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/fog_box", fog, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/mask", mask, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/mask_template", maskTemplate, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/post_process", post, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/post_process_template", postTemplate, flags) &&
                         QANFuzz::writeSerializableSeed(dir + "/after_fx_template", fx, flags);
    return written ? 0 : 1;
}
#endif
