/*
 * Builds a game module whose flow graph holds thirteen real screens and two plain gate nodes, so
 * that tests can walk the connections between them. setupNodesFlow creates the screens, wraps each
 * in a screen node and only then applies the table of joins, keeping each result in m_joins.
 * prepareAll has to come after it, because it uses the screens and nodes made there. The module
 * owns the screens while the nodes get raw pointers to them, so the destructor takes things down
 * in a fixed order.
 */
#pragma once

// A module of the tests only: no module of the game places the clip screens
// or the camera screens, so this one joins them by the connection names
// their screens declare and their pages ask for, for the flow tests to take
// each way between them. Each join is noted, with whether the source's node
// declared the name.

#include "QK/gameplay/GameModes/GameMode_Autodance/QK_AutodanceScreens.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_GS_Recap_Autodance.h"
#include "QK/gameplay/GameModes/GameMode_Autodance/QK_RemoteScreens.h"
#include "QK/gameplay/GameModes/GameMode_Kinect/QK_KinectScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "core/memory/Memory.h"

#include <memory>
#include <string>
#include <vector>

namespace QKFlowTest
{

// A node whose readiness the test opens.
class GateNode : public QAN::QK_GM_FlowNode
{
public:
    using QK_GM_FlowNode::QK_GM_FlowNode;
    // Answers from m_open alone, whatever the base would say. It starts open, so a test sets
    // m_open to false to hold back a screen that waits for this node.
    bool isReady() const override { return m_open; }
    // Stays true after the first switch-on, since switching off does not lower the count; only
    // zeroing m_activations, as prepareAll does, makes the node inactive again.
    bool isActive() const override { return m_activations > 0; }
    bool activate(int on, QAN::QK_GM_FlowNode* from) override
    {
        // Switching off counts nothing: on, off, on leaves 2. The base runs in both cases.
        m_activations += on ? 1 : 0;
        return QK_GM_FlowNode::activate(on, from);
    }
    bool m_open = true;
    int m_activations = 0;
};

class DormantScreensModule : public QAN::QK_GameModule
{
public:
    // Each value is at once the flow node slot and the index into m_screens, so both tables are
    // sized by NodeCount, which must stay last.
    enum Node : u32
    {
        RecapAutodance,
        AutodanceFX,
        AutodanceFXEdit,
        AutodanceSave,
        AutodanceUpsell,
        SaveNShareUpsell,
        NextSong,
        KinectControl,
        RaiseHand,
        Biometry,
        SelectProfile,
        SelectStorage,
        SignInEnd,
        KinectLobby,
        Song,
        NodeCount,
    };
    struct Join
    {
        Node from;
        const char* name;
        Node to;
        // Stays false until setupNodesFlow stores what connect returned for this join.
        bool declared = false;
    };

    ~DormantScreensModule() override
    {
        // The running chains stop while their nodes still exist.
        for (auto& screen : m_screens)
            if (screen)
                screen->destroy();
        // This runs before the members are destroyed, so the nodes are cleared while the screens
        // they point to are still held by m_screens.
        clearFlowNodes();
    }

