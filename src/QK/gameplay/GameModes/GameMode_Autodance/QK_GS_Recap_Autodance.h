#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_PopupPageHandler.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutoDanceFxDesc.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"

namespace QAN
{

class QK_MenuAsset;
class QK_ScenesBatch;
class QK_UIPage_KinectContentViewer;
class QK_UIWidgetGroupMenu_Checkbox;

// After a song with a recorded clip: the clip plays back with the song's
// music, its effects can be shown one after the other or switched off, and
// it can be saved, shared or left for the next song. No module of this
// build places the screen.
class QK_GS_Recap_Autodance : public QK_GS_MenuPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Recap_Autodance, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 PROP_COUNT = 5;

    QK_GS_Recap_Autodance();
    ~QK_GS_Recap_Autodance() override;
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addEnterStates() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // The clip's frame and props, by the song's root folder and name.
    void loadAssets();
    void unloadAssets();

    const QK_MenuAsset* m_FrameAsset = nullptr;
    int m_bFrameAssetReady = 0;
    const QK_MenuAsset* m_PropsAssets[PROP_COUNT] = {};
    u32 m_PropsAssetsReady = 0;
};

class QK_GSS_Prepare_RecapAutodance : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Prepare_RecapAutodance"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    QK_GS_Recap_Autodance* m_screen = nullptr;
};

class QK_GSS_RecapAutodance : public QK_GSS_PopupPageHandler
{
public:
    static constexpr f32 FADE_OUT_DB = -96.0f;
    static constexpr f32 FADE_OUT_SECONDS = 5.0f;

    QK_GSS_RecapAutodance() : QK_GSS_PopupPageHandler("share") {}
    explicit QK_GSS_RecapAutodance(const char* popupConnection) : QK_GSS_PopupPageHandler(popupConnection) {}
    String8 getName() const override { return String8("QK_GSS_RecapAutodance"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void onLoadDone(QK_ScenesBatch* batch) override;

    // The clip's playback: one block on the gameplay score holding the song's
    // music from the beat of its time 0 for the song's length.
    void setAudioPlayback();
    void restartClip();
    void showcaseNextEffect();
    void applyCurrentEffect();
    void toggleEffects(bool on);
    void goNext();
    void finalize();
    void saveAutodanceVideo();
    // False when no clip slot is free (the message is shown then).
    bool internalSave();
    QK_UIPage_KinectContentViewer* viewerPage() const;

    u32 m_currentShowcaseEffectIndex = u32(-1);
    int m_bPlayAutodanceVideo = 0;
    vector<u32> m_frames;
    int m_bFadeActivated = 0;
    QK_ScenesBatch* m_songAudioScene = nullptr;
    int m_bAudioSceneLoaded = 0;
    s32 m_soundDuration = 0;
    int m_bAutodanceScrubPaused = 0;
    int m_nextSongReady = 0;
    int m_bSaveRequested = 0;
    int m_bSaving = 0;
    int m_showDiscardPopup = 1;
    QK_UIWidgetGroupMenu_Checkbox* m_toggleEffectsButton = nullptr;
    // The name of the effect applied last (tracking counts it when saving).
    String8 m_appliedEffectName;
    // The post-effect handed to the clip: the default (none) once effects
    // are switched off or no effect is chosen.
    AutoDanceFxDesc m_effectDesc;
};

} // namespace QAN
