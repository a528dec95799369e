#pragma once

#include "gameplay/registries/GameInterface.h"

namespace QAN
{

class Conductor;
class QK_DLCManager;
class QK_GameManager;
class QK_TrackingTagsCollection;

// The game's registry object: creates the game's managers at init (the
// conductor, the timeline manager, the downloaded-song manager, the tracking
// tags, then the game manager) and destroys them at end.
class QK_GameInterface : public GameInterface
{
public:
    // Adds the game's event classes to the events factory.
    QK_GameInterface();
    ~QK_GameInterface() override;

    void init() override;
    void end() override;

    QK_GameManager* getGameManager() const { return m_gameManager; }
    Conductor* getConductor() const { return m_conductor; }

private:
    Conductor* m_conductor = nullptr;
    QK_DLCManager* m_dlcManager = nullptr;
    QK_TrackingTagsCollection* m_trackingTags = nullptr;
    QK_GameManager* m_gameManager = nullptr;
    bool m_timelineManagerCreated = false;
    bool m_gameMaterialsCreated = false;
};

} // namespace QAN
