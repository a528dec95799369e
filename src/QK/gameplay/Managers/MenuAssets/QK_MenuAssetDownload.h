#pragma once

#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

// A menu asset whose picture is downloaded: a copy of the Cover cache's
// "default" actor wearing the fetched texture. Only https addresses of the
// allowed hosts are fetched; a failed fetch is tried again a few times,
// further apart each time on the console clock, then the asset is Broken.
class QK_MenuAssetDownload : public QK_MenuAsset
{
public:
    enum PreparingState : s32
    {
        PreparingState_Idle = 0,
        PreparingState_LoadingResource = 1,
        PreparingState_SpawningActor = 2,
    };

    // Fetches after the first one, and the wait before the first of them
    // (doubled for each next one), in seconds.
    static constexpr u32 MAX_RETRIES = 3;
    static constexpr f64 FIRST_RETRY_DELAY = 1.0;

    QK_MenuAssetDownload(MenuAssetType _type, World* _world);
    ~QK_MenuAssetDownload() override;

    bool init(const MenuAssetDesc& _desc) override;
    bool isEqual(const MenuAssetDesc& _desc) const override;
    bool removeClient(IMenuAssetsClient* _client) override;
    void update() override;
    void destroy() override;

    void StartResourceLoading();
    void SpawnActor();
    bool IsActorLoaded();
    // Whether the address may be fetched at all: https, an allowed host.
    static bool isUrlAccepted(const URL& _url);

    URL m_url;
    ResourceID m_resource;
    PreparingState m_preparingState = PreparingState_Idle;
    u32 m_retryCount = 0;
    // Console time of the next fetch after a failure, negative when none waits.
    f64 m_nextRetryTime = -1.0;

private:
    void updateLoadingResource();
};

} // namespace QAN
