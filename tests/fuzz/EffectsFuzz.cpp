// Fuzz entry point of the effect components' cooked data. The first byte
// picks the reader (modulo 4), the rest is its input:
//   0  a whole cooked actor template (its own first byte the form) whose
//      components may be FX banks, particle emitters and crowds;
//   1  the crowd component's instance record as a scene carries it (its
//      stored instances, merge range and local box);
//   2  the crowd template's record;
//   3  a crowd instance record whose instances are then built, sorted and
//      cut into depth partitions against a two-animation mesh set.
// Whatever the bytes, each read stays inside them and ends cleanly or in the
// serializer's sticky error; partitions cover the list exactly once.
//
// Seeds: template_* are the effects demo's templates cooked by
//   datacook template tools/defaultdata/demo/<name>.tpl.txt OUT
// behind two 0 bytes (this reader, then the binary form); the records are
// written by the serializer's own write direction: build this file with
// -DQK_EFFECTS_FUZZ_SEED_WRITER against the actors library and everything it
// links, as the drawables target's comment shows, and run
//   ./seedwriter tests/fuzz/corpus/effects

#include "FuzzActorTemplate.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"
#include "engine/animation/AnimMeshVertex.h"
#include "engine/animation/AnimMeshVertexResource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{

QAN::ObjectFactory& effectTemplates()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("ActorComponent_Template");
        f->RegisterObject<QAN::FxBankComponent_Template>();
        f->RegisterObject<QAN::ParticleGeneratorComponent_Template>();
        f->RegisterObject<QAN::AnimMeshVertexComponent_Template>();
        return f;
    }();
    return *s_factory;
}

// The stored instances built against a mesh set of two animations: every
// instance is covered by exactly one partition, in order.
void buildCrowd(const uint8_t* data, u32 size)
{
    QAN::AnimMeshVertexComponent crowd;
    if (!QANFuzz::readInstance(crowd, data, size) || crowd.m_animList.size() > 4096)
        return;
    static QAN::AnimMeshVertex* s_mesh = [] {
        auto* mesh = new QAN::AnimMeshVertex();
        mesh->m_frameIndexToMeshDataByAnim.resize(2);
        mesh->m_frameIndexToMeshDataByAnim[0].resize(3);
        mesh->m_animAABB.resize(2);
        mesh->m_animToIndex.set(QAN::StringID("idle").getId(), 0);
        mesh->m_animToIndex.set(QAN::StringID("wave").getId(), 1);
        return mesh;
    }();
    static QAN::AnimMeshVertexResource* s_resource = [] {
        auto* resource = new QAN::AnimMeshVertexResource(QAN::Path("fuzz/crowd.amv"));
        resource->m_pOwnerData = s_mesh;
        return resource;
    }();
    QAN::AnimMeshVertexComponent_Template t;
    t.m_amvResourceID = QAN::ResourceID(s_resource);
    crowd.setTemplate(&t);
    crowd.computeRuntimeData();
    crowd.updateAABB(true);
    u32 next = 0;
    for (const QAN::AMVPartition& p : crowd.m_amvPartitionList)
    {
        if (p.m_begin != next || p.m_size == 0)
            abort();
        next += p.m_size;
    }
    if (!crowd.m_amvPartitionList.empty() && next != crowd.getAMVCount())
        abort();
    for (u32 i = 0; i < crowd.getAMVCount(); ++i)
        if (crowd.getAMV(i)->m_anim >= 2)
            abort();
    crowd.setTemplate(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > QAN::ArchiveMemory::MaxSize)
        return 0;
    const uint8_t* rest = data + 1;
    const u32 n = static_cast<u32>(size - 1);
    switch (data[0] % 4)
    {
    case 0:
        if (QAN::Actor_Template* t = QANFuzz::readActorTemplate(rest, n, effectTemplates()))
            QAN::TemplateDatabase::destroyTemplate(t);
        break;
    case 1:
    {
        QAN::AnimMeshVertexComponent crowd;
        QANFuzz::readInstance(crowd, rest, n);
        break;
    }
    case 2: QANFuzz::readSerializable<QAN::AnimMeshVertexComponent_Template>(rest, n); break;
    default: buildCrowd(rest, n); break;
    }
    return 0;
}

#ifdef QK_EFFECTS_FUZZ_SEED_WRITER
#include <string>

namespace
{

template <typename T>
bool seed(const std::string& dir, const char* name, u8 selector, T& object, u32 flags)
{
    return QANFuzz::writeSeedFile(dir + "/" + name, [&](auto* writer) {
        writer->getArchive()->serialize(selector);
        object.Serialize(writer, flags);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::string dir(argv[1]);
    QAN::AnimMeshVertexComponent crowd;
    const char* names[] = {"idle", "wave", "nobody"};
    for (u32 i = 0; i < 6; ++i)
    {
        QAN::SingleAnimData d;
        d.m_animName = QAN::StringID(names[i % 3]);
        d.m_pos = QAN::Vec3d(0.5f * f32(i), 0.0f, -4.0f * f32(i % 3));
        d.m_scale = QAN::Vec2d(1.5f, 1.5f);
        d.m_flip = bbool(i & 1);
        crowd.m_animList.push_back(d);
    }
    crowd.m_mergeRange = 1.0f;
    QAN::AnimMeshVertexComponent_Template t;
    t.m_amvPath = QAN::Path("world/demo/character.amv");
    t.m_material.m_texPathSet.m_texturePath[QAN::TEXSET_ID_DIFFUSE].set(QAN::Path("world/demo/character_atlas.tga"));
    t.m_defaultUpdate = 1;
    const u32 instance = QAN::CSerializerObject::Flags_ArchiveCopy;
    const bool ok = seed(dir, "crowd_instance", 1, crowd, instance) &&
                    seed(dir, "crowd_template", 2, t, QAN::CSerializerObject::Flags_Template) &&
                    seed(dir, "crowd_built", 3, crowd, instance);
    return ok ? 0 : 1;
}
#endif
