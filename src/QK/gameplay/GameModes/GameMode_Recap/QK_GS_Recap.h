#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"

namespace QAN
{

class QK_GSState;

// The score recap after a dance: books the song, shows the page until the
// first player goes on through "next".
class QK_GS_Recap : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Recap, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    void createSceneBatches() override;
    void setupStateChains() override;
    String8 getRelatedPageFriendlyName() const override { return String8("UI_PageRecap"); }

    // The chains of a score recap page: its UI scene loaded into `batch` at
    // init, the page entered with the recap avatars, the recap run until
    // the player goes on, the page left. `recap` runs in place of the score
    // recap's own state, `enterFirst` before the avatars; the screen owns both.
    static void addRecapPageChains(QK_GS_Page& screen, QK_ScenesBatch* batch, const char* uiScene,
                                   QK_GSState* recap = nullptr, QK_GSState* enterFirst = nullptr);
};

} // namespace QAN
