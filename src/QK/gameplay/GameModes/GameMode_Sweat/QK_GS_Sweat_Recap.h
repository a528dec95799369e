#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/container/vector.h"

namespace QAN
{

// The recap after each song of a workout: books the song's results, moves
// the playlist on and prepares the next song's gameplay; "next" may be
// used after six seconds once that is ready, and leads to the next song,
// or back to the programme at the workout's end or in the free mode.
class QK_GSS_Sweat_Recap : public QK_GSS_UpdatePage
{
public:
    static constexpr f32 NEXT_DELAY = 6.0f;

    String8 getName() const override { return String8("QK_GSS_Sweat_Recap"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;

    // The dancers' tracking records: alone, as a duo or as four, then the
    // workout's own for the first player while the workout module runs.
    static void sendTrackingEvents(u32 playerCount, const vector<QK_Player>& players);
    // The recap's connection to a song of that mode.
    static const char* nextSongConnection(SongGameMode mode);

    s32 m_NextButtonEnable = 1;
    f32 m_timerSkip = 0.0f;

private:
    // Another song of a programme follows.
    static bool programGoesOn();
    bool isNextStepReady();
};

class QK_GS_Sweat_Recap : public QK_GS_Page
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Sweat_Recap, QK_GS_Page)
    QAN_DECLARE_CREATION()

public:
    // The players' final horoscopes are known before the recap books them.
    void activate(int on) override;
    void createSceneBatches() override;
    void setupStateChains() override;
    void createFlowConnections(QK_GM_FlowNode* node) override;
    String8 getRelatedPageFriendlyName() const override { return String8("UI_Sweat_Recap"); }
    // The recap's own state, once the chains are set up.
    const QK_GSS_Sweat_Recap* getRecapState() const { return m_recapState; }

private:
    QK_GSS_Sweat_Recap* m_recapState = nullptr;
};

} // namespace QAN
