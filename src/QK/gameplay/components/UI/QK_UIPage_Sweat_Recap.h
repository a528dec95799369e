#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Base.h"

namespace QAN
{

class QK_PlayerRecapComponent;
class QK_RecapComponent_OSC;
class QK_SweatManager;

// The workout's results after each song: calories, the programme's
// progress, the next song, the workout's time, a panel per dancing player
// and the karaoke panel. It counts the mojo up and grants the highlight
// bonus once per visit; while a programme goes on it keeps its buttons
// disabled and, once its "TIMER" animation ended and the next song is
// ready, validates "next" by itself.
class QK_UIPage_Sweat_Recap : public QK_UIPage_Sweat_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Recap, QK_UIPage_Sweat_Base)
    QAN_DECLARE_CREATION()

public:
    enum eRecapAnim : u32
    {
        RecapAnim_Timer = 0,
        RecapAnim_Disable = 1,
    };
    static constexpr u32 s_maxPanels = 4;
    static const char* const s_panelNames[s_maxPanels];

    ~QK_UIPage_Sweat_Recap() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEvent(Event* event) override;
    void onStop(const void* player) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;

    void refreshInfo();
    void selectEnterAnim();
    void selectExitAnim();
    void activateStartButton(int enable);
    void playAnim(eRecapAnim anim);
    void stopAnim(eRecapAnim anim);
    bool isPlayingAnim(eRecapAnim anim) const;
    void initRecapPlayer(QK_PlayerId id);
    void initWidgetKaraoke();
    void displayMojo();
    void stopMojo();
    void addMojoBonus();

    // The menu music's recap mode: the short one while a programme goes
    // on, else the long one.
    static u32 musicModeFor(const QK_SweatManager* sweat);
    // "EXIT_BACKWARD" at the programme's end or in free mode, else
    // "EXIT_FORWARD".
    static const char* exitAnimFor(const QK_SweatManager* sweat);

    s32 m_autoContinue = 0;
    s32 m_nextIsReady = 0;
    s32 m_currentRecap = 0;
    s32 m_mojoReady = 0;
    s32 m_enterAnimOver = 0;
    s32 m_mojoBonusAdded = 0;
    s32 m_mojoAnimStopped = 0;
    String8 m_enterAnim;
    s32 m_mojoComputed = 0;
    QK_RecapComponent_OSC* m_widgetKaraoke = nullptr;
    QK_PlayerRecapComponent* m_recapPlayer[s_maxPanels] = {};
    u64 m_curSongID = ~u64(0);
    SongGameMode m_songGameMode = SongGameMode_Classic;
};

class QK_UIPage_Sweat_Recap_Template : public QK_UIPage_Sweat_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Sweat_Recap_Template, QK_UIPage_Sweat_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Sweat_Recap::GetClassCRCStatic(); }
};

} // namespace QAN
