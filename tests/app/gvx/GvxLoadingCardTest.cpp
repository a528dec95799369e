// The floor's loading screen at its dancer-card step: the first player's
// card decides between a generated card and the name check, with the
// avatar database loaded (an empty scene) and a game manager of its own.

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Loading.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/AvatarDatabase/QK_AvatarDescComponent.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "app/gvx/GvxTestSupport.h"
#include "core/Log.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/ProfanityAdapter.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"

#include <gtest/gtest.h>

#include <deque>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace QAN;
using GVX = QK_GameModule_Gameplay_GVX;

// Shared by the database's init, the registered templates and the expected ids, so avatarId(7)
// names the avatar that addAvatar(7, ...) registers; a different value in one of these places
// would break that match.
constexpr int EDITION = 13;

std::string text(const String8& s)
{
    return s.cStr();
}

u64 avatarId(u32 avatar)
{
    return QK_AvatarDatabase::makeAvatarUniqueID(avatar, EDITION);
}

// Takes every check and keeps it running, so the words asked stay visible.
class PendingProfanity : public ProfanityAdapter
{
public:
    // The previous adapter is read in the initializer list, before become_singleton() replaces it
    // in the body, so the destructor can put it back.
    PendingProfanity() : m_previous(ProfanityAdapter::getptr()) { become_singleton(); }
    ~PendingProfanity() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    // In progress is both returned and stored in m_wordsCheckResult, so no verdict arrives and the
    // loading screen stays in its waiting step. The second argument is left untouched. Words add
    // up over calls, so a second request would show in m_asked.
    e_WordsCheckResult requestWordsCheck(const std::vector<String8>& words, std::vector<int>&) override
    {
        for (const String8& word : words)
            m_asked.push_back(word.cStr());
        m_wordsCheckResult = e_WORDSCHECK_RESULT_INPROGRESS;
        return m_wordsCheckResult;
    }
    std::vector<std::string> m_asked;

private:
    // Not owned; null when no adapter was installed before this one.
    ProfanityAdapter* m_previous;
};

