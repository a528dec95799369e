#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// The party mode: one player, the party master, picks on the second view
// which coach the others dance next. Its dance screen and the master's
// remote screen start together with the HUD; the shared pause screen, the
// recap once the music stops and the main menu behind the pause menu
// follow as in the other dance modes. The module manager's list leaves
// this module's slot empty: it is made through the module factory. While
// prepared it hears the harlequin bricks, the block, sequence and choice
// events, the move ratings and the registrations, and hands them to its
// screens.
class QK_GameModule_Gameplay_PartyMaster : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_PartyMaster, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_RemoteGameplay = 1,
        ENode_HUD = 4,
        ENode_Pause = 5,
        ENode_Quit = 6,
        ENode_PauseQuit = 7,
        ENode_Count = 8,
    };
    // Events heard between prepare and unprepare.
    static constexpr u32 PREPARED_EVENT_COUNT = 23;

    QK_GameModule_Gameplay_PartyMaster() = default;
    ~QK_GameModule_Gameplay_PartyMaster() override;

    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_PartyMaster"); }
    void init() override;
    void terminate() override;
    void prepare(int config) override;
    void unprepare() override;
    void activate(int on) override;
    void setupNodesFlow() override;

private:
    void registerUIEvents(bool on);
    void registerPreparedEvents(bool on);

    bool m_uiEventsRegistered = false;
    bool m_preparedEventsRegistered = false;
};

} // namespace QAN
