#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

class QK_GameScreen;

// One song from start to end: the gameplay screen with the HUD beside it,
// the pause screen on request, the recap once the music stops and the main
// menu when the pause menu restarts.
class QK_GameModule_Gameplay_Classic : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Gameplay_Classic, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Gameplay = 0,
        ENode_Pause = 1,
        ENode_HUD = 2,
        ENode_Quit = 3,
        ENode_Restart = 4,
        ENode_Count = 5,
    };

    QK_GameModule_Gameplay_Classic() = default;
    ~QK_GameModule_Gameplay_Classic() override;

    void init() override;
    void terminate() override;
    void activate(int on) override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Gameplay_Classic"); }

    // The difficulty whose classic songs count as the hardest.
    static constexpr int HARDEST_DIFFICULTY = 4;

    // The four events every song-playing module listens to (UI events,
    // validated widgets and thumbnails from the module manager, move
    // feedback from the move interface), registered or removed once.
    static void registerGameplayEvents(QK_GameModule* module, bool& registered, bool on);

    // The one-song flow on `module`, its nodes named by `names` in slot
    // order: `gameplay` with the shared HUD (prepared on demand) active at
    // start, the shared pause screen on "pause", the recap on "next" and the
    // main menu (configuration 3) behind the pause menu.
    //
    // `slots` places the five nodes (gameplay, pause, HUD, quit, pause-quit)
    // for modules whose slots differ from the classic order.
    struct SongFlowSlots
    {
        u32 gameplay, pause, hud, quit, restart;
    };
    static constexpr SongFlowSlots CLASSIC_SLOTS = {ENode_Gameplay, ENode_Pause, ENode_HUD, ENode_Quit, ENode_Restart};
    static void setupSongFlow(QK_GameModule* module, QK_GameScreen* gameplay, const char* const (&names)[ENode_Count],
                              const SongFlowSlots& slots = CLASSIC_SLOTS);

private:
    void registerEvents(bool on);
    bool m_eventsRegistered = false;
};

} // namespace QAN
