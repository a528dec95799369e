#pragma once

#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/DeviceId.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/resources/ResourceID.h"
#include "engine/sound/SoundHandle.h"

#include <memory>

namespace QAN
{

class SoundComponent;
class Texture;
class TextureDyn;
class UITextBox;
class Vec2d;

// The camera lobby's six framed slots.
enum EKinectLobby_Slots : s32
{
    KL_Slot_NONE = -1,
    KL_Slot_P0 = 0,
    KL_Slot_P1 = 1,
    KL_Slot_P2 = 2,
    KL_Slot_P3 = 3,
    KL_Slot_P4 = 4,
    KL_Slot_P5 = 5,
    KL_Slot_Count = 6,
};

enum E_KLHeadPlayerIds : s32
{
    KL_Head_NONE = -1,
    KL_Head_P0 = 0,
    KL_Head_P1 = 1,
    KL_Head_P2 = 2,
    KL_Head_P3 = 3,
    KL_Head_P4 = 4,
    KL_Head_P5 = 5,
};

// Per song, per layout and per coach, where the coach's head sits in the
// coach picture: values "x y" keyed by map name, layout word and coach index
// run together.
class QK_KL_CoachOffsets : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_CoachOffsets, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // False and (0, 0) without a value; a value without a blank is still
    // found (true) but gives (0, 0).
    bool getOffset(const String8& a, const String8& b, const String8& c, Vec2d& out) const;

    map<String8, String8> m_offsetMappings;
};

class QK_KL_CoachOffsets_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_CoachOffsets_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_KL_CoachOffsets::GetClassCRCStatic(); }
};

// Marks an actor as one of the lobby's slots.
class QK_KL_SlotDataComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_SlotDataComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    EKinectLobby_Slots m_slotId = KL_Slot_NONE;
    // Kept as cooked; nothing reads them on this console.
    map<String8, String8> m_texturePathMappings;
};

class QK_KL_SlotDataComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_SlotDataComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_KL_SlotDataComponent::GetClassCRCStatic(); }
};

// A player's head in a slot's carriage. It owns a 640x480 render target made
// afresh each time its scene comes, and shows no picture: the camera that
// would fill it reports no device here.
class QK_KL_HeadComponent : public MaterialGraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_HeadComponent, MaterialGraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 TARGET_WIDTH = 640;
    static constexpr u32 TARGET_HEIGHT = 480;

    ~QK_KL_HeadComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onSceneActive() override;
    void Update(f32 dt) override;
    void onStartDestroy() override;

    void setSlotId(EKinectLobby_Slots slot) { m_eHeadPlayerId = E_KLHeadPlayerIds(slot); }
    void render();
    void releaseTarget();

    E_KLHeadPlayerIds m_eHeadPlayerId = KL_Head_NONE;
    TextureDyn* m_targetTexture = nullptr;
    Texture* m_defaultTexture = nullptr;
    f32 m_accumCenterU = 0.0f;
    f32 m_accumCenterV = 0.0f;
    f32 m_accumTexHalfWidth = 0.0f;
    f32 m_accumTexHalfHeight = 0.0f;
    int m_accumCount = 0;
    DeviceId m_oldDeviceId = DeviceId::DEVICE_NONE;
    vector<f32> m_centerUQueue;
    vector<f32> m_centerVQueue;
    vector<f32> m_halfWQueue;
    vector<f32> m_halfHQueue;
    // Targets made so far (each activation makes one).
    u32 m_targetsMade = 0;
};

class QK_KL_HeadComponent_Template : public MaterialGraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_HeadComponent_Template, MaterialGraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_KL_HeadComponent::GetClassCRCStatic(); }

    Path m_defaultTexturePath;
};

enum E_KLLobbyToyState : s32
{
    KL_LT_State_CheckSongCount = 0,
    KL_LT_State_CheckingPlayers = 1,
    KL_LT_State_Loading = 2,
    KL_LT_State_Showing = 3,
    KL_LT_State_ShowGlow = 4,
    KL_LT_State_Playing = 5,
    KL_LT_State_Exploding = 6,
    KL_LT_State_Fading = 7,
    KL_LT_State_Finish = 8,
    KL_LT_State_Disabled = 9,
};

