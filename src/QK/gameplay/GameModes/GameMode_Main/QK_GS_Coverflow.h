#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"

namespace QAN
{

// The song selection: its page is the song carousel, whose cover pool and
// ring are built while the screen prepares and dropped as it unprepares; a
// validated song cover makes its song current as the page leads on.
class QK_GS_Coverflow : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Coverflow, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Coverflow();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    // A silent log-in to the online services and a refresh of the
    // unlockables on each entry, without waiting for either.
    void addEnterStates() override;
    void addUnprepareStates() override;
    // The dance floor is made ready while the songs show, so its button
    // leads on at once when pressed.
    void activate(int active) override;
    // A downloaded song ready, or a cover asking for it, rebuilds the
    // carousel's shop covers.
    void processEvent(Event* event) override;
};

} // namespace QAN
