#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

class QK_GSState;

// A menu screen in its plainest form: one scenes batch holding the
// configuration's UI scene of its key, the page loaded at Init, shown at
// Enter, its widgets leading out through the node's connections, the page
// faded out on Leave. The song selection, the lobbies, the extras, the
// credits, the leaderboard and the archives screens start as this and grow
// their own states in place of the plain page loop.
class QK_GS_MenuPage : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_MenuPage, QK_GS_Page)

public:
    // `connections`: the names the screen declares beyond "previous" and
    // "next", null-terminated.
    QK_GS_MenuPage(const char* batchName, const char* sceneKey, const char* pageName,
                   const char* const* connections, int fullLoad);

    IRTTIObject* CreateNewObject() const override { return nullptr; }
    String8 getRelatedPageFriendlyName() const override { return String8(m_pageName); }
    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    // The main-loop state; the plain page loop unless the screen has its own.
    virtual QK_GSState* makePageState();
    // States run before the screen reports itself prepared, and before it
    // reports itself unprepared; none unless the screen has its own.
    virtual void addPrepareStates() {}
    // States run as the screen enters, before its page is shown.
    virtual void addEnterStates() {}
    virtual void addUnprepareStates() {}
    // States run after the page loop, before the screen deactivates; and
    // first as the screen leaves, before its page fades out.
    virtual void addActiveStates() {}
    virtual void addLeaveStates() {}

    const char* m_batchName;
    const char* m_sceneKey;
    const char* m_pageName;
    const char* const* m_extraConnections;
    int m_fullLoad;
    // The page takes input a frame after it shows.
    int m_delayActivation = 1;
    // Its scenes loaded as it is prepared and unloaded as it is unprepared,
    // rather than loaded at Init and kept.
    int m_loadWhilePrepared = 0;
};

} // namespace QAN