struct LobbyToy_Pixel
{
    u32 x = 0;
    u32 y = 0;
    u8 m_uAlpha = 0;
};

struct LobbyToy_RenderMisc
{
    TextureDyn* pMiscRGBA1 = nullptr;
    TextureDyn* pMiscRGBA2 = nullptr;
    TextureDyn* pBlurRGBA[2] = {nullptr, nullptr};
};

// The lobby's silhouette mini-game. Only its leaving rules run here: the
// camera that would drive its states sees nobody, so scene activation only
// asks for the first state and picks the song count at which it would come
// back; leaving, destruction, "PrevPage" or "StartSong" run the exit action
// of the current state and free everything, null-safe, once.
class QK_KL_LobbyToyComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_LobbyToyComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 PATTERN_WIDTH = 512;
    static constexpr u32 PATTERN_HEIGHT = 424;

    QK_KL_LobbyToyComponent();
    ~QK_KL_LobbyToyComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onStartDestroy() override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onEvent(Event* event) override;

    void ExitToy();
    void ExitCurrentState();
    void ExitStateLoading();
    void ExitStateShowing();
    void ExitStatePlaying();
    void ExitStateExploding();
    void FreeResources();
    void FreeSceneReferences();
    void DestroyRenderTargets();
    void DestroyKinectTexture();
    void DeleteTexture(TextureDyn* texture);
    void SetNextSongToPlay();
    u32 GetSongCount() const;

    E_KLLobbyToyState m_eCurrentState = KL_LT_State_Disabled;
    E_KLLobbyToyState m_eNextState = KL_LT_State_Disabled;
    f32 m_dt = 0.0f;
    f32 m_fStateTime = 0.0f;
    f64 m_fStateEnterTime = 0.0;
    f32 m_fCheckTime = 0.0f;
    f64 m_fCompletedStartTime = 0.0;
    u32 m_uiNumberOfPlayers = 0;
    u32 m_uiBonusMojo = 0;
    int m_bIsDuet = 0;
    // 512 x 424 flags, about 212 KB: on the heap, not in the component.
    std::unique_ptr<bool[]> m_abPattern;
    u32 m_uNumPatternPixels = 0;
    MaterialGraphicComponent* m_aSilhouette = nullptr;
    MaterialGraphicComponent* m_aSilhouetteDuetLeft = nullptr;
    MaterialGraphicComponent* m_aSilhouetteDuetRight = nullptr;
    MaterialGraphicComponent* m_aDebugComponent = nullptr;
    TextureDyn* m_ptSilhouetteRender = nullptr;
    TextureDyn* m_ptSilhouetteRenderGlow = nullptr;
    TextureDyn* m_ptComparison = nullptr;
    LobbyToy_RenderMisc m_renderMisc;
    u64 m_pipId = 0;
    u32 m_uKinectWidth = 256;
    u32 m_uKinectHeight = 212;
    u32 m_uSilhouetteWidth = 0;
    u32 m_uSilhouetteHeight = 0;
    vector<vector<LobbyToy_Pixel>> m_vvPixels;
    ResourceID m_rPattern;
    ResourceID m_rSilhouette;
    UITextBox* m_pTimer = nullptr;
    f64 m_fLogTime = 0.0;
    SoundComponent* m_pSound = nullptr;
    SoundHandle m_handle = InvalidSoundHandle;
    u32 m_uCurrentSilhouette = 0;
    int m_bVisible = 1;
    u32 m_uNextSongToPlay = 0;
    f32 m_fTimeCheckingPlayers = 2.0f;
    f32 m_fCompletedMinPercentage = 0.65f;
    f32 m_fOutsideMaxPercentage = 0.33f;
    f32 m_fMaxTimeToComplete = 12.0f;
    f32 m_fTimeToWin = 0.75f;
    u32 m_uNumChallenges1Player = 2;
    u32 m_uNumChallenges2Players = 2;
    u32 m_uNumChallenges4Players = 1;
    u32 m_uNumChallenges6Players = 2;
    // Textures destroyed so far: a second exit finds nothing left to free.
    u32 m_texturesDeleted = 0;
};

class QK_KL_LobbyToyComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_KL_LobbyToyComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_KL_LobbyToyComponent::GetClassCRCStatic(); }
};

} // namespace QAN
