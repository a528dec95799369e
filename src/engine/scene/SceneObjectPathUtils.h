#pragma once

namespace QAN
{

class ObjectPath;
class Pickable;
class Scene;

// Paths between placed objects through the tree of scenes and the sub-scene
// actors that hold them. Lookups take the object cached in the path while it
// lives, otherwise walk the levels by name, and cache what they find.
class SceneObjectPathUtils
{
public:
    // Deepest scene chain walked, the root scene included.
    static constexpr unsigned MaxSceneDepth = 50;

    static void getAbsolutePathFromObject(const Pickable* obj, ObjectPath& ret);
    static bool getRelativePathFromObject(const Pickable* from, const Pickable* to, ObjectPath& ret);
    static bool resolveRelativePath(const ObjectPath& absoluteFrom, const ObjectPath& absoluteTo, ObjectPath& ret);
    static Pickable* getObjectFromAbsolutePath(const ObjectPath& path);
    static Pickable* getObjectFromRelativePath(Scene* scene, const ObjectPath& path);
    static Pickable* getObjectFromRelativePath(const Pickable* from, const ObjectPath& path);
    static Scene* getSceneFromAbsolutePath(const ObjectPath& path);
};

} // namespace QAN
