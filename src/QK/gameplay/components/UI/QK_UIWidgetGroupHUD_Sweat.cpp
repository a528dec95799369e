/*
 * Feeds the fitness HUD: a counter per player, a workout clock, and a separate recorder of move
 * energies. On each update a counter turns the remote's acceleration into an effort, eases a gauge
 * ratio towards it, passes that ratio to a tape, then places itself and rewrites its texts.
 * Calories and time are read again from the sweat manager on every update, so the widgets keep no
 * totals that could drift. A counter must be activated before it is updated, because activation
 * records its shown x and finds the tape component. The recorder depends on move feedback events,
 * which it receives only while registered with the move interface.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"

#include "QK/gameplay/Managers/QK_EventMoveFeedback.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cmath>
#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_SweatCounter)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_SweatCounter_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_SweatCounter, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_SweatCounter_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_SweatTimer)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_SweatTimer_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_SweatTimer, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_SweatTimer_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupHUD_SweatCounter_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_SweatCounter();
}

ActorComponent* QK_UIWidgetGroupHUD_SweatTimer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_SweatTimer();
}

namespace QK_UIWidgetGroupHUD_SweatImpl
{

// The text box of the group's element flagged `flag`; null without one.
UITextBox* textOf(const QK_UIWidgetGroup& group, const char* flag)
{
    // The element is looked up on each call rather than cached, so a text box that is not there
    // yet is simply skipped by the callers and picked up on a later frame.
    Actor* element = group.getElementByFlag(String8(flag));
    return element ? element->GetComponent<UITextBox>() : nullptr;
}

} // namespace QK_UIWidgetGroupHUD_SweatImpl

// ---------------------------------------------------------------- counter

void QK_UIWidgetGroupHUD_SweatCounter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupHUD);
    // Instance data, as the group's own fields.
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        // The id passes through a plain int that the serializer can write to; casting it back
        // applies a loaded value, and an untouched int leaves the member as it was.
        int id = int(m_playerID);
        serializer->Serialize("playerID", id);
        m_playerID = QK_PlayerId(id);
    }
    serializer->closeCondition();
}

const char* QK_UIWidgetGroupHUD_SweatCounter::ledLabel(QK_PlayerId id)
{
    static const char* const labels[] = {"HUD_PlayerLed1", "HUD_PlayerLed2", "HUD_PlayerLed3",
                                         "HUD_PlayerLed4", "HUD_PlayerLed5", "HUD_PlayerLed6"};
    // Ids count from 0 and labels from 1, so id 2 gives "HUD_PlayerLed3".
    return s32(id) >= 0 && s32(id) < 6 ? labels[id] : nullptr;
}

String8 QK_UIWidgetGroupHUD_SweatCounter::caloriesText(f32 total)
{
    // The largest finite f32 prints 39 digits, then two decimals with their point and " kcal": 47
    // characters, which with the terminator exactly fill the buffer.
    char text[48];
    std::snprintf(text, sizeof(text), "%.2f kcal", f64(total));
    return String8(text);
}

bool QK_UIWidgetGroupHUD_SweatCounter::playerInGame() const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_playerID) : nullptr;
    return player && player->m_state == QK_Player::PLAYER_INGAME;
}

void QK_UIWidgetGroupHUD_SweatCounter::placeAtX(f32 x)
{
    if (Actor* actor = GetActor())
    {
        const Vec3d pos = actor->getPos();
        actor->setPos(Vec3d(x, pos.m_y, pos.m_z));
    }
}

void QK_UIWidgetGroupHUD_SweatCounter::onBecomeActive()
{
    QK_UIWidgetGroupHUD::onBecomeActive();
    playUITapeLabel(String8("INIT"), false);
    playUITapeLabel(String8("SET_GAUGE"), false);
    setColor();
    m_wantedEnergy = 0.0f;
    m_currentEnergy = 0.0f;
    Actor* actor = GetActor();
    // This x is where displayCounter and onBecomeInactive bring the actor back to. It must be read
    // before displayCounter can move the actor away, or HIDDEN_X would be taken for the shown
    // place.
    if (actor)
        m_posX = actor->getPos().m_x;
    // Looked up once and kept. While it is null setEnergy does nothing, and the next activation
    // tries again.
    if (!m_tapeCase && actor)
        m_tapeCase = actor->GetComponent<TapeCase_Component>();
}

void QK_UIWidgetGroupHUD_SweatCounter::onBecomeInactive()
{
    QK_UIWidgetGroupHUD::onBecomeInactive();
    // Undoes a move to HIDDEN_X, so that the next activation records the shown x again.
    placeAtX(m_posX);
}

void QK_UIWidgetGroupHUD_SweatCounter::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    setEnergy(dt);
    displayCounter();
    setCalories();
    setName();
}

f32 QK_UIWidgetGroupHUD_SweatCounter::getEnergy() const
{
    const QK_GameManager* game = QK_GameManager::getptr();
    InputAdapter* input = InputAdapter::getptr();
    if (!game || !input || !game->getPlayerById(m_playerID))
        return 0.0f;
    const u32 pad = u32(game->getDeviceId(QK_Player::DEVICE_MAIN, m_playerID));
    if (!input->isPadConnected(pad))
        return 0.0f;
    Vec3d acc(0.0f, 0.0f, 0.0f);
    input->getPadAcc(pad, acc);
    f32 effort = 0.0f;
    const f32 length = acc.norm();
    // The comparison is strict, so a length of exactly 1.2 still counts as rest. A length of 3.3
    // gives 0.7 in the end; about 2.83 is needed to reach SHOWN_EFFORT, and more than about 4.71
    // to pass 1.
    if (acc.isValid() && length > REST_ACCELERATION)
        effort = length / 3.3f;
    return 0.7f * effort;
}

void QK_UIWidgetGroupHUD_SweatCounter::setEnergy(f32 dt)
{
    if (!m_tapeCase || !playerInGame())
        return;
    const f32 effort = getEnergy();
    f32 rate = FALL_RATE;
    m_wantedEnergy = 0.0f;
    // An effort under the threshold is treated as rest: the target stays 0 and the gauge falls at
    // the slower rate.
    if (effort >= SHOWN_EFFORT)
    {
        m_wantedEnergy = effort;
        rate = RISE_RATE;
    }
    // Noted before the target is capped, since the cap erases the difference between a full gauge
    // and an effort beyond it.
    const bool extra = m_wantedEnergy > 1.0f;
    if (extra)
        m_wantedEnergy = 1.0f;
    // A long frame (or a hitch) reaches the target without passing it: the
    // gauge never shows more than the effort nor swings below empty.
    f32 factor = rate * dt;
    // With a dt of 1/60 the rise factor is about 0.133, so a gauge at 0 with a target of 0.9 moves
    // to 0.12. A dt of 0.25 would give 2 and is held to 1, landing on the target.
    factor = factor < 0.0f ? 0.0f : (factor > 1.0f ? 1.0f : factor);
    m_currentEnergy += factor * (m_wantedEnergy - m_currentEnergy);
    m_tapeCase->setCustomProgressionRatioByFilename(m_currentEnergy, "set_gauge.tape");
    if (extra)
        playUITapeLabel(String8("HUD_ExtraEnergy"), false);
}

void QK_UIWidgetGroupHUD_SweatCounter::displayCounter()
{
    const Singletons* singletons = Singletons::get();
    const XMLConfig* config = singletons ? singletons->m_Config : nullptr;
    if (!config || !config->m_loadGame)
        return;
    // Decided again on every update, so a counter comes back or leaves as its player's state
    // changes.
    placeAtX(playerInGame() ? m_posX : HIDDEN_X);
}

void QK_UIWidgetGroupHUD_SweatCounter::setCalories()
{
    UITextBox* box = QK_UIWidgetGroupHUD_SweatImpl::textOf(*this, "sweat_counter");
    if (!box)
        return;
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    box->setLoc(LocalisationId::Invalid);
    // Without a sweat manager the box reads "0.00 kcal" instead of keeping an old total; setName,
    // in contrast, leaves its text alone when there is no game manager.
    box->setText(caloriesText(sweat ? sweat->getEnergyTotal(m_playerID) : 0.0f));
}

void QK_UIWidgetGroupHUD_SweatCounter::setName()
{
    UITextBox* box = QK_UIWidgetGroupHUD_SweatImpl::textOf(*this, "player_name");
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!box || !game)
        return;
    box->setLoc(LocalisationId::Invalid);
    box->setText(game->getPlayerName(m_playerID));
}

void QK_UIWidgetGroupHUD_SweatCounter::setColor()
{
    if (const char* label = ledLabel(m_playerID))
        playUITapeLabel(String8(label), false);
}

// ---------------------------------------------------------------- timer

String8 QK_UIWidgetGroupHUD_SweatTimer::timeText(f32 seconds)
{
    // Whole seconds; a negative or unreadable time shows as none.
    const u32 t = std::isfinite(seconds) && seconds > 0.0f ? u32(std::floor(f64(seconds))) : 0u;
    char text[48];
    // For 3725.9 seconds t is 3725: 1 hour, 62 % 60 = 2 minutes and 5 seconds, shown as "1 : 02 :
    // 05".
    std::snprintf(text, sizeof(text), "%u : %02u : %02u", t / 3600u, (t / 60u) % 60u, t % 60u);
    return String8(text);
}

void QK_UIWidgetGroupHUD_SweatTimer::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    displayTimer();
}

void QK_UIWidgetGroupHUD_SweatTimer::displayTimer()
{
    UITextBox* box = QK_UIWidgetGroupHUD_SweatImpl::textOf(*this, "timer");
    if (!box)
        return;
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    box->setText(timeText(sweat ? sweat->getSweatTime() : 0.0f));
}

// ---------------------------------------------------------------- energy recorder

QAN_IMPLEMENT_SERIALIZE(QK_DebugEnergyComponent)
QAN_IMPLEMENT_SERIALIZE(QK_DebugEnergyComponent_Template)
QAN_IMPLEMENT_CREATION(QK_DebugEnergyComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_DebugEnergyComponent_Template, mId_Serialization)

ActorComponent* QK_DebugEnergyComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_DebugEnergyComponent();
}

QK_DebugEnergyComponent::~QK_DebugEnergyComponent()
{
    // The kept pointer is only compared until it proves to be the current interface; one that was
    // replaced or destroyed is never dereferenced.
    if (m_listenedTo && m_listenedTo == QK_MoveInterface::get())
        m_listenedTo->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
}

void QK_DebugEnergyComponent::onBecomeActive()
{
    ActorComponent::onBecomeActive();
    // The null test on m_listenedTo prevents a second registration if activation happens twice in
    // a row.
    if (QK_MoveInterface* moves = QK_MoveInterface::get(); moves && !m_listenedTo)
    {
        moves->registerEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
        m_listenedTo = moves;
    }
    for (u32 i = 0; i < PLAYERS; ++i)
        m_energyInstant[i] = m_energyTotal[i] = 0.0f;
}

void QK_DebugEnergyComponent::onBecomeInactive()
{
    ActorComponent::onBecomeInactive();
    if (m_listenedTo && m_listenedTo == QK_MoveInterface::get())
        m_listenedTo->unregisterEvent(QK_EventMoveFeedback::GetClassCRCStatic(), this);
    // Cleared even when the interface has changed, so that the next activation can register with
    // the current one.
    m_listenedTo = nullptr;
}

void QK_DebugEnergyComponent::onEvent(Event* event)
{
    const auto* feedback = DynamicCast<QK_EventMoveFeedback>(event);
    const QK_MoveFeedback* move = feedback ? feedback->m_feedback : nullptr;
    // Other event types end up here as a null move, and the range test protects the two arrays
    // indexed below.
    if (!move || s32(move->m_playerId) < 0 || s32(move->m_playerId) >= s32(PLAYERS))
        return;
    m_energyInstant[move->m_playerId] = move->m_energy;
    // Moves of 0.5 and then 0.25 leave 0.25 as the instant value and 0.75 as the total.
    m_energyTotal[move->m_playerId] += move->m_energy;
}

} // namespace QAN
