#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// The online dance floor's module. This form holds what the playlist asks of
// it: where the player is in the current song. Its flow, events, rewards
// and saved progress come with the mode's screens; it is not yet created by
// the module manager's factory, so the slot stays empty in the game.
class QK_GameModule_Gameplay_GVX : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_GVX, QK_GameModule)

public:
    enum ESongState : u32
    {
        NotStarted = 0,
        Playing = 1,
        Finished = 2,
    };

    QK_GameModule_Gameplay_GVX() = default;
    ~QK_GameModule_Gameplay_GVX() override = default;

    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_GVX"); }

    bool isBeforeSong() const { return m_songState == NotStarted; }
    bool isSongPlaying() const { return m_songState == Playing; }
    bool isAfterSong() const { return m_songState == Finished; }
    void setSongState(ESongState state) { m_songState = state; }

    // The module in the manager's slot, when it is this one.
    static QK_GameModule_Gameplay_GVX* getRunning();

    ESongState m_songState = NotStarted;
};

} // namespace QAN