    void setupNodesFlow() override
    {
        using namespace QAN;
        initFlowNodes(NodeCount);
        screen<QK_GS_Recap_Autodance>(RecapAutodance, "RecapAutodance");
        screen<QK_GS_AutodanceFX>(AutodanceFX, "AutodanceFX");
        screen<QK_GS_AutodanceFX_Edit>(AutodanceFXEdit, "AutodanceFX_Edit");
        screen<QK_GS_Autodance_Save>(AutodanceSave, "Autodance_Save");
        screen<QK_GS_Autodance_Upsell>(AutodanceUpsell, "Autodance_Upsell");
        screen<QK_GS_SaveNShare_Upsell>(SaveNShareUpsell, "SaveNShare_Upsell");
        screen<QK_GS_KinectControl>(KinectControl, "KinectControl");
        screen<QK_GS_KinectSignIn_RaiseHand>(RaiseHand, "RaiseHand");
        screen<QK_GS_KinectSignIn_Biometry>(Biometry, "Biometry");
        screen<QK_GS_KinectSignIn_SelectProfile>(SelectProfile, "SelectProfile");
        screen<QK_GS_KinectSignIn_SelectStorage>(SelectStorage, "SelectStorage");
        screen<QK_GS_KinectSignIn_End>(SignInEnd, "SignInEnd");
        screen<QK_GS_KinectLobby>(KinectLobby, "KinectLobby");
        m_nextSong = new (MemoryId::mId_GameplayMisc) GateNode("NextSong", this);
        m_song = new (MemoryId::mId_GameplayMisc) GateNode("Song", this);
        setFlowNode(NextSong, m_nextSong);
        setFlowNode(Song, m_song);
        m_joins = {
                // The clip's review and the screens it opens.
                {RecapAutodance, "editFX", AutodanceFX},
                {RecapAutodance, "save", AutodanceSave},
                {RecapAutodance, "onlineupsell", AutodanceUpsell},
                {RecapAutodance, "share", SaveNShareUpsell},
                {RecapAutodance, "nextSong", NextSong},
                {AutodanceFX, "fxPopUp", AutodanceFXEdit},
                {AutodanceFX, "editFXPrevious", RecapAutodance},
                // The camera: control, the sign-in's steps, the lobby.
                {KinectControl, "next", RaiseHand},
                {RaiseHand, "next", Biometry},
                {Biometry, "next", SelectProfile},
                {Biometry, "goto.storage", SelectStorage},
                {Biometry, "goto.end", SignInEnd},
                {SelectProfile, "goto.storage", SelectStorage},
                {SelectProfile, "goto.end", SignInEnd},
                {SelectStorage, "next", SignInEnd},
                {SignInEnd, "next", KinectLobby},
                {KinectLobby, "next", Song},
                {KinectLobby, "previous", SignInEnd},
        };
        // Both ends are looked up by slot and the source is used without a null check, so every
        // node must be set before this loop. Joins are taken by reference to keep the result in
        // m_joins.
        for (Join& join : m_joins)
            join.declared = getFlowNode(join.from)->connect(StringID(join.name), getFlowNode(join.to));
        for (u32 i = 0; i < NodeCount; ++i)
            getFlowNode(i)->setAutoPrepare(0);
        // The two configurations start the two halves of the table, the clip screens and the
        // camera screens; no join leads from one half to the other.
        getStartupConfig(0).addActiveNodeAtstart(RecapAutodance);
        getStartupConfig(1).addActiveNodeAtstart(KinectControl);
    }

    // Null for NextSong and Song, which are gates without a screen. The module keeps ownership of
    // what it returns.
    QAN::QK_GS_Page* pageScreen(Node node) const { return m_screens[node].get(); }
    // Every screen attached to its node and prepared, none running.
    void prepareAll()
    {
        for (u32 i = 0; i < NodeCount; ++i)
            if (QAN::QK_GS_Page* s = m_screens[i].get())
            {
                // The attachment and the status are written straight into the fields, without
                // going through changeStatus.
                s->m_currentGMAttach.m_gameModule = this;
                s->m_currentGMAttach.m_flowNode = getFlowNode(i);
                s->m_status = QAN::EGSStatus_PrepareReady;
            }
        // Counts from here on, so a test sees just the activations its own steps cause. Both
        // pointers are null until setupNodesFlow has run.
        m_nextSong->m_activations = 0;
        m_song->m_activations = 0;
    }

    std::unique_ptr<QAN::QK_GS_Page> m_screens[NodeCount];
    GateNode* m_nextSong = nullptr;
    GateNode* m_song = nullptr;
    std::vector<Join> m_joins;

private:
    template <class S>
    void screen(Node node, const char* name)
    {
        // The screen is fully set up before its node exists, and m_screens takes ownership before
        // the node receives the raw pointer. S needs a default constructor and must derive from
        // QK_GS_Page.
        auto* s = new S();
        s->m_persistent = 1;
        s->createSceneBatches();
        s->setupStateChains();
        m_screens[node].reset(s);
        setFlowNode(node, new (QAN::MemoryId::mId_GameplayMisc) QAN::QK_GM_FlowNodeScreen(name, this, s));
    }
};

} // namespace QKFlowTest
