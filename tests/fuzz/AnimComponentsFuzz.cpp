// Fuzz entry point of the cooked bone animation and skinned 3D mesh
// components. The first byte picks the reader (modulo 8), the rest is its
// input:
//   0  a whole cooked actor template (its own first byte the form) whose
//      components are the bone animation, animation-tree, 3D mesh and 3D
//      reach templates;
//   1  the bone animation component's instance record as a scene carries it;
//   2  its template record;
//   3  the animation-tree template record (inputs and tree);
//   4  the component's checkpoint record (saved requests);
//   5  the 3D mesh component's instance record as a scene carries it;
//   6  its template record (files, materials, clip set, 3D tree, inputs);
//   7  the 3D reach component's template record.
// Whatever the bytes, each read stays inside them and ends cleanly or in the
// serializer's sticky error; counts beyond the bytes allocate nothing.
//
// Seeds: template_character and template_character_tree are the demo map's
// templates cooked by
//   datacook template tools/defaultdata/demo/character[_tree].tpl.txt OUT
// behind two 0 bytes (this reader, then the binary form); the _cut seeds are
// the same files cut in the middle of the sub-animation set and of the tree.
// template_mesh3d and template_mesh3d_reach are the 3D character demo's
// templates (tools/defaultdata/demo/mesh3d[_reach].tpl.txt) cooked the same
// way, template_mesh3d_cut the first three fifths of the first; reach_record
// (reader 7) and mesh3d_record (reader 6) are the two component records of
// the cooked reach template, taken after their class names.

#include "FuzzActorTemplate.h"
#include "FuzzSerializable.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/actors/components/Mesh3DReachComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"

#include <cstddef>
#include <cstdint>

namespace
{

QAN::ObjectFactory& animTemplates()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("ActorComponent_Template");
        f->RegisterObject<QAN::AnimLightComponent_Template>();
        f->RegisterObject<QAN::AnimatedComponent_Template>();
        f->RegisterObject<QAN::Mesh3DComponent_Template>();
        f->RegisterObject<QAN::Mesh3DReachComponent_Template>();
        return f;
    }();
    return *s_factory;
}

QAN::ObjectFactory& treeNodes()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("AnimTreeNode");
        QAN::registerAnimTreeNodeTemplates(*f);
        return f;
    }();
    return *s_factory;
}

QAN::ObjectFactory& tree3DNodes()
{
    static QAN::ObjectFactory* s_factory = [] {
        auto* f = new QAN::ObjectFactory("Animation3DTreeNode");
        QAN::registerAnimation3DTreeNodeTemplates(*f);
        return f;
    }();
    return *s_factory;
}

void readMeshInstance(const uint8_t* data, u32 size)
{
    QAN::Mesh3DComponent component;
    QANFuzz::readInstance(component, data, size);
}

void readCheckpoint(const uint8_t* data, u32 size)
{
    QAN::ArchiveMemory archive(data, size);
    QAN::CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    QAN::AnimLightComponent component;
    component.Serialize(&reader, 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size < 1 || size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QAN::AnimTree_Template::setNodeFactory(&treeNodes());
    QAN::Animation3DTree_Template::setNodeFactory(&tree3DNodes());
    const uint8_t* rest = data + 1;
    const u32 n = static_cast<u32>(size - 1);
    switch (data[0] % 8)
    {
    case 0:
        if (QAN::Actor_Template* t = QANFuzz::readActorTemplate(rest, n, animTemplates()))
            QAN::TemplateDatabase::destroyTemplate(t);
        break;
    case 1: QANFuzz::readSerializable<QAN::AnimLightComponent>(rest, n); break;
    case 2: QANFuzz::readSerializable<QAN::AnimLightComponent_Template>(rest, n); break;
    case 3: QANFuzz::readSerializable<QAN::AnimatedComponent_Template>(rest, n); break;
    case 4: readCheckpoint(rest, n); break;
    case 5: readMeshInstance(rest, n); break;
    case 6: QANFuzz::readSerializable<QAN::Mesh3DComponent_Template>(rest, n); break;
    default: QANFuzz::readSerializable<QAN::Mesh3DReachComponent_Template>(rest, n); break;
    }
    return 0;
}
