#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GS_Popups;

// Asks for the current popup's pictures and waits until each is ready or
// broken, then puts them on the page (at once without a popups screen).
class QK_GSS_WaitPopupAssets : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_WaitPopupAssets"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;

    QK_GS_Popups* m_popupScreen = nullptr;
};

// Lets the pictures of the popup that left go.
class QK_GSS_ReleasePopupAssets : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_ReleasePopupAssets"); }
    EGSState_ReturnValue init() override;

    QK_GS_Popups* m_popupScreen = nullptr;
};

// Holds the popups screen's active chain open; the screen leaves it from its
// own update once the popup is answered or closed.
class QK_GSS_Popups : public QK_GSState
{
public:
    String8 getName() const override { return String8("QK_GSS_Popups"); }
    EGSState_ReturnValue process(f32) override { return EGSState_ReturnRunning; }
};

} // namespace QAN
