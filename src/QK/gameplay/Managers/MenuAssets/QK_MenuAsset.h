#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/MenuAssets/MenuAssetType.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/file/URL.h"
#include "core/strings/StringID.h"
#include "engine/display/material/GFXMaterialTextureSet.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class World;
struct SpawnActorInfo;

enum MenuAssetMode : s32
{
    MenuAssetMode_NA = 0,
    MenuAssetMode_AsyncLoad = 1,
    MenuAssetMode_Download = 2,
    MenuAssetMode_Max = 3,
};

enum MenuAssetStatus : s32
{
    MenuAssetStatus_NA = 0,
    MenuAssetStatus_Set = 1,
    // Loaded or set but held by nobody; only reported, never stored.
    MenuAssetStatus_Free = 2,
    MenuAssetStatus_Preparing = 3,
    MenuAssetStatus_Ready = 4,
    MenuAssetStatus_Broken = 5,
};

enum MenuAssetLayer : s32
{
    MenuAssetLayer_None = 0,
    MenuAssetLayer_Expand_Coach = 1,
    MenuAssetLayer_Expand_Bkg = 2,
    MenuAssetLayer_Max = 3,
};

// One small picture actor shared by every menu widget that shows it: loaded
// once, handed to each client as a patched texture or a duplicate of its
// actor. Clients are told of every status change at once and, when they
// join late, of the current status at the next update. Assets are made and
// reused by their cache; clients go through the menu assets manager.
class QK_MenuAsset
{
public:
    static constexpr u64 NO_SONG = 0x00000000FFFFFFFFull;

    struct MenuAssetDesc
    {
        MenuAssetDesc(u64 _songId, IMenuAssetsClient* _client, const StringID& _pathFmt);
        MenuAssetDesc(const Path& _path, IMenuAssetsClient* _client);
        MenuAssetDesc(const URL& _url, IMenuAssetsClient* _client);

        u64 m_songId = NO_SONG;
        Path m_path;
        URL m_url;
        MenuAssetMode m_mode = MenuAssetMode_NA;
        IMenuAssetsClient* m_client = nullptr;
        StringID m_pathFmt;
    };

    struct ClientNotify
    {
        IMenuAssetsClient* m_client = nullptr;
        int m_notify = 0;
    };

    class ClientNotifyList : public vector<ClientNotify>
    {
    public:
        s32 find(const IMenuAssetsClient* _client) const;
    };

    QK_MenuAsset(MenuAssetType _type, World* _world, const StringID& _pathFmt, MenuAssetMode _mode);
    virtual ~QK_MenuAsset();
    QK_MenuAsset(const QK_MenuAsset&) = delete;
    QK_MenuAsset& operator=(const QK_MenuAsset&) = delete;

    virtual bool removeClient(IMenuAssetsClient* _client);
    virtual bool isEqual(const MenuAssetDesc& _desc) const;
    virtual bool init(const MenuAssetDesc& _desc) = 0;
    virtual void update();
    virtual void destroy();

    MenuAssetStatus getStatus() const;
    void addClient(IMenuAssetsClient* _client);
    void notifyClient(ClientNotify& _entry, int _force);
    void notifyClients(int _force);
    void changeStatus(MenuAssetStatus _status);
    // A new actor spawned from a serialised copy of the asset's actor (the
    // copy is made on first use); null without an actor.
    Actor* duplicateActor(SpawnActorInfo& _info);
    bool patchActor(Actor* _actor, MenuAssetLayer _layer) const;
    bool patchActorTexture(Actor* _actor, TextureSetSubID _source, TextureSetSubID _target) const;
    static bool patchTextureActorFromActor(Actor* _dest, const Actor* _src);
    static bool isActorPatchedFromActor(Actor* _dest, const Actor* _src);

    void setTag(const StringID& _tag) { m_tag = _tag; }
    const StringID& getTag() const { return m_tag; }
    // Seconds of the system adapter's clock, -1.0 while held.
    f64 getReleasedTime() const { return m_releasedTime; }
    MenuAssetType getType() const { return m_type; }
    MenuAssetMode getMode() const { return m_mode; }
    Actor* getActor() const { return m_actor; }
    const ClientNotifyList& getClients() const { return m_clients; }
    // How often the actor was serialised for duplicates.
    u32 getSerialisationCount() const { return m_serialisationCount; }

    MenuAssetType m_type;
    StringID m_pathFmt;
    MenuAssetStatus m_status = MenuAssetStatus_NA;
    World* m_world;
    Actor* m_actor = nullptr;
    ArchiveMemory* m_archiveMemory = nullptr;
    f64 m_releasedTime = -1.0;
    ClientNotifyList m_clients;
    StringID m_tag;
    MenuAssetMode m_mode;

protected:
    // Spawns asynchronously (with init) into the root scene of m_world.
    SpawnActorInfo makeSpawnInfo() const;
    // Once the actor is no longer loading: asks for its resources, then
    // answers whether they are in.
    static bool updateActorReadiness(Actor* _actor);

private:
    u32 m_serialisationCount = 0;
};

} // namespace QAN
