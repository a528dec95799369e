#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "engine/actors/ActorRef.h"
#include "engine/sound/SoundHandle.h"

namespace QAN
{

// The menus' way onto the online dance floor: a page-change button that
// shows how many dance online, a new-map flag when a song was unlocked
// since the player last looked and the happy-hours banner while the hour
// runs; while highlighted it plays the floor's running song as a preview
// (or its interlude music between songs) with a crowd under it.
class QK_UIWidgetGroupMenu_Button_GVX : public QK_UIWidgetGroupMenu_Button_Home
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_GVX, QK_UIWidgetGroupMenu_Button_Home)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_DANCERS_TITLE = 9481;
    static constexpr u32 CROWD_SOUND_ID = 0xE3683B08u;

    void onElementsReady() override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void Update(f32 dt) override;
    void changeState(EWidgetStateID id) override;
    void triggerValidate(unsigned int player) override;
    // It stands on the song selection's page, not in a cover container:
    // it takes its states and input as any page-change button does, so a
    // press validates it on release.
    void createStates() override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;
    void cleanButton();

    s32 m_lastNbDancers = -1;
    u32 m_displayedSongUnlock = ~u32(0);
    int m_bPreviewRunning = 0;
    String8 m_previewName;
    SoundHandle m_crowdSoundComponentHandle;
    ActorRef m_happyHours;
    int m_bPressed = 0;

private:
    void updateLabels();
    void updatePreview();
    void playCrowd();
};

class QK_UIWidgetGroupMenu_Button_GVX_Template : public QK_UIWidgetGroupMenu_Button_Home_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_GVX_Template, QK_UIWidgetGroupMenu_Button_Home_Template)
    QAN_DECLARE_CREATION()

public:
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Button_GVX::GetClassCRCStatic(); }
};

} // namespace QAN
