// Fuzz entry point of the cooked particle data: the first byte picks the class
// (modulo 3: 0 a particle generator template, 1 an FX descriptor, 2 the
// template of a particle generator component), the rest is
// read through the binary serializer as cooked data. Whatever the bytes, the
// read stays inside them and either gives data the emitter code can use (every
// enumeration known, no more phases than bytes) or fails cleanly; usable data
// is then set up in a generator and its curves are sampled.
//
// The seed corpus is written by the serializer's own write direction: build
// this file with -DQK_PARTICLE_TEMPLATES_FUZZ_SEED_WRITER against the world
// library and everything it links (one command, with the build's static
// libraries)
//   g++ -std=c++20 -DQK_PARTICLE_TEMPLATES_FUZZ_SEED_WRITER -I src -I . -I tests
//       tests/fuzz/ParticleTemplatesFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lSDL2 -lvorbis -lvorbisenc -logg -lvpx -lwebm -llzo2
//       -lcurl -lpthread -o seedwriter
// (with the sanitizer flags of the build when its libraries carry them)
//   ./seedwriter tests/fuzz/corpus/particle_templates

#include "FuzzSerializable.h"
#include "core/Log.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"
#include "engine/display/FxDescriptor.h"
#include "engine/display/particle/ParticuleGenerator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

// Each phase takes at least 76 bytes of cooked data.
constexpr uint64_t MinPhaseBytes = 76;

void checkTemplate(const QAN::QAN_ParticleGenerator_Template& tpl, size_t size)
{
    const QAN::ParticleGeneratorParameters& params = tpl.m_params;
    if (params.findBadEnumeration() || uint32_t(tpl.m_zSortMode) >= QAN::PARGEN_ZSORT_COUNT)
        abort();
    if (params.m_emitParticlesCount != 0xFFFFFFFFu && (params.m_emitParticlesCount & 0x80000000u))
        abort();
    if (uint64_t(params.m_phaseList.size()) * MinPhaseBytes > size)
        abort();
    QAN::QAN_ParticleGenerator gen;
    gen.initTemplate(&tpl);
    if (gen.m_params.m_nbPhase > gen.m_params.m_phaseList.size())
        abort();
    const QAN::ParCurve* curves[] = {&params.m_parAlpha, &params.m_parRGB, &params.m_parSize, &params.m_genFreq,
                                     &params.m_parLifeTime, &params.m_parEmitVelocity};
    for (const QAN::ParCurve* curve : curves)
        if (curve->isActive())
            for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 3.0f})
            {
                QAN::Vec3d v(0.0f, 0.0f, 0.0f);
                curve->getValue(v, t);
                (void)curve->getValue(t);
            }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    QAN::LogSilencer silence;
    const uint8_t* body = data + 1;
    const u32 bodySize = u32(size - 1);
    if (data[0] % 3 == 0)
    {
        QAN::QAN_ParticleGenerator_Template tpl;
        if (QANFuzz::readSerializableInto(tpl, body, bodySize))
            checkTemplate(tpl, bodySize);
    }
    else if (data[0] % 3 == 2)
    {
        QAN::ParticleGeneratorComponent_Template component;
        if (QANFuzz::readSerializableInto(component, body, bodySize))
        {
            checkTemplate(component.m_particleGenerator, bodySize);
            if (uint64_t(component.m_inputList.size()) * 8 > bodySize)
                abort();
        }
    }
    else
    {
        QAN::FxDescriptor_Template fx;
        if (QANFuzz::readSerializableInto(fx, body, bodySize))
            checkTemplate(fx.m_gen, bodySize);
    }
    return 0;
}

#ifdef QK_PARTICLE_TEMPLATES_FUZZ_SEED_WRITER
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// The class byte, then the object's cooked form.
template <typename T>
bool writeSeedWithClass(const std::string& path, uint8_t classByte, T& object)
{
    QAN::ArchiveMemory archive(false);
    QAN::CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    object.Serialize(&writer, QAN::CSerializerObject::Flags_Template);
    std::vector<uint8_t> bytes = {classByte};
    bytes.insert(bytes.end(), archive.getData(), archive.getData() + archive.getSize());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

void fill(QAN::QAN_ParticleGenerator_Template& tpl)
{
    tpl.m_loop = 1;
    tpl.m_startAnimIndex = 0;
    tpl.m_endAnimIndex = 3;
    QAN::ParticleGeneratorParameters& p = tpl.m_params;
    p.m_maxParticles = 64;
    p.m_genGenType = QAN::PARGEN_GEN_CIRCLE;
    p.m_nSplit = 8;
    p.m_grav = QAN::Vec3d(0.0f, -4.0f, 0.0f);
    p.setNumberPhase(2);
    p.m_phaseList[1].m_colorMax = QAN::Color(1.0f, 1.0f, 0.0f, 0.0f);
    QAN::Spline::SplinePoint point;
    p.m_parAlpha.m_curve.m_points.push_back(point);
    point.m_time = 1.0f;
    point.m_vp = QAN::Vec3d(1.0f, 1.0f, 1.0f);
    p.m_parAlpha.m_curve.m_points.push_back(point);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QAN::QAN_ParticleGenerator_Template plain;
    plain.m_params.setNumberPhase(1);
    QAN::QAN_ParticleGenerator_Template ring;
    fill(ring);
    QAN::FxDescriptor_Template fx;
    fx.m_name = QAN::StringID("spark");
    fill(fx.m_gen);
    fx.m_material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("fx/spark.tga"));
    fx.m_frequencyInput.m_input = QAN::StringID("speed");
    QAN::ParticleGeneratorComponent_Template component;
    fill(component.m_particleGenerator);
    component.m_material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("world/demo/sparks.tga"));
    QAN::InputDesc rate;
    rate.m_id = QAN::StringID("rate");
    rate.m_type = QAN::InputType_F32;
    component.m_inputList.push_back(rate);
    component.m_frequencyInput.m_input = QAN::StringID("rate");
    const bool written = writeSeedWithClass(dir + "/template_plain", 0, plain) &&
                         writeSeedWithClass(dir + "/template_ring", 0, ring) &&
                         writeSeedWithClass(dir + "/fx_descriptor", 1, fx) &&
                         writeSeedWithClass(dir + "/component_sparks", 2, component);
    return written ? 0 : 1;
}
#endif
