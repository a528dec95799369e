#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// A mash-up: one song's music with its coach replaced block by block by
// other songs' coaches. The gameplay screen with the HUD beside it, the
// shared pause screen, the recap once the music stops and the main menu
// behind the pause menu. While prepared it hears the harlequin bricks, the
// block and sequence marks, the move ratings and the stage's registrations.
class QK_GameModule_Gameplay_Mashup : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Mashup, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_HUD = 1,
        ENode_Pause = 2,
        ENode_Quit = 3,
        ENode_PauseQuit = 4,
        ENode_Count = 5,
    };
    // Events heard between prepare and unprepare.
    static constexpr u32 PREPARED_EVENT_COUNT = 13;

    QK_GameModule_Gameplay_Mashup() = default;
    ~QK_GameModule_Gameplay_Mashup() override;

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
