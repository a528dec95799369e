/*
 * Keeps the client list, the status and the shared actor of a menu asset, while subclasses supply
 * the loading. addClient() takes an idle asset from NA to Set, the subclass's update() carries it
 * on through changeStatus(), and such a change goes straight to the clients, while update() here
 * reaches those whose m_notify is still 0. Once an actor is there, its picture is passed on either
 * by copying a texture id between materials or by spawning a duplicate from serialised bytes. When
 * the last client leaves, the asset is stamped with the release time or, if still Preparing,
 * destroyed.
 */
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldManager.h"

namespace QAN
{

QK_MenuAsset::MenuAssetDesc::MenuAssetDesc(u64 _songId, IMenuAssetsClient* _client, const StringID& _pathFmt)
    : m_songId(_songId), m_mode(MenuAssetMode_AsyncLoad), m_client(_client), m_pathFmt(_pathFmt)
{
}

// Leaves the song id at NO_SONG and the path format at its default. isEqual() compares the format
// too, so such a description matches only an asset built with a default format.
QK_MenuAsset::MenuAssetDesc::MenuAssetDesc(const Path& _path, IMenuAssetsClient* _client)
    : m_path(_path), m_mode(MenuAssetMode_AsyncLoad), m_client(_client)
{
}

QK_MenuAsset::MenuAssetDesc::MenuAssetDesc(const URL& _url, IMenuAssetsClient* _client)
    : m_url(_url), m_mode(MenuAssetMode_Download), m_client(_client)
{
}

s32 QK_MenuAsset::ClientNotifyList::find(const IMenuAssetsClient* _client) const
{
    for (u32 i = 0; i < size(); ++i)
        if ((*this)[i].m_client == _client)
            return static_cast<s32>(i);
    return -1;
}

QK_MenuAsset::QK_MenuAsset(MenuAssetType _type, World* _world, const StringID& _pathFmt, MenuAssetMode _mode)
    : m_type(_type), m_pathFmt(_pathFmt), m_world(_world), m_mode(_mode)
{
}

QK_MenuAsset::~QK_MenuAsset()
{
    // Not the derived destroy: that part is gone by now.
    QK_MenuAsset::destroy();
}

MenuAssetStatus QK_MenuAsset::getStatus() const
{
    // Worked out from the list: a Ready asset whose last client left reports Free, yet m_status
    // stays Ready, so the next addClient() makes it Ready again without a load.
    if (m_status != MenuAssetStatus_NA && m_clients.empty())
        return MenuAssetStatus_Free;
    return m_status;
}

void QK_MenuAsset::addClient(IMenuAssetsClient* _client)
{
    if (!_client)
        return;
    // Cleared even for a client already in the list, since the asset is held either way.
    m_releasedTime = -1.0;
    if (m_clients.find(_client) >= 0)
        return;
    // Assigned without changeStatus() because the list is still empty. The new entry starts with
    // m_notify 0, so the next update() tells it the status.
    if (m_clients.empty() && m_status == MenuAssetStatus_NA)
        m_status = MenuAssetStatus_Set;
    ClientNotify entry;
    entry.m_client = _client;
    m_clients.push_back(entry);
}

bool QK_MenuAsset::removeClient(IMenuAssetsClient* _client)
{
    const s32 index = _client ? m_clients.find(_client) : -1;
    if (index < 0)
        return false;
    // Does not keep the order of the list, so an index taken before a removal may name another
    // client after it.
    m_clients.removeAtUnordered(static_cast<u32>(index));
    if (!m_clients.empty())
        return true;
    if (m_status == MenuAssetStatus_Preparing)
    {
        // Nobody waits for it any more: the load is abandoned.
        destroy();
        return true;
    }
    // In the other statuses the actor is kept and only the moment of release is noted.
    SystemAdapter* system = SystemAdapter::getptr();
    // The system adapter's clock already counts seconds.
    m_releasedTime = system ? system->getTime() : 0.0;
    return true;
}

void QK_MenuAsset::notifyClient(ClientNotify& _entry, int _force)
{
    if (_entry.m_notify && !_force)
        return;
    // Set before the call, because the client may remove itself inside assetNotify() and the entry
    // may then no longer be its own.
    _entry.m_notify = 1;
    if (_entry.m_client)
        _entry.m_client->assetNotify(this);
}

void QK_MenuAsset::notifyClients(int _force)
{
    // By index: a client may leave from its notification.
    for (u32 i = 0; i < m_clients.size(); ++i)
        notifyClient(m_clients[i], _force);
}

void QK_MenuAsset::changeStatus(MenuAssetStatus _status)
{
    if (m_status == _status)
        return;
    // Stored first so that a client calling getStatus() from its notification reads the new value.
    // The forced pass then reaches clients already told of the old one.
    m_status = _status;
    notifyClients(1);
}

void QK_MenuAsset::update()
{
    notifyClients(0);
}

bool QK_MenuAsset::isEqual(const MenuAssetDesc& _desc) const
{
    return _desc.m_mode == m_mode && _desc.m_pathFmt == m_pathFmt;
}

void QK_MenuAsset::destroy()
{
    // Written directly, so the clients are dropped without a notification. Type, world, path
    // format, mode and tag stay, which lets a subclass init() the same object again.
    m_status = MenuAssetStatus_NA;
    m_releasedTime = -1.0;
    if (m_actor)
        m_actor->requestDestruction();
    m_actor = nullptr;
    m_clients.clear();
    deleteCategory(m_archiveMemory);
    m_archiveMemory = nullptr;
}

SpawnActorInfo QK_MenuAsset::makeSpawnInfo() const
{
    SpawnActorInfo info;
    info.m_async = true;
    info.m_init = true;
    const Scene* root = m_world ? m_world->getRootScene() : nullptr;
    info.m_sceneRef = root ? root->getRef() : ObjectRef();
    return info;
}

// Made to be polled: the call that asks for the resources answers false, and a later one reports
// them ready. Null answers false, so after true the caller may use the pointer.
bool QK_MenuAsset::updateActorReadiness(Actor* _actor)
{
    if (!_actor || _actor->isAsyncLoading())
        return false;
    if (!_actor->isRequestedLoading())
    {
        _actor->loadResources();
        return false;
    }
    _actor->updatePhysicalReady();
    return _actor->isPhysicalReady();
}

// The bytes are a snapshot: changes made to m_actor after the first duplicate do not show in later
// ones until destroy() drops the archive.
Actor* QK_MenuAsset::duplicateActor(SpawnActorInfo& _info)
{
    WorldManager* worlds = WorldManager::getptr();
    if (!m_actor || !worlds)
        return nullptr;
    if (!m_archiveMemory)
    {
        // Serialised once; every later duplicate reads the same bytes.
        m_archiveMemory = new (MemoryId::mId_GameplayMisc) ArchiveMemory(false);
        CSerializerObjectBinary serializer;
        serializer.Init(m_archiveMemory, 0);
        m_actor->Serialize(&serializer, CSerializerObject::Flags_ArchiveCopy);
        m_archiveMemory->rewindForReading();
        ++m_serialisationCount;
    }
    _info.m_archive = *m_archiveMemory;
    _info.m_archive.rewindForReading();
    // A path set by the caller wins over the template of the asset's own actor.
    if (_info.m_luaPath.isEmpty())
        _info.m_luaPath = m_actor->getTemplatePath();
    Actor* copy = worlds->spawnActor(_info);
    m_archiveMemory->rewindForReading();
    return copy;
}

bool QK_MenuAsset::patchActor(Actor* _actor, MenuAssetLayer /*_layer*/) const
{
    // Every layer takes the diffuse picture: the layer only says where the
    // client shows it.
    return _actor && m_actor && patchActorTexture(_actor, TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE);
}

namespace QK_MenuAssetImpl
{

// One texture slot of `from`'s material into one slot of `to`'s material.
bool copyTexture(const Actor* from, Actor* to, TextureSetSubID source, TextureSetSubID target)
{
    const MaterialGraphicComponent* a = from ? from->GetComponent<MaterialGraphicComponent>() : nullptr;
    MaterialGraphicComponent* b = to ? to->GetComponent<MaterialGraphicComponent>() : nullptr;
    // Checked before anything is written, so a false answer leaves the target as it was.
    if (!a || !b || !a->getMaterial())
        return false;
    b->setTexture(target, a->getMaterial()->getTextureResID(source));
    return true;
}

} // namespace QK_MenuAssetImpl

bool QK_MenuAsset::patchActorTexture(Actor* _actor, TextureSetSubID _source, TextureSetSubID _target) const
{
    return QK_MenuAssetImpl::copyTexture(m_actor, _actor, _source, _target);
}

bool QK_MenuAsset::patchTextureActorFromActor(Actor* _dest, const Actor* _src)
{
    return QK_MenuAssetImpl::copyTexture(_src, _dest, TEXSET_ID_DIFFUSE, TEXSET_ID_DIFFUSE);
}

bool QK_MenuAsset::isActorPatchedFromActor(Actor* _dest, const Actor* _src)
{
    const MaterialGraphicComponent* from = _src ? _src->GetComponent<MaterialGraphicComponent>() : nullptr;
    const MaterialGraphicComponent* to = _dest ? _dest->GetComponent<MaterialGraphicComponent>() : nullptr;
    if (!from || !to || !from->getMaterial() || !to->getMaterial())
        return false;
    return from->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE) ==
           to->getMaterial()->getTextureResID(TEXSET_ID_DIFFUSE);
}

} // namespace QAN
