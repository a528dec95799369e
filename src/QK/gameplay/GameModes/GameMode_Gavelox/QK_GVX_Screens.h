#pragma once

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_Gameplay_Base.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_SingleGSS.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Ingame.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Song.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Transition.h"

#include <initializer_list>

namespace QAN
{

class QK_GSState;

// The chains of a floor screen that is not on the single-state base and has
// no loading of its own: it goes through init, prepare and enter at once,
// runs `mainLoop` (none: it stays in its main loop until the flow moves it
// on), and unprepares itself once it has left.
void setupGvxPlainChains(QK_GameScreen& screen, QK_GSState* mainLoop);
// The same states, into chains the screen's base has already made.
void addGvxPlainStates(QK_GameScreen& screen, QK_GSState* mainLoop);

// The chains of a screen on one UI scene of the configuration: loaded at
// init into the batch `batchName`, shown on entering and hidden on leaving,
// with `mainLoop` (in order, owned by the screen) between them.
void setupGvxSceneChains(QK_GameScreen& screen, const char* batchName, const char* uiScene, int fullLoad,
                         std::initializer_list<QK_GSState*> mainLoop);

// The floor's screens whose own work comes with later parts of the mode:
// each stands on its base with its scene, so the module's flow builds and
// runs through them.
#define QK_DECLARE_GVX_PAGE_SCREEN(ClassName, SceneName, Delayed)                  \
    class ClassName : public QK_GS_GVX_SingleGSS                                   \
    {                                                                              \
        QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, QK_GS_GVX_SingleGSS)              \
        QAN_DECLARE_CREATION()                                                     \
                                                                                   \
    public:                                                                        \
        ClassName() : QK_GS_GVX_SingleGSS(SceneName, Delayed) {}                   \
    };
QK_DECLARE_GVX_PAGE_SCREEN(QK_GS_GVX_RecapScores, "GVX_RecapScores", 0)
#undef QK_DECLARE_GVX_PAGE_SCREEN

// The informations layer, shown and hidden with the main layer. With no
// party recap and no gauge to show yet, it goes on at once by the module's
// way back home, and on leaving asks the module's save and clears the
// party statistics.
class QK_GS_GVX_Informations : public QK_GS_GVX_SingleGSS
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_GVX_Informations, QK_GS_GVX_SingleGSS)
    QAN_DECLARE_CREATION()

public:
    QK_GS_GVX_Informations() : QK_GS_GVX_SingleGSS("GVX_InformationsScreen") {}
    EGSState_ReturnValue gss_processInit() override;
    EGSState_ReturnValue gss_process(f32 dt) override;
    EGSState_ReturnValue gss_processTerminate() override;

    String8 m_connectionName;
};

// The screens on the page base, with chains of their own.
#define QK_DECLARE_GVX_PLAIN_SCREEN(ClassName)                                     \
    class ClassName : public QK_GS_Page                                            \
    {                                                                              \
        QAN_DECLARE_OBJECT_CHILD_RTTI(ClassName, QK_GS_Page)                       \
        QAN_DECLARE_CREATION()                                                     \
                                                                                   \
    public:                                                                        \
        void setupStateChains() override { setupGvxPlainChains(*this, nullptr); }  \
    };
QK_DECLARE_GVX_PLAIN_SCREEN(QK_GS_GVX_LiveGroup)
#undef QK_DECLARE_GVX_PLAIN_SCREEN

} // namespace QAN
