#pragma once

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_SongDatabaseEntry;
class QK_SongDatabaseEntryRefPtrList;

// Chooses what the song selection pushes to the players: up to three
// suggestions, each a song in a given mode or a menu button to highlight.
// Each suggestion comes from a chain of action choices, picked by the player
// segment: the welcome song first, then first-time chains by player count,
// then the chain of the player's offline cluster. Songs are favoured by how
// often they were played, from the statistics. The suggestions live in memory
// only; the first-time progress is the advisor's record in the save.
// Main thread only.
class QK_ContentAdvisor : public ISavable
{
public:
    static constexpr u32 RECORD_VERSION = 2;
    static constexpr u32 RECORD_BYTES = 20;
    static constexpr u32 MAX_CONTENT = 3;

    enum EActionType : int
    {
        ACTIONTYPE_NOACTION = 0,
        ACTIONTYPE_RANDOMSONG = 1,
        ACTIONTYPE_RANDOMBUTTON = 2,
        ACTIONTYPE_FREEUNLOCK = 3,
    };
    enum ERandomSongType : int
    {
        RANDOMSONG_TYPE_NOTYPE = 0,
        RANDOMSONG_TYPE_MOSTPLAYED = 1,
        RANDOMSONG_TYPE_LESSPLAYED = 2,
    };
    enum EButtonChoice : int
    {
        BUTTONCHOICE_NOCHOICE = 0,
        BUTTONCHOICE_GVX_QKTV = 1,
    };
    enum EFreeUnlockType : int
    {
        FREEUNLOCK_NOTYPE = 0,
        FREEUNLOCK_SWEAT = 1,
        FREEUNLOCK_EXTREME = 2,
        FREEUNLOCK_NOTSWEAT = 3,
    };
    enum EButtonID : int
    {
        BUTTONID_INVALID = 0,
        // The online dance-floor button.
        BUTTONID_GVX = 1,
        // The video-channel button.
        BUTTONID_QKTV = 2,
    };

    class QK_ActionChoice;

    // One suggestion: a song in a mode, or a button (no song, any mode).
    struct QK_ContentPushed
    {
        QK_ContentPushed() = default;
        QK_ContentPushed(QK_SongDatabaseEntry* entry, SongGameMode mode, int isFreeUnlock, EButtonID button,
                         QK_ActionChoice* action)
            : m_actionRelated(action), m_songEntry(entry), m_songGameMode(mode), m_isFreeUnlock(isFreeUnlock),
              m_buttonID(button)
        {
        }
        bool operator==(const QK_ContentPushed& other) const
        {
            return m_actionRelated == other.m_actionRelated && m_songEntry == other.m_songEntry &&
                   m_songGameMode == other.m_songGameMode && m_isFreeUnlock == other.m_isFreeUnlock &&
                   m_buttonID == other.m_buttonID;
        }

        QK_ActionChoice* m_actionRelated = nullptr;
        QK_SongDatabaseEntry* m_songEntry = nullptr;
        SongGameMode m_songGameMode = SongGameMode_Max;
        int m_isFreeUnlock = 0;
        EButtonID m_buttonID = BUTTONID_INVALID;
    };

    // One way of finding a suggestion. A choice locks itself once it has
    // produced one or given up; a locked choice does nothing until the
    // advisor unlocks its chain.
    class QK_ActionChoice
    {
    public:
        QK_ActionChoice(EActionType type, int needsRebuild) : m_actionType(type), m_needsRebuild(needsRebuild) {}
        virtual ~QK_ActionChoice() = default;
        // Non-zero when a suggestion was added.
        virtual int processAction() { return 0; }

        EActionType m_actionType;
        QK_ContentPushed* m_returnContent = nullptr;
        int m_isLocked = 0;
        // Its suggestion goes when the number of connected players changes.
        int m_needsRebuild;

    protected:
        // Adds (entry, mode) made by this choice and locks it; 1.
        int suggest(QK_SongDatabaseEntry* entry, SongGameMode mode);
        // A usable entry of the list at a random index, or null.
        static QK_SongDatabaseEntry* pickFrom(const QK_SongDatabaseEntryRefPtrList& list);
    };

    class QK_RandomSongChoice : public QK_ActionChoice
    {
    public:
        QK_RandomSongChoice(EActionType type, int needsRebuild, ERandomSongType randomType, SongGameMode mode,
                            int coachNum, int difficulty)
            : QK_ActionChoice(type, needsRebuild), m_randomType(randomType), m_songGameMode(mode),
              m_songCoachNum(coachNum), m_songDifficulty(difficulty)
        {
        }
        int processAction() override;

        ERandomSongType m_randomType;
        SongGameMode m_songGameMode;
        int m_songCoachNum;
        int m_songDifficulty;
    };

    class QK_ForcedSongChoice : public QK_ActionChoice
    {
    public:
        QK_ForcedSongChoice(EActionType type, int needsRebuild, const char* mapName)
            : QK_ActionChoice(type, needsRebuild), m_mapName(mapName)
        {
        }
        int processAction() override;

        String8 m_mapName;
    };

    class QK_FreeUnlockChoice : public QK_ActionChoice
    {
    public:
        QK_FreeUnlockChoice(EActionType type, int needsRebuild, ERandomSongType randomType, EFreeUnlockType unlockType)
            : QK_ActionChoice(type, needsRebuild), m_randomType(randomType), m_unlockType(unlockType)
        {
        }
        int processAction() override;

