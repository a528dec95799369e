#pragma once

#include "QK/gameplay/GameModes/GameMode_Autodance/QK_ADEditFX.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

namespace QAN
{

class QK_UIWidgetGroup_ThumbnailContainer;
class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_Checkbox;

// The review of a recorded dance clip: share, shuffle through its effects,
// save it, go on, and switch its effects on and off. Shuffle and toggle
// clicks closer than a quarter of a second apart count once. The
// recap-autodance state reads the page's effect list and tells it which
// effect is applied and whether the clip was saved.
class QK_UIPage_KinectContentViewer : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectContentViewer, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr f32 COOLDOWN = 0.25f;
    static constexpr u32 TEXT_CONTINUE = 8908;
    static constexpr u32 TEXT_CONTINUE_SAVED = 7013;

    ~QK_UIPage_KinectContentViewer() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    void onResourceReady() override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitEnd() override;
    void OnButtonClick(const Actor* button, u32 player) override;
    void onCheckBoxClick(int checked, const Actor* box, u32 player) override;

    // The effects offered on a platform: its own entry's, else the default
    // entry's; null when neither exists.
    const vector<QK_ADEditFX_EffectData>* getEffectList(AutodanceFXPlatforms platform) const;
    const vector<QK_ADEditFX_EffectData>* getEffectList() const { return getEffectList(AFXP_DEFAULT); }
    void setCurrentAppliedEffect(u32 index) { m_currentShowcaseEffectIndex = index; }
    void setContinueButtonText(int saved);

    vector<QK_ADEditFX_PlatformData> m_shuffleData;
    QK_UIWidgetGroup_ThumbnailContainer* m_oThumbnailContainer = nullptr;
    QK_UIWidgetGroupMenu* m_ShareButton = nullptr;
    QK_UIWidgetGroupMenu* m_shuffleButton = nullptr;
    QK_UIWidgetGroupMenu* m_saveButton = nullptr;
    QK_UIWidgetGroupMenu* m_continueButton = nullptr;
    QK_UIWidgetGroupMenu_Checkbox* m_effectsButton = nullptr;
    bool m_firstUpdate = true;
    f32 m_shuffleCooldownTimer = COOLDOWN;
    f32 m_effectToggleCooldownTimer = COOLDOWN;
    u32 m_currentShowcaseEffectIndex = u32(-1);
    bool m_isSongSharingEnabled = false;
    // The first thumbnail is cleared once a visit, as the page enters.
    bool m_thumbnailCleared = false;

private:
    QK_UIWidgetGroupMenu* findMenuWidget(const char* name) const;
};

class QK_UIPage_KinectContentViewer_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_KinectContentViewer_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_KinectContentViewer::GetClassCRCStatic(); }
};

} // namespace QAN
