#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "QK/gameplay/GameModes/GameScreens/EGSStatus.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/display/View.h"
#include "engine/musicband/MusicScoreTime.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameScreens/GameScreen.h"

namespace QAN
{

class Actor;
class Event;
class QK_GameModule;
class QK_GM_FlowNode;
class QK_GSState;
class StringID;

// The module and flow node a screen is prepared for; cleared means both null.
struct GameModuleAttach
{
    void clear()
    {
        m_gameModule = nullptr;
        m_flowNode = nullptr;
    }
    bool isCleared() const { return !m_gameModule && !m_flowNode; }

    QK_GameModule* m_gameModule = nullptr;
    QK_GM_FlowNode* m_flowNode = nullptr;
};

// One step of the game's flow. Its status runs from None through Init,
// Prepare, Enter, Active, Leave and Unprepare; each status starts the chains
// bound to it, and only the states closing those chains move the status on.
// It owns its chains and its scenes batches, and knows the module and flow
// node it is prepared for. Requests that reach it while busy (a prepare) are
// kept and replayed once it is idle.
class QK_GameScreen : public GameScreen
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GameScreen, GameScreen)
    QAN_DECLARE_CREATION()

public:
    QK_GameScreen() = default;
    ~QK_GameScreen() override;

    // ---- engine side
    void update(f32 dt) override;
    World* getWorld() override;
    int isActive() override { return m_status >= EGSStatus_Active && m_status <= EGSStatus_CustomActive_End; }
    int canDisplayTRCMessages() override { return 1; }

    // ---- life cycle
    // Batches, then chains, then the Init status.
    virtual void init();
    // Chains and attachments cleared, the conductor let go of the scenes,
    // then the batches deleted.
    virtual void destroy();
    virtual int isReadyForPrepare() const { return m_status == EGSStatus_InitReady; }
    virtual int isReady() const { return m_status >= EGSStatus_PrepareReady && m_status <= EGSStatus_CustomActive_End; }
    virtual int isTransiting() const
    {
        return (m_status >= EGSStatus_Enter && m_status <= EGSStatus_CustomEnter_End) ||
               (m_status >= EGSStatus_Leave && m_status <= EGSStatus_CustomLeave_End);
    }
    bool needUpdate() const
    {
        return (m_status != EGSStatus_None && m_status != EGSStatus_InitReady && m_status != EGSStatus_PrepareReady) ||
               !m_pendingGMAttach.isCleared();
    }
    // Stored (false) unless the screen is InitReady.
    virtual bool prepare(QK_GameModule* module, QK_GM_FlowNode* node);
    virtual void activate(int on);
    virtual bool unprepare(QK_GameModule* module, QK_GM_FlowNode* node);
    virtual void terminate();
    virtual void activateScenesBatches(int activate, int all);
    virtual void createFlowConnections(QK_GM_FlowNode* node);
    virtual bool checkFlowConnections(QK_GM_FlowNode* node);
    virtual void changeStatus(EGSStatus status);
    virtual void processEvent(Event* event);
    virtual void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action);
    virtual void createSceneBatches() {}
    // Six chains, one per status that has work; derived screens call it and
    // then fill the chains.
    virtual void setupStateChains();

    EGSStatus getStatus() const { return m_status; }
    const GameModuleAttach& getCurrentGMAttach() const { return m_currentGMAttach; }

    // ---- chains
    QK_GSStateChain* addStateChain(const char* name);
    QK_GSStateChain* getStatesChain(const String8& name) const;
    // False when the chain does not exist or refuses the state (the caller
    // keeps it then).
    bool addStateToChain(const char* name, QK_GSState* state);
    void setChainStartingStatus(const char* name, EGSStatus status, int exclusive);
    void setChainPriority(const char* name, EGSStateChain_Priority priority, int reorder);
    void clearStateChains();
    // Stable: equal priorities keep their order.
    void reorderStateChains();
    u32 getStatesChainCount() const { return m_statesChains.size(); }
    QK_GSStateChain* getStatesChainAt(u32 index) const { return m_statesChains[index]; }

    // ---- scenes batches
    template <typename T>
    T* createSceneBatch(const char* name, View::MaskIds mask, int fullLoad)
    {
        T* batch = new (MemoryId::mId_GameplayMisc) T(mask, fullLoad);
        if (!batch)
            return nullptr;
        batch->m_name = name;
        m_sceneBatches.push_back(batch);
        return batch;
    }
    template <typename T>
    T* getSceneBatch(const String8& name) const
    {
        for (QK_ScenesBatch* batch : m_sceneBatches)
            if (batch->m_name == name)
                return static_cast<T*>(batch);
        return nullptr;
    }
    QK_ScenesBatch* getSceneBatchAt(u32 index) const
    {
        return index < m_sceneBatches.size() ? m_sceneBatches[index] : nullptr;
    }
    u32 getSceneBatchCount() const { return m_sceneBatches.size(); }
    bool isHostingActor(const Actor* actor) const;
    // Every batch is polled, so each one keeps requesting what it misses.
    bool areResourcesReady() const;
    bool isUsedByConductor() const;
    // Pumps the video, the music tracks and the conductor with no elapsed
    // time until they let go of the scenes, a bounded number of rounds.
    // False when they still hold some: the caller must not unload them yet.
    bool waitUnusedbyConductor();
    bool resumeConductor(MusicScoreType type);

    // Batches whose deletion a destroyed screen had to put off because the
    // conductor still read their scenes: each call deletes those it has let
    // go of (all of them with `force`, at shut-down). Answers how many are
    // still waiting.
    static u32 releaseDeferredBatches(bool force);

    // ---- connections of the attached flow node (false or 0 when unattached)
    bool connectionExists(const char* name) const;
    bool prepareConnection(const char* name);
    bool unprepareConnection(const char* name);
    EFlowNodeStatus getConnectionStatus(const char* name) const;
    bool activateConnection(const char* name, int activate, QK_GM_FlowNode* from);
    bool isConnectionReadyForPrepare(const char* name) const;
    // When not ready and `prepare` is set, prepares the connection if it may
    // be; still false then.
    bool isConnectionReady(const char* name, int prepare);
    bool isConnectionActive(const char* name) const;

    // ---- pause
    void updatePauseStatus();
    void forcePause(int paused);
    bool isPaused() const { return m_paused != 0; }

    // Rounds waitUnusedbyConductor pumps before giving up for this frame.
    static constexpr u32 CONDUCTOR_WAIT_ROUNDS = 32;

    vector<QK_ScenesBatch*> m_sceneBatches;
    int m_activateScenesWithScreen = 1;
    EGSStatus m_status = EGSStatus_None;
    GamePauseLevel m_updateGamePauseLevel = GamePauseLevel_NONE;
    int m_paused = 0;
    int m_persistent = 0;
    int m_reorderChains = 0;
    vector<QK_GSStateChain*> m_statesChains;
    GameModuleAttach m_currentGMAttach;
    GameModuleAttach m_pendingGMAttach;

protected:
    void updateLoadingStatus();
    // Deletes the batches, or hands those the conductor still reads over to
    // the deferred list.
    void deleteSceneBatches();
};

} // namespace QAN
