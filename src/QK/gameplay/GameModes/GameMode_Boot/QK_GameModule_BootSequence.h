#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"

namespace QAN
{

// The first module after start-up: splash logo, microphone notice, the
// rating notice where the song database names one, the maker's logo clip
// and the loading page, then the main menu on its title.
class QK_GameModule_BootSequence : public QK_GameModule
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameModule_BootSequence, QK_GameModule)
    QAN_DECLARE_CREATION()

public:
    enum ENode : u32
    {
        ENode_StaticLogo = 0,
        ENode_MicUse = 2,
        ENode_Woxlogo = 3,
        ENode_Rating = 4,
        ENode_LoadingScreen = 5,
        ENode_Quit = 6,
        ENode_Count = 7,
    };

    void init() override;
    void terminate() override;
    void setupNodesFlow() override;
    String8 getListenerName() const override { return String8("QK_GameModule_BootSequence"); }

    // The song database's scene configuration names a rating scene.
    static bool isRatingNoticeWanted();
};

} // namespace QAN
