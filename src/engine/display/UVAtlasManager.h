#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/StringID.h"
#include "core/system/OSMutex.h"
#include "engine/display/UVAtlas.h"

namespace QAN
{

class ArchiveMemory;
class Path;

// The atlases of every texture, keyed by the string id of the texture's
// path. They come from atlas containers: the default "atlascontainer" read
// at start-up, and one per downloaded content, loaded and unloaded with it.
// With container access off, each texture's atlas is read from the ".atl"
// file beside it instead.
//
// Textures keep the atlas pointer they were given for their whole life, so
// they take it with acquireAtlas and give it back with releaseAtlas: a
// downloaded content's container unloaded while textures still hold one of
// its atlases leaves the lookup at once but is freed only when the last of
// them lets go.
class UVAtlasManager : public TemplateSingleton<UVAtlasManager>
{
public:
    // The default container's file, and the name of the one inside every
    // downloaded-content root.
    static constexpr const char* DefaultContainerName = "atlascontainer";

    // The atlases read from one container file.
    class UVAtlasContainer
    {
    public:
        // Reads the cooked file of the path whole; the container stays empty
        // and invalid when it does not open or is damaged anywhere.
        UVAtlasContainer(const Path& path, int appended);
        // An empty container of that id, valid, read from nothing.
        UVAtlasContainer(const StringID& id, int appended);

        // The atlas for the key (created when missing) takes the name, both
        // maps and the size of `atlas`; its address does not change.
        UVAtlas* insertOrUpdateAtlas(const StringID& key, const UVAtlas& atlas);

        // The container record in the archive's direction: a word not read
        // back, the atlas count, then each key and atlas record. Reading
        // fills `atlases` only when the whole record is sound (false, map
        // empty, otherwise).
        static bool serializeAtlases(ArchiveMemory& archive, map<StringID, UVAtlas>& atlases);

        map<StringID, UVAtlas> m_atlasKeys;
        StringID m_containerID;
        s32 m_appended = 0;
        s32 m_valid = 0;
        // Textures holding one of its atlases.
        u32 m_users = 0;
    };

    UVAtlasManager();
    ~UVAtlasManager() override;
    UVAtlasManager(const UVAtlasManager&) = delete;
    UVAtlasManager& operator=(const UVAtlasManager&) = delete;

    // Start-up: container access unless the data overrides the atlas files,
    // then the default container. False when there is no file manager.
    bool loadDefault();
    // Adds the container of that path at the end of the lookup order; a path
    // already loaded is not read again. Nothing with container access off.
    void load(const Path& path, int appended);
    // Takes a downloaded content's container out of the lookup; it is freed
    // once no texture holds one of its atlases. The default container stays.
    void unload(const Path& path);

    // The first container in load order holding the key; the caller holds
    // the lock.
    const UVAtlas* getAtlasForID(const StringID& key) const;
    // The atlas of a texture path, or null (see the class comment).
    const UVAtlas* getAtlas(const Path& texturePath);
    // Into the first default container, created first when there is none;
    // the caller holds the lock.
    UVAtlas* insertOrUpdateAtlas(const StringID& key, const UVAtlas& atlas);

    // getAtlas for a texture that keeps the pointer: its container is held
    // until releaseAtlas with the same path and pointer.
    const UVAtlas* acquireAtlas(const Path& texturePath);
    // Null is ignored.
    void releaseAtlas(const Path& texturePath, const UVAtlas* atlas);

    void setContainerAccess(int access) { m_bContainerAccess = access; }
    int hasContainerAccess() const { return m_bContainerAccess; }
    // Containers in the lookup, and unloaded ones still held by textures.
    u32 getContainerCount() const;
    u32 getRetiredContainerCount() const;
    bool isContainerLoaded(const Path& path) const;

private:
    const UVAtlas* lookup(const Path& texturePath, bool hold);
    UVAtlasContainer* findOwner(const StringID& key, const UVAtlas* atlas, bool& retired, u32& position);

    vector<UVAtlasContainer*> m_atlasContainers;
    vector<UVAtlasContainer*> m_retiredContainers;
    mutable OSMutex m_atlasContainersListLock;
    s32 m_bContainerAccess = 0;
};

} // namespace QAN
