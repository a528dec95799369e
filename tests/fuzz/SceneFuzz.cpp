// Fuzz entry point of the cooked scene reader: the input bytes are a whole
// ".isc" file, read into a new scene with the engine's base object factory
// as a map loader reads it. Whatever the bytes, the read stays inside them
// and ends cleanly or in the serializer's sticky error, and the scene frees
// whatever it read.
//
// The scenes with each of the game's scene configurations are seeds cooked
// by "datacook scene" (map_config, battle_config, catalogue_config), as are
// the boot's logo scene (a video actor, its surface and a text box) and its
// loading page (boot_logo_clip_and_texts, boot_loading_page).
//
// The other seeds are written by the serializer's own write direction: build
// this file with -DQK_SCENE_FUZZ_SEED_WRITER against the scene library and
// everything it links (one command, with the build's static libraries)
//   g++ -std=c++20 -DQK_SCENE_FUZZ_SEED_WRITER -I src -I .
//       tests/fuzz/SceneFuzz.cpp -Wl,--start-group
//       $(find <build> -name 'lib*.a' ! -name 'libqk_fuzz_replay.a') -Wl,--end-group
//       -lz -lpng -ljpeg -lvorbis -lvorbisfile -logg -lvpx -lpthread -o seedwriter
//   ./seedwriter tests/fuzz/corpus/scene

#include "QK/gameplay/SceneConfigs/QK_BattleSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "core/Log.h"
#include "core/serializer/ObjectFactory.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/display/Frieze/Frieze.h"
#include "engine/display/MetaFrieze/MetaFrieze.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SubSceneActor.h"

#include "FuzzSerializable.h"

#include <cstddef>
#include <cstdint>

namespace QANFuzzScene
{

// The engine's classes and the game's scene configurations, published for
// the reader while the process runs.
QAN::BaseObjectFactory* factory()
{
    static QAN::BaseObjectFactory* s_factory = QAN::createBaseObjectFactory();
    static QAN::ObjectFactory* s_sceneConfigs = [] {
        auto* configs = new QAN::ObjectFactory("sceneConfigs");
        configs->RegisterObject<QAN::SceneConfig>();
        configs->RegisterObject<QAN::QK_SceneConfig>();
        configs->RegisterObject<QAN::QK_SongDatabaseSceneConfig>();
        configs->RegisterObject<QAN::QK_MapSceneConfig>();
        configs->RegisterObject<QAN::QK_BattleSceneConfig>();
        QAN::SceneConfigs::setFactory(configs);
        return configs;
    }();
    (void)s_sceneConfigs;
    return s_factory;
}

} // namespace QANFuzzScene

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QAN::LogSilencer quiet;
    if (size > QAN::ArchiveMemory::MaxSize)
        return 0;
    QANFuzzScene::factory();
    QANFuzz::readSerializable<QAN::Scene>(data, static_cast<u32>(size));
    return 0;
}

#ifdef QK_SCENE_FUZZ_SEED_WRITER
namespace QANFuzzScene
{

QAN::Actor* actor(const char* name, const char* templatePath, QAN::Actor* made)
{
    made->setUserFriendly(QAN::String8(name));
    made->setTemplatePath(QAN::Path(templatePath));
    return made;
}

} // namespace QANFuzzScene

int main(int argc, char** argv)
{
    using namespace QAN;
    if (argc < 2)
        return 1;
    QANFuzzScene::factory();
    Scene scene;
    scene.m_dependencies.push_back(Path("world/props/door.tpl"));
    Actor* door = QANFuzzScene::actor("door", "world/props/door.tpl", new (MemoryId::mId_Scene) Actor());
    door->setLocalInitialPos(Vec3d(4.f, -2.f, 0.5f));
    scene.m_ActorsList.push_back(door);
    auto* frieze = new (MemoryId::mId_Scene) Frise();
    frieze->setUserFriendly(String8("ground"));
    scene.m_FriseList.push_back(frieze);
    scene.m_MetaFriezeList.push_back(new (MemoryId::mId_Scene) MetaFrieze());
    auto* holder = static_cast<SubSceneActor*>(
        QANFuzzScene::actor("room", "world/subscene.tpl", new (MemoryId::mId_Scene) SubSceneActor()));
    holder->m_isInternal = 1;
    auto* inner = new (MemoryId::mId_Scene) Scene();
    inner->m_ActorsList.push_back(QANFuzzScene::actor("chair", "world/props/chair.tpl", new (MemoryId::mId_Scene) Actor()));
    holder->setLoadedSubScene(inner);
    scene.m_ActorsList.push_back(holder);
    FriezeConnectionResult link;
    link.m_pos = Vec2d(1.f, 2.f);
    link.m_prevOwner = ObjectPath(String8("ground"));
    link.m_prevColId = 0;
    scene.m_friezeConnections.push_back(link);
    const bool full = QANFuzz::writeSeed(argv[1], "scene_with_subscene", [&](CSerializerObject* writer) {
        scene.Serialize(writer, CSerializerObject::Flags_ArchiveCopy);
    });
    Scene empty;
    const bool none = QANFuzz::writeSeed(argv[1], "empty_scene", [&](CSerializerObject* writer) {
        empty.Serialize(writer, CSerializerObject::Flags_ArchiveCopy);
    });
    return full && none ? 0 : 1;
}
#endif
