#pragma once

#include "appFramework/ApplicationFramework.h"

namespace QAN
{

// The console's application object. On the host it also has an optional
// frame budget after which it presses the power button.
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
    void updatePlatform(f32 dt) override;

    // After this many updated frames the power button is pressed (0: never).
    void setFrameBudget(u32 frames) { m_frameBudget = frames; }

    u32 m_exitAction = 0;

private:
    u32 m_frameBudget = 0;
    int m_budgetPressed = 0;
};

} // namespace QAN
