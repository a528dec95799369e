#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/container/map.h"
#include "core/math/vec2d.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class QK_KL_SilhouetteComponent;
class QK_KL_SlotDataComponent;
class QK_MenuAsset;
class TextureDyn;
class UITextBox;

enum EKinectLobby_Types : s32
{
    KL_Type_NONE = -1,
    KL_Type_Solo = 0,
    KL_Type_Duet = 1,
    KL_Type_Quattro = 2,
    KL_Type_OnStage = 3,
    KL_Type_Sextet = 4,
    KL_Type_Battle = 5,
    KL_Type_Count = 6,
};

// The camera lobby: up to six slots, each a carriage (name, crown, head) and
// a picture-in-picture frame showing a cut-out of the song's coach picture,
// laid out by the song's coach count and the gameplay module. It seats the
// players on the coaches through the game manager and turns the page's own
// events into the UI events its screen's state follows.
class QK_UIPage_KinectLobby : public QK_UIPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectLobby, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 SLOTS = 6;
    static constexpr u32 COACH_TEXTURE_SIZE = 1024;

    struct QK_KL_AssetReplacement
    {
        const QK_MenuAsset* m_asset = nullptr;
        Actor* m_actor = nullptr;
        int m_ready = 0;
    };

    QK_UIPage_KinectLobby();
    ~QK_UIPage_KinectLobby() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onSceneActive() override;
    void onSceneInactive() override;
    void onStartDestroy() override;
    void onEvent(Event* event) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void onExitBeginTransition() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // ---- song and layout
    void initSongInfo();
    static const char* getTypeWord(EKinectLobby_Types type);
    // The number of visible slots a layout has: 3 on stage, else 4.
    int getLayoutSlotCount() const { return m_oKLType == KL_Type_OnStage ? 3 : 4; }
    void updateSlotsPositions(int visibleSlots);
    static const char* getMasterLabel(EKinectLobby_Types type);
    f32 getFullSlotsZoneW() const;
    f32 getFullSlotsZoneH() const;
    f32 getCoachMappingDeviation() const;
    int getCoachTextureIndex(int slot) const;
    // The rectangle of the coach picture slot `slot` shows, in texture
    // units, centred on (u, v).
    void getCoachSlotRect(int slot, f32& u, f32& v, f32& w, f32& h) const;
    Vec2d getCoachOffset(int coach) const;

    // ---- assets
    void initializeCoachTextures();
    void initCoachAsset(const QK_MenuAsset* asset);
    // The coach picture of `coach` is copied: the pass's parameters follow
    // the layout and the coach's head offset.
    void acquireCoachTexture(int coach);
    void refreshAssetsReadiness();
    void assetLoadingSecurityCheck(f32 dt);
    void assetReleaseUpdate(f32 dt);
    void releaseAssets();
    Vec2d getAlphaParameters(int coach) const;

    // ---- slots
    void initSlots();
    void initSlotsData();
    void initSlotList();
    void initFullWidget();
    void initPIP(int slot);
    void initCarriage(int slot);
    void updateSlotsComponents(f32 dt);
    void updatePIPLayout();
    void updateCoachTextures();
    void updateCoachSlotTexture(int slot);
    void updateCarriage(int slot);
    void playJoinSound(int slot);
    static String8 getJoinSoundName(int slot);
    static int getSlotId(const String8& friendlyName);
    bool isPlayerSeated(int slot) const;

    // ---- events and leaving
    void startSong();
    void activateContinueButton();
    void deactivateContinueButton();
    void initSongTexts();
    void fillSongTexts();
    void clearSongTexts();
    void uninit();

    EKinectLobby_Types m_oKLType = KL_Type_Solo;
    int m_nbCoaches = 0;
    const QK_MenuAsset* m_coachAssets[SLOTS] = {};
    TextureDyn* m_coachTextures[SLOTS] = {};
    int m_coachTexturesAcquired[SLOTS] = {};
    TextureDyn* m_coachTexturesToShow[SLOTS] = {};
    TextureDyn* m_silhouetteTexture[SLOTS] = {};
    int m_iNumVisibleSlots = -1;
    UITextBox* m_songName = nullptr;
    UITextBox* m_songArtist = nullptr;
    Actor* m_continueButton = nullptr;
    Actor* m_fullWdg = nullptr;
    Actor* m_silhouetteActors[SLOTS] = {};
    Actor* m_carriages[SLOTS] = {};
    Actor* m_pips[SLOTS] = {};
    QK_KL_SlotDataComponent* m_slotsData[SLOTS] = {};
    int m_slotsInitialized = 0;
    int m_allCoachAssetsReady = 0;
    int m_allSlotAssetsReady = 0;
    f32 m_fFullSlotsZoneW = 0.0f;
    f32 m_fFullSlotsZoneH = 0.0f;
    QK_KL_SilhouetteComponent* m_silhouette = nullptr;
    map<StringID, QK_KL_AssetReplacement> m_assetMap;
    map<StringID, Vec2d> m_CoachOffsetsMap;
    f32 m_releaseDelay = -1.0f;
    f32 m_changeLayoutTime = 1.0f;
    f32 m_changeLayoutTimer = 1.0f;
    f32 m_assetloadAssertTime = 10.0f;
    f32 m_assetloadAssertTimer = 0.0f;
    f32 m_fScreenW = 1280.0f;
    f32 m_fScreenH = 720.0f;
    u64 m_oldSlots[SLOTS] = {~0ull, ~0ull, ~0ull, ~0ull, ~0ull, ~0ull};
    // The parameters each coach's copy was drawn with.
    Vec2d m_alphaParams[SLOTS];
};

class QK_UIPage_KinectLobby_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectLobby_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_KinectLobby::GetClassCRCStatic(); }
};

} // namespace QAN
