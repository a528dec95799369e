/*
 * Fetches a picture from a URL as a texture resource and puts it on a duplicate of a default cover
 * actor. While the asset is Preparing, m_preparingState tracks the inner steps: LoadingResource
 * until the texture is in, SpawningActor until the duplicate is ready, then Ready. Idle during
 * Preparing means that a step failed, and update() turns it into Broken. A failed fetch is
 * repeated after growing waits, timed by polling the clock in update().
 */
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetDownload.h"

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/Log.h"
#include "core/file/URI.h"
#include "core/strings/String8.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/WorldLogicLoaderRequest.h"

#include <strings.h>

namespace QAN
{

namespace QK_MenuAssetDownloadImpl
{

f64 consoleTime()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

} // namespace QK_MenuAssetDownloadImpl

QK_MenuAssetDownload::QK_MenuAssetDownload(MenuAssetType _type, World* _world)
    : QK_MenuAsset(_type, _world, StringID(), MenuAssetMode_Download)
{
}

QK_MenuAssetDownload::~QK_MenuAssetDownload()
{
    destroy();
}

bool QK_MenuAssetDownload::isUrlAccepted(const URL& _url)
{
    // Pictures named by downloaded data are decoded: only over a verified
    // secure connection, and only from the hosts the game trusts.
    return strncasecmp(_url.cStr(), "https://", 8) == 0 && ContentAccessPolicy::isUrlAllowed(_url.cStr());
}

// The address is not judged here: a refused one still gives true, and update() later makes the
// asset Broken.
bool QK_MenuAssetDownload::init(const MenuAssetDesc& _desc)
{
    destroy();
    if (_desc.m_mode != MenuAssetMode_Download)
        return false;
    m_url = _desc.m_url;
    addClient(_desc.m_client);
    return true;
}

bool QK_MenuAssetDownload::isEqual(const MenuAssetDesc& _desc) const
{
    // The base comparison holds for URL descriptions because both sides leave the path format at
    // its default.
    return QK_MenuAsset::isEqual(_desc) && _desc.m_url.getText() == m_url.getText();
}

bool QK_MenuAssetDownload::removeClient(IMenuAssetsClient* _client)
{
    // For a Preparing asset that loses its last client, the base calls the virtual destroy(), so
    // the resource is given up and the status is NA on return.
    const bool removed = QK_MenuAsset::removeClient(_client);
    if (m_clients.empty() && (m_status == MenuAssetStatus_Set || m_status == MenuAssetStatus_Preparing) &&
        m_resource.isValid() && !m_resource.getResource()->isPhysicallyLoaded())
        destroy();
    return removed;
}

void QK_MenuAssetDownload::destroy()
{
    // The resource goes back to the manager before its id is overwritten, as the id is the only
    // handle kept here.
    if (m_resource.isValid())
        if (ResourceManager* resources = ResourceManager::getptr())
        {
            resources->unloadResource(m_resource);
            resources->releaseResource(m_resource);
        }
    m_resource = ResourceID();
    m_url = URL();
    m_preparingState = PreparingState_Idle;
    m_retryCount = 0;
    m_nextRetryTime = -1.0;
    QK_MenuAsset::destroy();
}

// The early returns leave m_preparingState at Idle, which is how update() learns that no fetch was
// started.
void QK_MenuAssetDownload::StartResourceLoading()
{
    ResourceManager* resources = ResourceManager::getptr();
    if (!resources)
        return;
    // A network address, not a data path: read as a path, "https://" would
    // collapse and the picture would be looked for among the data files.
    URI address;
    if (!m_resource.isValid() && URI::fromNetwork(String8(m_url.cStr()), address))
        m_resource = resources->newResourceFromURI(ResourceType_TextureHttp, address);
    if (!m_resource.isValid())
        return;
    resources->loadResource(m_resource);
    m_preparingState = PreparingState_LoadingResource;
}

// The duplicate spawns asynchronously, so it is not ready for its texture yet; IsActorLoaded()
// sets that later. Without a manager, a default asset or its actor, m_actor becomes null.
void QK_MenuAssetDownload::SpawnActor()
{
    QK_MenuAssetsManager* manager = QK_MenuAssetsManager::s_instance;
    QK_MenuAsset* model = manager ? manager->getDefaultAsset(MenuAssetType_Cover, "default") : nullptr;
    SpawnActorInfo info = makeSpawnInfo();
    m_actor = model ? model->duplicateActor(info) : nullptr;
}

bool QK_MenuAssetDownload::IsActorLoaded()
{
    if (!updateActorReadiness(m_actor))
        return false;
    // The downloaded texture replaces the default one only once the actor's resources are in. The
    // null case has already returned above.
    if (MaterialGraphicComponent* material = m_actor->GetComponent<MaterialGraphicComponent>())
        material->setTexture(TEXSET_ID_DIFFUSE, m_resource);
    return true;
}

void QK_MenuAssetDownload::updateLoadingResource()
{
    Resource* resource = m_resource.getResource();
    if (resource && resource->isPhysicallyLoaded())
    {
        SpawnActor();
        m_preparingState = PreparingState_SpawningActor;
        // With no actor to wait for, Idle makes the next update() report Broken.
        if (!m_actor)
            m_preparingState = PreparingState_Idle;
        return;
    }
    if (!resource || !resource->hasError())
        return;
    // A failed fetch waits longer before each new try, and a few only.
    const f64 now = QK_MenuAssetDownloadImpl::consoleTime();
    // A negative time means that this failure has no retry planned yet. The wait doubles with
    // m_retryCount: 1, 2 and 4 seconds for counts 0, 1 and 2. When the third retry fails the count
    // is 3, so the fetch is given up and the log says 4 tries.
    if (m_nextRetryTime < 0.0)
    {
        if (m_retryCount >= MAX_RETRIES)
        {
            QAN_LOG_WARNING("menu assets: '%s' could not be fetched after %u tries", m_url.cStr(), m_retryCount + 1);
            m_preparingState = PreparingState_Idle;
            return;
        }
        m_nextRetryTime = now + FIRST_RETRY_DELAY * static_cast<f64>(1u << m_retryCount);
        return;
    }
    if (now < m_nextRetryTime)
        return;
    // Reset so that another failure plans its own wait. The error is cleared before loading, or
    // the next call would take the old one for a new failure.
    m_nextRetryTime = -1.0;
    ++m_retryCount;
    resource->clearError();
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->loadResource(m_resource);
}

void QK_MenuAssetDownload::update()
{
    if (m_status == MenuAssetStatus_Set)
    {
        if (isUrlAccepted(m_url))
            StartResourceLoading();
        else
            QAN_LOG_WARNING("menu assets: '%s' is not an https address of an allowed host", m_url.cStr());
        changeStatus(MenuAssetStatus_Preparing);
    }
    // Not an else: a refused address passes from Set through Preparing to Broken in one call, and
    // clients are notified of both changes.
    if (m_status == MenuAssetStatus_Preparing)
    {
        if (m_preparingState == PreparingState_LoadingResource)
            updateLoadingResource();
        else if (m_preparingState == PreparingState_SpawningActor && IsActorLoaded())
        {
            // Idle does not read as a failure here, because the status leaves Preparing on the
            // next line.
            m_preparingState = PreparingState_Idle;
            changeStatus(MenuAssetStatus_Ready);
        }
        else if (m_preparingState == PreparingState_Idle)
            changeStatus(MenuAssetStatus_Broken);
    }
    QK_MenuAsset::update();
}

} // namespace QAN
