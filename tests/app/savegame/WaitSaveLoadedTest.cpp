// The boot's first save read, as the screen state runs it over the real save
// adapter and internal memory.

#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitSaveLoaded.h"
#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"

#include "SavegameTestSupport.h"

#include <algorithm>

namespace QAN
{
namespace
{

// The game's message adapter, recording what it is asked to show.
using RecordingGameTRC = RecordingTRCOf<QK_TRCManagerAdapter>;

class WaitSaveLoadedTest : public SavegameTest
{
};

TEST_F(WaitSaveLoadedTest, ADamagedSaveIsReportedAsCorruptAndAGoodOneEndsQuietly)
{
    struct Row
    {
        const char* name;
        bool damaged;
    };
    for (const Row& row : {Row{"good", false}, Row{"short reads", true}})
    {
        SCOPED_TRACE(row.name);
        Adapter_Savegame_WII& adapter = boot();
        runUntilIdle(adapter);
        save(adapter, savegameTestPayload(300, 3));
        // Every read of the file and of its previous copy comes back empty.
        if (row.damaged)
            nand::injectFault(nand::Fault_Read, 2, nand::Result_Ok);
        RecordingGameTRC messages;
        Singletons& singletons = *Singletons::get();
        Adapter_Savegame* previousAdapter = singletons.m_Adapter_Savegame;
        TRCManagerAdapter* previousTrc = singletons.m_TRCManagerAdapter;
        singletons.m_Adapter_Savegame = &adapter;
        singletons.m_TRCManagerAdapter = &messages;

        QK_GSS_WaitSaveLoaded state;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        EGSState_ReturnValue result = EGSState_ReturnRunning;
        // Each frame the state looks, then the adapter works until idle.
        for (int frame = 0; frame < 10 && result == EGSState_ReturnRunning; ++frame)
        {
            result = state.process(0.016f);
            runUntilIdle(adapter);
        }
        EXPECT_EQ(result, EGSState_ReturnSuccess);
        EXPECT_EQ(state.m_firstLoadCalled, 1);
        EXPECT_EQ(state.m_loadSucceed, 1) << "the read was started";
        EXPECT_EQ(adapter.m_lastLoadSaveError,
                  row.damaged ? Adapter_Savegame::Error_IncorrectSavegameFormat : Adapter_Savegame::Error_Ok);
        const bool corrupt = std::find(messages.raised.begin(), messages.raised.end(), Sav_CorruptedFile) !=
                             messages.raised.end();
        EXPECT_EQ(corrupt, row.damaged);
        singletons.m_Adapter_Savegame = previousAdapter;
        singletons.m_TRCManagerAdapter = previousTrc;
        nand::clearFaults();
        if (trc)
            trc->become_singleton();
    }
}

} // namespace
} // namespace QAN