        ERandomSongType m_randomType;
        EFreeUnlockType m_unlockType;
    };

    class QK_ButtonChoice : public QK_ActionChoice
    {
    public:
        QK_ButtonChoice(EActionType type, int needsRebuild, EButtonChoice choice)
            : QK_ActionChoice(type, needsRebuild), m_buttonChoice(choice)
        {
        }
        int processAction() override;

        EButtonChoice m_buttonChoice;
    };

    class QK_RandomTwoGameModesChoice : public QK_ActionChoice
    {
    public:
        QK_RandomTwoGameModesChoice(EActionType type, int needsRebuild, SongGameMode mode1, SongGameMode mode2)
            : QK_ActionChoice(type, needsRebuild), m_songGameMode1(mode1), m_songGameMode2(mode2)
        {
        }
        int processAction() override;

        SongGameMode m_songGameMode1;
        SongGameMode m_songGameMode2;
    };

    class QK_NbPlayersConditionnedChoice : public QK_ActionChoice
    {
    public:
        QK_NbPlayersConditionnedChoice(EActionType type, int needsRebuild, int onGameMode)
            : QK_ActionChoice(type, needsRebuild), m_onGameMode(onGameMode)
        {
        }
        int processAction() override;

        // Non-zero suggests a game mode, 0 a song by coach count.
        int m_onGameMode;
    };

    using ActionChain = vector<QK_ActionChoice*>;

    static QK_ContentAdvisor* s_instance;
    static void create();
    static void destroy();
    static QK_ContentAdvisor* get() { return s_instance; }

    // Flags zeroed, no player count yet, registered in the save when the
    // save manager exists.
    QK_ContentAdvisor();
    // Frees the containers; the choices go with clear().
    ~QK_ContentAdvisor() override;
    QK_ContentAdvisor(const QK_ContentAdvisor&) = delete;
    QK_ContentAdvisor& operator=(const QK_ContentAdvisor&) = delete;

    // Builds the eleven chains (anew when built before).
    void init();
    // Deletes every choice; the suggestions they made go too.
    void clear();
    // Rebuilds the suggestions, keeping those still valid.
    void buildContent();

    // ---- queries
    int isSongEntryPushed(QK_SongDatabaseEntry* entry, int checkChilds, SongGameMode mode);
    SongGameMode getGameModePushed(QK_SongDatabaseEntry* entry);
    QK_SongDatabaseEntry* getFirstSongEntryPushed();
    void getSongEntriesPushed(vector<QK_ContentPushed>& out);
    // Appends, without emptying out.
    void getButtonsPushed(vector<EButtonID>& out);
    void removeContent(QK_SongDatabaseEntry* entry, SongGameMode mode, EButtonID button);
    // Unless an equal suggestion is already there.
    void addContent(QK_ContentPushed& content);
    const vector<QK_ContentPushed>& getContentPushed() const { return m_contentPushed; }

    // ---- picking
    void processRandomQuery(QK_SongDatabaseEntryRefPtrList& list, SongGameMode mode, int coachCount, int difficulty);
    // Removes the songs already pushed and the songs of pushed albums.
    void filterSongList(QK_SongDatabaseEntryRefPtrList& list);
    void buildPlayedMapCount();
    // From the most-played half, or the least-played one; null when every
    // counted song is already pushed.
    QK_SongDatabaseEntry* getRandomPlayedMap(int mostPlayed);
    // One of the song's described, available modes; SongGameMode_Max when
    // it has none.
    SongGameMode pickRandomGameMode(QK_SongDatabaseEntry* entry);

    // ---- chains
    int runChain(ActionChain& chain);
    void clearChain(ActionChain& chain);
    // Once every choice is locked: unlocks those no suggestion stands on.
    void clearLockedChain(ActionChain& chain);
    int isChainLocked(const ActionChain& chain) const;
    int isActionChoicedUsed(const QK_ActionChoice* choice) const;

    // ---- save record
    int onSaving(ArchiveMemory* archive) override;
    // A version above 2, or a record shorter than its version needs, is
    // refused and changes nothing.
    int onLoading(ArchiveMemory* archive) override;
    u32 getRequiredSpace() const override { return 16; }

    static const char* gameModeName(SongGameMode mode);

    vector<QK_ContentPushed> m_contentPushed;
    ActionChain m_actionChainFTUEKorvel;
    ActionChain m_actionChainFTUESingle;
    ActionChain m_actionChainFTUEDuo;
    ActionChain m_actionChainFTUEMulti;
    ActionChain m_actionChainClusterInactive;
    ActionChain m_actionChainDropper;
    ActionChain m_actionChainControlGroup;
    ActionChain m_actionChainSweater;
    ActionChain m_actionChainComplete;
    ActionChain m_actionChainPerformer;
    ActionChain m_actionChainCasual;
    int m_ftueSingleAlreadyPassed = 0;
    int m_ftueDuoAlreadyPassed = 0;
    int m_ftueMultiAlreadyPassed = 0;
    int m_korvelPushed = 0;
    int m_nbPlayers = -1;
    map<u64, u32> m_playedMapCount;

private:
    // The chain run for the player's cluster, or null; its name in `name`.
    ActionChain* clusterChain(const char*& name);
    void logPushed(const char* chain, const QK_ContentPushed& content) const;
};

} // namespace QAN
