#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_WaitPressStart.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Misc/QK_PlayerJourney.h"
#include "core/memory/Memory.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCMessage_Base.h"
#include "app/savegame/SavegameTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Keeps the boxes the title asks for, with a text that names the editions.
class EditionsTRC : public RecordingTRC
{
public:
    TRCMessage_Base* buildGameplayMessage(ErrorContext context) override
    {
        raised.push_back(context);
        auto* box = new (MemoryId::mId_TRC) TRCMessage_Base(StringID("editions"), context, 0);
        box->setMessage("Saves of QK [var:KORVELSAVEFOUND] found");
        built.push_back(box);
        return box;
    }
    std::vector<TRCMessage_Base*> built;
};

class TitleEarlierEditions : public SavegameTest
{
protected:
    TitleEarlierEditions()
    {
        delete trc;
        trc = editions = new EditionsTRC();
        savedSaves = Singletons::get()->m_Adapter_Savegame;
        Singletons::get()->m_Adapter_Savegame = &boot();
    }
    ~TitleEarlierEditions() override { Singletons::get()->m_Adapter_Savegame = savedSaves; }

    // The console holds a save of that game code.
    static void saveOf(const char* code)
    {
        const std::string path = Adapter_Savegame_WII::getOtherTitleSaveGamePath(
                Adapter_Savegame_WII::nintendoHumanReadableGamecodeToHexaGameCode(code));
        ASSERT_EQ(nand::createDir(path.c_str(), 0x3C, 0), nand::Result_Ok) << path;
    }

    EditionsTRC* editions = nullptr;
    Adapter_Savegame* savedSaves = nullptr;
    QK_GameManager game;
    QK_PlayerJourney journey;
};

TEST_F(TitleEarlierEditions, TheFirstAndThirdEditionsGiveTwoDashFourOnceAndTheJourneyRemembers)
{
    saveOf("QK1P");  // one code of the first list is enough
    saveOf("QK3Y");  // the last code of the third list
    QK_GSS_WaitPressStart::runStartupPopups(true, &journey);
    ASSERT_EQ(editions->built.size(), 1u);
    EXPECT_EQ(editions->raised, std::vector<ErrorContext>{ErrorContext(Gam_FTUE_FoundKorvelOldVersionSavegame)});
    EXPECT_STREQ(editions->built[0]->getMessage().cStr(), "Saves of QK 2 - 4 found");
    EXPECT_EQ(journey.m_popupEnabled_FoundKorvelSavegame, 0);

    // Another title pass, or another power-on with the journey saved.
    QK_GSS_WaitPressStart::runStartupPopups(false, &journey);
    EXPECT_EQ(editions->built.size(), 1u);
}

TEST_F(TitleEarlierEditions, NoEarlierSaveShowsNothingAndKeepsThePopupForLater)
{
    // Hexadecimal-only codes are never looked up, and other games do not
    // count.
    saveOf("QK4E");
    QK_GSS_WaitPressStart::runStartupPopups(true, &journey);
    EXPECT_TRUE(editions->built.empty());
    EXPECT_EQ(journey.m_popupEnabled_FoundKorvelSavegame, 1);
    // The next power-on finds a save of the second edition.
    saveOf("QK2D");
    Singletons::get()->m_Adapter_Savegame = &boot();
    QK_GSS_WaitPressStart::runStartupPopups(true, &journey);
    ASSERT_EQ(editions->built.size(), 1u);
    EXPECT_STREQ(editions->built[0]->getMessage().cStr(), "Saves of QK 3 found");
}

} // namespace
