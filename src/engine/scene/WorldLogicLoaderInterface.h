#pragma once

#include "core/Types.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class Path;
class Pickable;
class Scene;
class SubSceneActor;
class World;
struct LoadWorldInfo;
struct SpawnActorInfo;

// Turns cooked files and memory archives into live objects: the scenes of a
// world with every sub-scene below them, and spawned actors. Everything runs
// on the world loader thread except createScene, which the world manager
// also calls for an empty world. What is built here is not yet visible to
// the main thread, which finalises it.
//
// While a world loads, each scene read is also kept as a serialised image
// keyed by its path, so a sub-scene used several times is read from its file
// once and rebuilt from memory for the other users.
class WorldLogicLoaderInterface
{
public:
    // A new, empty scene named "<file base name>_<n>" (lower case), n a
    // counter over the whole run; nothing is read.
    static Scene* createScene(const Path& path, World* world);
    // Fills info.m_world with its root scene and every sub-scene below it.
    // A root scene that cannot be read leaves the world empty and flagged
    // (World::m_loadFailed); the world is still reported.
    static void loadWorld(const LoadWorldInfo& info);
    // One scene's content, from the image cache or its cooked file; false
    // when the file does not open or its data is damaged.
    static bool serializeScene(const Path& path, Scene* scene);
    // Reads a scene, caches its image, then loads the sub-scenes of its
    // sub-scene actors (a failed one does not stop its siblings); hands the
    // scene to `owner` when given. True only if every read succeeded.
    static bool serializeSceneRecursive(const Path& path, Scene* scene, SubSceneActor* owner);
    // The same, the root read from `archive`; the root read does not count
    // in the result.
    static bool serializeSceneFromArchive(const Path& path, ArchiveMemory& archive, Scene* scene);
    // Builds info.m_actor from its data; false without an actor, without
    // data, or for a data path that is neither "tpl" nor "act".
    static bool spawnActor(const SpawnActorInfo& info);
    // Reads the actor's cooked instance file; false when it does not open or
    // is damaged.
    static bool initializeActorFromInstance(Actor* actor, const SpawnActorInfo& info);
    // Destroy and free objects the main thread has taken out already.
    static void deleteWorld(World* world);
    static void deletePickable(Pickable* pickable);

    // Images cached by the current load (tests and diagnostics).
    static u32 getCachedSceneCount();
    static void clearSceneCache();
    // Value the next scene name carries.
    static u32 getSceneCounter();

private:
    // Copies the scene's state right after its read into the cache.
    static void cacheScene(const Path& path, Scene* scene);
    static bool loadSubScenes(Scene* scene, bool ok);
};

} // namespace QAN
