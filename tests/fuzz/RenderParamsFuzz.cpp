// Fuzz entry point of the renderer's cooked parameter blocks: the input bytes
// are read, as a cooked stream, into each after-effect block and into the
// primitive draw parameters. Whatever the bytes, every read must stay inside
// them and end cleanly or in the serializer's sticky error.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_RENDER_PARAMS_FUZZ_SEED_WRITER against the display and
// core libraries and run it with the corpus folder as argument, e.g. (one
// command)
//   g++ -std=c++20 -DQK_RENDER_PARAMS_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/RenderParamsFuzz.cpp
//       <build>/src/engine/display/libqan_engine_display.a
//       <build>/src/core/libqan_core.a <build>/platform/os/libqk_platform_os.a
//       -lz -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/render_params

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/display/AFX_Params.h"
#include "engine/display/Primitives/GFXPrimitiveParam.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const u32 n = static_cast<u32>(size);
    QANFuzz::readSerializable<QAN::AFX_BlurParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_GlowParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_ColorSettingParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_RefractionParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_TileParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_MosaicParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_NegatifParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_KaleiParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_EyeFishParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_MirrorParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_OldTVParam>(data, n);
    QANFuzz::readSerializable<QAN::AFX_NoiseParam>(data, n);
    QANFuzz::readSerializable<QAN::GFXPrimitiveParam>(data, n);
    return 0;
}

#ifdef QK_RENDER_PARAMS_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>

namespace
{

template <typename T>
void writeSeed(const std::string& dir, const char* name, T& object)
{
    QANFuzz::writeSerializableSeed(dir + "/" + name, object, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir = argv[1];
    QAN::AFX_GlowParam glow;
    glow.m_use = 1;
    glow.m_threshold = 0.25f;
    writeSeed(dir, "glow", glow);
    QAN::AFX_ColorSettingParam colour;
    colour.m_use = 1;
    colour.m_saturation = 0.5f;
    writeSeed(dir, "colour_setting", colour);
    QAN::AFX_NegatifParam negative;
    negative.m_use = 1;
    writeSeed(dir, "negative", negative);
    QAN::AFX_KaleiParam kalei;
    kalei.m_use = 1;
    kalei.m_size = 3.0f;
    writeSeed(dir, "kaleidoscope", kalei);
    QAN::AFX_OldTVParam oldTV;
    oldTV.m_useScanLine = 1;
    writeSeed(dir, "old_tv", oldTV);
    QAN::GFXPrimitiveParam param;
    param.m_gfxOccludeInfo = QAN::GFX_OCCLUDE_INFO_BIG_OPAQUE;
    param.m_fogFactor = 0.5f;
    writeSeed(dir, "primitive_param", param);
    return 0;
}
#endif
