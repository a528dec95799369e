/*
 * Wires the mash-up into the game: it builds the node flow with the classic module's builder and
 * listens to events in two groups. UI events are held from init to terminate, the gameplay events
 * from prepare to unprepare. Each group has a flag that makes a repeated register or unregister do
 * nothing, and the destructor relies on those flags to drop whatever is still held.
 */
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GameModule_Gameplay_Mashup.h"

#include "QK/gameplay/Events/QK_EventRegistrationReply.h"
#include "QK/gameplay/Events/QK_EventUnregistration.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Classic/QK_GameModule_Gameplay_Classic.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/GameModes/GameMode_Mashup/QK_GS_Gameplay_Mashup.h"
#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameScreenMaker.h"
#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GameModule_Gameplay_Mashup, mId_Serialization)

namespace QK_GameModule_Gameplay_MashupImpl
{

// Taking the broadcaster as a parameter lets one helper serve both the modules manager and the
// move interface; a null one is skipped.
void registerOn(EventBroadcaster* broadcaster, u32 crc, IEventListener* listener, bool on)
{
    if (!broadcaster)
        return;
    if (on)
        broadcaster->registerEvent(crc, listener);
    else
        broadcaster->unregisterEvent(crc, listener);
}

} // namespace QK_GameModule_Gameplay_MashupImpl

QK_GameModule_Gameplay_Mashup::~QK_GameModule_Gameplay_Mashup()
{
    registerPreparedEvents(false);
    registerUIEvents(false);
}

void QK_GameModule_Gameplay_Mashup::registerUIEvents(bool on)
{
    if (on == m_uiEventsRegistered)
        return;
    m_uiEventsRegistered = on;
    QK_GameModule_Gameplay_MashupImpl::registerOn(QK_GameModulesManager::getptr(), QK_UIEventBase::GetClassCRCStatic(),
                                                  this, on);
}

// The same lists serve both directions, so an event added here is also unregistered. Move ratings
// come from QK_MoveInterface, the others from the modules manager.
void QK_GameModule_Gameplay_Mashup::registerPreparedEvents(bool on)
{
    using QK_GameModule_Gameplay_MashupImpl::registerOn;
    if (on == m_preparedEventsRegistered)
        return;
    m_preparedEventsRegistered = on;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    const u32 marks[] = {
            QK_GameModuleEvent_Harlequin_BrickEnd::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_BrickReady::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_SceneBatchRequest::GetClassCRCStatic(),
            QK_GameModuleEvent_Harlequin_AddVideoBrick::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndBlock::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_BeginSequence::GetClassCRCStatic(),
            QK_GameModuleEvent_PartyMaster_EndSequence::GetClassCRCStatic(),
    };
    for (u32 crc : marks)
        registerOn(modules, crc, this, on);
    registerOn(QK_MoveInterface::get(), QK_EventMoveFeedback::GetClassCRCStatic(), this, on);
    const u32 stage[] = {QK_EventRegistrationReply::GetClassCRCStatic(), QK_EventUnregistration::GetClassCRCStatic(),
                         QK_UIEventWidgetValidated::GetClassCRCStatic(), classCRC("QK_UIEventThumbnailSelected")};
    for (u32 crc : stage)
        registerOn(modules, crc, this, on);
    // Adding or removing an event means changing PREPARED_EVENT_COUNT too: 8 marks + 1 move
    // feedback + 4 stage events = 13.
    static_assert(std::size(marks) + 1 + std::size(stage) == PREPARED_EVENT_COUNT);
}

void QK_GameModule_Gameplay_Mashup::init()
{
    QK_GameModule::init();
    registerUIEvents(true);
}

void QK_GameModule_Gameplay_Mashup::terminate()
{
    registerUIEvents(false);
    QK_GameModule::terminate();
}

void QK_GameModule_Gameplay_Mashup::prepare(int config)
{
    QK_GameModule::prepare(config);
    registerPreparedEvents(true);
}

void QK_GameModule_Gameplay_Mashup::unprepare()
{
    // The base unprepares first, so events can still reach this module while it does.
    QK_GameModule::unprepare();
    registerPreparedEvents(false);
}

void QK_GameModule_Gameplay_Mashup::activate(int on)
{
    // Counted on activation only; the base call below runs for both values of `on`.
    if (on)
        if (QK_TrackingTagsCollection* tags = QK_TrackingTagsCollection::getptr())
            *tags->tagPlayerRecap.m_NUMAS += 1;
    QK_GameModule::activate(on);
}

void QK_GameModule_Gameplay_Mashup::setupNodesFlow()
{
    // Indexed by ENode, so the order must follow the enum: HUD is 1 and pause is 2 here.
    static const char* const names[ENode_Count] = {"Mashup_Gameplay", "Mashup_HUD", "Mashup_Pause", "Mashup_Quit",
                                                   "Mashup_PauseQuit"};
    // The builder wants pause before HUD, the reverse of this module's enum, so the slots are
    // passed explicitly instead of relying on the default order.
    static constexpr QK_GameModule_Gameplay_Classic::SongFlowSlots slots = {ENode_Gameplay, ENode_Pause, ENode_HUD,
                                                                            ENode_Quit, ENode_PauseQuit};
    QK_GameModule_Gameplay_Classic::setupSongFlow(this, makeGameScreen<QK_GS_Gameplay_Mashup>(), names, slots);
}

} // namespace QAN