// The world manager with no loader thread, over an empty data root: the
// avatar database's scene is missing, which still loads as an empty world,
// so the database becomes ready with only the avatars a test registers.
class GvxLoadingCard : public testing::Test
{
protected:
    void SetUp() override
    {
        // An id server that already exists is used as it is, and m_ids then stays null, which
        // tells TearDown to leave the thread index alone. Otherwise this thread takes index 0, the
        // one slot given a non-zero table size.
        if (!IdServer::getptr())
        {
            m_previousIndex = ThreadInfo::getThreadEngineIndex();
            ThreadInfo::registerThreadEngineIndex(0);
            u32 table[IdServer::ThreadsWithTable] = {};
            table[0] = 4096;
            m_ids = std::make_unique<IdServer>(table);
        }
        // mkdtemp replaces the X characters inside m_data itself, so the data root below must be
        // built after this call.
        ASSERT_NE(::mkdtemp(m_data), nullptr);
        m_server.setDataRoot(String8((std::string(m_data) + "/").c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_worlds = std::make_unique<WorldManager>();
        QK_AvatarDatabase::create();
        {
            // Silences the log only while the missing scene loads; the scope closes before the
            // readiness assertion.
            LogSilencer quiet;
            db().init(Path("avatars/none.isc"), EDITION);
            for (int i = 0; i < 3; ++i)
                frame();
        }
        ASSERT_EQ(db().isReady(), 1);

        m_game = std::make_unique<QK_GameManager>();
        // The default card has to exist before its id can be looked up and linked to the player,
        // and the player is connected before that link is made.
        m_game->createDefaultDancercard();
        m_game->connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
        m_game->getDancercard(m_game->getDefaultDancercardId(PLAYER_0))->linkWithPlayer(PLAYER_0);
    }
    void TearDown() override
    {
        // The game manager goes first, then the avatar database, then the world manager they were
        // built on, which is told to prepare before it is destroyed. The factory and the id server
        // follow, the reverse of their creation.
        m_game.reset();
        QK_AvatarDatabase::destroy();
        m_worlds->prepareShutDown();
        m_worlds.reset();
        destroyBaseObjectFactory(m_factory);
        if (m_ids)
        {
            m_ids.reset();
            // An index of -1 means the thread had none before SetUp, so it is unregistered instead
            // of being given an invalid index.
            if (m_previousIndex >= 0)
                ThreadInfo::registerThreadEngineIndex(m_previousIndex);
            else
                ThreadInfo::unregisterThreadEngineIndex();
        }
        ::rmdir(m_data);
    }
    void frame()
    {
        m_worlds->update(0.1f);
        m_worlds->endFrame();
    }
    static QK_AvatarDatabase& db() { return *QK_AvatarDatabase::s_instance; }
    // The component keeps the template's address and the database is handed the component's
    // address, so both must stay where they are while registered.
    void addAvatar(int avatar, AvatarStatus status)
    {
        QK_AvatarDescTemplate& t = m_avatarTemplates.emplace_back();
        t.m_QKVersion = EDITION;
        t.m_avatarID = avatar;
        t.m_status = status;
        m_avatars.emplace_back().setTemplate(&t);
        ASSERT_EQ(db().registerAvatarDesc(&m_avatars.back()), 1);
    }
    // Looked up through the player's current card id on each call, so it follows the player when
    // the loading step or a link moves him to another card.
    const QK_Dancercard& playerCard() const
    {
        return *m_game->getDancercard(m_game->getPlayerById(PLAYER_0)->m_dancercardID);
    }

    std::unique_ptr<QK_GameManager> m_game;
    // Deques, because emplace_back on them leaves references to earlier elements valid; a growing
    // vector would move templates and components already in use.
    std::deque<QK_AvatarDescTemplate> m_avatarTemplates;
    std::deque<QK_AvatarDescComponent> m_avatars;

private:
    // A writable array, as mkdtemp edits it in place and needs the six X at the end. The path
    // takes 26 characters plus the terminator, within the 32.
    char m_data[32] = "/tmp/qk_gvx_loading_XXXXXX";
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    s32 m_previousIndex = -1;
};

} // namespace

// On the slot card the player gets a new generated card (9627, "WOX",
// 40+, girl) with a random unlocked avatar, or the edition's avatar 0 when
// none is unlocked, and the message about it waits for an answer; on a
// card of his own he goes to the name check with that card's name.
TEST_F(GvxLoadingCard, SlotCardMakesAGeneratedCardAndAUserCardGoesToTheCheck)
{
    // The avatar field is the expected result in each row; with ownCard set it is also the avatar
    // the player's card is made with.
    struct Case
    {
        const char* name;
        bool ownCard;
        std::vector<std::pair<int, AvatarStatus>> avatars;
        u64 avatar;
    };
    // The slot card rows hold at most one unlocked avatar, which makes the random choice
    // predictable: with 5 locked and 7 unlocked only 7 can be drawn, while 5 alone leaves no
    // candidate and gives avatar 0.
    const Case cases[] = {
        {"no avatar", false, {}, avatarId(0)},
        {"one locked", false, {{5, StatusLocked}}, avatarId(0)},
        {"one unlocked", false, {{5, StatusLocked}, {7, StatusUnlocked}}, avatarId(7)},
        {"own card", true, {{7, StatusUnlocked}}, avatarId(7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& [avatar, status] : c.avatars)
            addAvatar(avatar, status);
        int own = -1;
        if (c.ownCard)
        {
            QK_Dancercard* made = m_game->addNewUserDancerCard(String8("Ann"), 33, String8("FR"),
                                                               QK_Dancercard::AGE_BRACKET_20_29,
                                                               QK_Dancercard::GENDER_GIRL, c.avatar, false);
            ASSERT_NE(made, nullptr);
            // Linking takes the player off the slot card, which is what sends the loading step
            // down the name check branch.
            made->linkWithPlayer(PLAYER_0);
            own = made->m_uniqueID;
        }
        // Counted after the own card is added, so that row expects no change and the others
        // exactly one more card.
        const u32 cards = m_game->getDancercardCount();
        // The message recorder and the adapter are in place before the screen runs and are new for
        // each case, so nothing raised or asked in an earlier row is counted.
        QKGvxTest::RaisedMessages messages;
        PendingProfanity profanity;
        QK_GS_GVX_Loading loading;
        // The step is set after entering, so whatever entering does to it cannot replace the
        // dancer-card step chosen here.
        loading.gss_beforeEnter(0.0f);
        loading.m_LoadingStep = GVX::CheckLocalDancerCard;
        // A single call has to make the whole decision; the screen keeps running since both
        // branches end in a waiting step.
        EXPECT_EQ(loading.gss_process(0.05f), EGSState_ReturnRunning);

        // Fetched only after the step has run, because on the slot card the player is moved to the
        // newly generated card.
        const QK_Dancercard& card = playerCard();
        EXPECT_EQ(card.getAvatarUniqueID(), c.avatar);
        if (c.ownCard)
        {
            EXPECT_EQ(card.m_uniqueID, own);
            EXPECT_EQ(m_game->getDancercardCount(), cards);
            EXPECT_EQ(loading.m_LoadingStep, GVX::WaitProfanityCheck);
            EXPECT_EQ(profanity.m_asked, std::vector<std::string>{"Ann"});
            EXPECT_TRUE(messages.m_raised.empty());
        }
        else
        {
            EXPECT_EQ(m_game->getDancercardCount(), cards + 1);
            EXPECT_FALSE(m_game->isDancercardDefault(card.m_uniqueID));
            EXPECT_EQ(text(card.m_name), text(QK_Dancercard::DEFAULT_DANCERCARD_NAME));
            EXPECT_EQ(card.m_countryId, QK_GS_GVX_Loading::DEFAULT_COUNTRY_ID);
            EXPECT_EQ(text(card.m_countryCode), "WOX");
            EXPECT_EQ(text(card.m_ageBracket), text(QK_Dancercard::AGE_BRACKET_40_PLUS));
            EXPECT_EQ(text(card.m_gender), text(QK_Dancercard::GENDER_GIRL));
            EXPECT_EQ(card.m_isAutoGenerated, 1);
            EXPECT_EQ(loading.m_LoadingStep, GVX::WaitNoDancerCardTrc);
            EXPECT_EQ(messages.m_raised, std::vector<s32>{s32(Gam_GVX_NoDancerCard)});
            EXPECT_TRUE(profanity.m_asked.empty()) << "the check waits for the message";
        }
        loading.gss_afterLeave(0.0f);
        // Back on the slot card, with no avatars, for the next case.
        m_game->deleteDancercard(card.m_uniqueID);
        // Without this the unlocked avatar 7 of one row would still be registered when the next
        // row adds its own 7.
        for (QK_AvatarDescComponent& avatar : m_avatars)
            db().unregisterAvatarDesc(&avatar);
    }
}
