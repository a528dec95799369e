#pragma once

#include "appFramework/ApplicationFramework.h"

namespace QAN
{

// The console's application object.
class ApplicationFramework_WII : public ApplicationFramework
{
public:
    ApplicationFramework_WII();
    ~ApplicationFramework_WII() override;

    bool preInit(CommandArgs& options) override;
    // The data root is a disc path: the text, or the disc's root "/" when it
    // is empty. The disc stand-in keeps every disc path inside its directory.
    void setDataRoot(const String8& root) override;
    bool useFastExit() override { return true; }
    void initSystemAndGraphics(const String8& platformName) override;
    // Gives the remotes the game's pause, the system messages' error display
    // and the low-battery message.
    void initLate() override;

    u32 m_exitAction = 0;
};

} // namespace QAN
