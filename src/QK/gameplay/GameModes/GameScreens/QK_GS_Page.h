#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "core/container/map.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class QK_UIPage;

// A screen that shows one menu page and leaves it through named flow
// connections: pages register with the screen that hosts them, the screen
// passes them its events, and the page's choice becomes the connection the
// exit state activates. Its scenes are shown by the enter state, not by the
// screen's own activation.
class QK_GS_Page : public QK_GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Page, QK_GameScreen)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Page();

    // Derived screens name their page.
    virtual String8 getRelatedPageFriendlyName() const { return String8("NONE"); }
    virtual void setConnectionToProcess(const String8& name) { m_connectionToProcess = name; }
    virtual const String8& getConnectionToProcess() const { return m_connectionToProcess; }
    // Also forgets a pending back.
    virtual void resetConnectionToProcess();
    // The page of smallest key, or null.
    virtual Actor* getRelatedPage() const;
    // True when every registered page may take input now.
    virtual bool canReceiveInput() const;

    // Deactivating a prepared, inactive screen unprepares it.
    void activate(int active) override;
    // Page registrations are kept here; other events go to the states, then
    // to the page while the screen shows.
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    QK_UIPage* getPageComponent() const;
    map<StringID, Actor*> getRelatedPages() const { return m_relatedPages; }
    // The node the named connection of the screen's node leads to, or null.
    QK_GM_FlowNode* getDestinationNode(const char* name) const;

    map<StringID, Actor*> m_relatedPages;
    String8 m_connectionToProcess;
    int m_isBackToProcess = 0;
    int m_connectionActivated = 0;
    int m_setAsBackConnection = 1;
};

} // namespace QAN
