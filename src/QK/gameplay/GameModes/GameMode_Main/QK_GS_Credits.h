#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The credits, reached from the extras. Their scenes are loaded only while
// the credits are prepared and unloaded when they are unprepared, so the
// roll takes memory only while it is shown.
class QK_GS_Credits : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Credits, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Credits();
    QK_GSState* makePageState() override;
};

// The credits' main loop: skippable (any action of the first player after
// the first second goes back), and the end of the roll goes back by itself.
class QK_GSS_UpdateCredits : public QK_GSS_UpdatePage
{
public:
    QK_GSS_UpdateCredits() : QK_GSS_UpdatePage(1) {}
    String8 getName() const override { return String8("QK_GSS_UpdateCredits"); }
    void processEvent(Event* event) override;
};

} // namespace QAN
