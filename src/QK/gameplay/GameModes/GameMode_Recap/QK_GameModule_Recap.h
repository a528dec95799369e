#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// After a dance: the entry choice shows the score recap, or the fitness
// recap after a free workout song; going on passes the quit choice back to
// the main menu's song selection, or to the online floor after its song.
class QK_GameModule_Recap : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_Recap, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_Score = 0,
        ENode_Sweat = 1,
        ENode_NextSong = 2,
        ENode_EnterChoice = 3,
        ENode_QuitChoice = 4,
        ENode_QuitToMain = 5,
        ENode_QuitToGvx = 6,
        ENode_Count = 9,
    };

    static constexpr const char* s_ToScore = "toScore";
    static constexpr const char* s_ToSweat = "toSweat";
    static constexpr const char* s_ToMain = "toMain";
    static constexpr const char* s_ToGvx = "toGvx";

    QK_GameModule_Recap() = default;
    ~QK_GameModule_Recap() override;

    void init() override;
    void terminate() override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_Recap"); }

private:
    void registerEvents(bool on);
    bool m_eventsRegistered = false;
};

} // namespace QAN
