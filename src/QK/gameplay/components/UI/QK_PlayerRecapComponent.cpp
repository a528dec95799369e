/*
 * Fills score panels with a player's name, score, horoscope or energy, avatar and star tapes. A
 * panel waits in Update until its elements are ready and it has a player or an opponent, is filled
 * once, and then sets m_isInitialised; a new player shows only after a reset or a new activation
 * clears that flag. The winner panel works the same way and also listens to its tape case to start
 * a rumble. The karaoke widget only plays tape labels, while the plain list rewrites its text
 * boxes on each Update.
 */
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"

#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/Managers/QK_KaraokeScoringManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_MoveInterface.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_RacelinePlayer.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Managers/PadRumbleManager.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_PlayerRecapComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_PlayerRecapComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_PlayerRecapComponent)
QAN_IMPLEMENT_SERIALIZE(QK_PlayerRecapComponent_Template)
QAN_IMPLEMENT_CREATION(QK_WinnerPlayerRecapComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_WinnerPlayerRecapComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_WinnerPlayerRecapComponent)
QAN_IMPLEMENT_SERIALIZE(QK_WinnerPlayerRecapComponent_Template)
QAN_IMPLEMENT_CREATION(QK_RecapComponent_OSC, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_RecapComponent_OSC_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_RecapComponent_OSC)
QAN_IMPLEMENT_SERIALIZE(QK_RecapComponent_OSC_Template)

QAN_IMPLEMENT_CREATION(QK_RecapComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_RecapComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_RecapComponent)
QAN_IMPLEMENT_SERIALIZE(QK_RecapComponent_Template)

const char* const QK_WinnerPlayerRecapComponent::s_strRumbleType = "MediumMedium";

namespace QK_PlayerRecapComponentImpl
{

// Flags by which the panels find their text boxes. setText and setLoc skip a flag the group has no
// box for, so a layout may leave elements out.
const String8 s_name("Player_Name");
const String8 s_score("Player_Score");
const String8 s_horoscope("Player_Horoscope");
const String8 s_sweat("Sweat_Counter");

// Panels are parked far to the left and above until their tape shows them.
void park(Actor* actor)
{
    if (actor)
    {
        // Only x and y are moved; the panel keeps its own depth.
        const Vec3d at = actor->getPos();
        actor->setPos(Vec3d(-1000.0f, -1000.0f, at.m_z));
    }
}

void setText(const QK_UIWidgetGroup& group, const String8& flag, const String8& text, int clearLoc)
{
    if (UITextBox* box = group.GetUITextBox(flag))
        box->setText(text, clearLoc);
}

void setLoc(const QK_UIWidgetGroup& group, const String8& flag, const LocalisationId& id)
{
    if (UITextBox* box = group.GetUITextBox(flag))
        box->setLoc(id);
}

LocalisationId horoscopeOf(QK_PlayerId player)
{
    const QK_MoveInterface* moves = QK_MoveInterface::get();
    // Without a move interface the player gets EHoroscope_Max, which is passed to the same lookup
    // as a real sign.
    const u32 horoscope = moves ? moves->getHoroscope(player) : u32(EHoroscope_Max);
    return QK_Horoscope::getLocalisationId(EHoroscope(horoscope));
}

u64 mainDevice(QK_PlayerId player)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    return game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
}

} // namespace QK_PlayerRecapComponentImpl

using namespace QK_PlayerRecapComponentImpl;

// ---------------------------------------------------------------- player panel

const char* QK_PlayerRecapComponent::ledLabel(u64 device)
{
    static const char* const s_leds[] = {"HUD_PlayerLed1", "HUD_PlayerLed2", "HUD_PlayerLed3", "HUD_PlayerLed4"};
    // Devices from 3 upwards share the last label: device 0 gives "HUD_PlayerLed1", devices 3 and
    // 7 both give "HUD_PlayerLed4".
    return s_leds[device < 3 ? device : 3];
}

const char* QK_PlayerRecapComponent::starLabel(u32 stars)
{
    static const char* const s_stars[] = {"HUD_Star_1", "HUD_Star_2", "HUD_Star_3", "HUD_Star_4", "HUD_Star_5"};
    // Null for 0 stars, so the callers play no star tape; 3 stars read entry 2, "HUD_Star_3".
    return stars >= 1 && stars <= 5 ? s_stars[stars - 1] : nullptr;
}

String8 QK_PlayerRecapComponent::scoreText(f32 ratio)
{
    // A NaN or a ratio far out of range must not reach the integer cast.
    f32 points = ratio * 13333.0f;
    // Written as a negated comparison because any comparison with NaN is false: NaN, like a value
    // too low for s32, becomes 0 here.
    if (!(points > -2147483648.0f))
        points = 0.0f;
    // This is the largest single precision value below 2 to the power 31; the s32 maximum itself
    // would round up to that power and overflow the cast.
    if (points > 2147483520.0f)
        points = 2147483520.0f;
    char text[16];
    // The cast drops the fraction: a ratio of 0.75 gives 9999.75 points and the text "9999". The
    // longest result has 11 characters, so 16 bytes are enough.
    std::snprintf(text, sizeof text, "%d", s32(points));
    return String8(text);
}

void QK_PlayerRecapComponent::setPlayerID(QK_PlayerId id)
{
    // Turns an opponent's panel back into a player's. It does not refill a panel already filled;
    // resetPlayerRecapComponent must come first for that.
    m_playerId = id;
    m_useAI = 0;
}

namespace
{

// The panel's avatar stands on its "Avatar" element for that player.
void registerAvatar(const QK_UIWidgetGroup& panel, QK_PlayerId player)
{
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        avatars->registerAnchor(player, QK_AvatarAnchor::ofWidget(&panel));
}

void unregisterAvatar(const QK_UIWidgetGroup& panel)
{
    QK_AvatarManager* avatars = QK_AvatarManager::getptr();
    // The anchor is found from the panel and not from the player, so this still works after
    // m_playerId has been set to PLAYER_NONE, as onBecomeInactive does.
    if (const QK_AvatarAnchor* anchor = avatars ? QK_AvatarAnchor::ofWidget(&panel) : nullptr)
        avatars->unregisterAnchor(anchor);
}

} // namespace

void QK_PlayerRecapComponent::useAI(f32 score, QK_AvatarContainer* avatarContainer)
{
    // With m_useAI set, Update fills the panel although the player id is PLAYER_NONE. The avatar
    // is registered here because Update registers only players' avatars.
    m_useAI = 1;
    m_AIScore = score;
    m_playerId = PLAYER_NONE;
    // The opponent's avatar is the caller's, not one of the players'.
    if (avatarContainer)
        avatarContainer->registerAnchor(QK_AvatarAnchor::ofWidget(this));
}

void QK_PlayerRecapComponent::showWidget()
{
    playUITapeLabel(String8("SHOW"), false);
}

void QK_PlayerRecapComponent::startMojoShake()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_playerId) : nullptr;
    // A player without a star, that is with a ratio under 0.14999, gets no shake.
    if (player && getNumStars(player->m_songScore) >= 1)
        playUITapeLabel(String8("BONUS_MOJO"), false);
}

void QK_PlayerRecapComponent::stopMojoShake()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_playerId) : nullptr;
    // Same test as in startMojoShake, so a player whose score stays below one star gets neither
    // label.
    if (player && getNumStars(player->m_songScore) >= 1)
        playUITapeLabel(String8("BONUS_MOJO_STOP"), false);
}

void QK_PlayerRecapComponent::resetPlayerRecapComponent()
{
    // A panel never filled has no avatar to withdraw and nothing to hide. Clearing the flag lets
    // Update fill the panel again once setPlayerID or useAI has been called.
    if (m_isInitialised)
    {
        unregisterAvatar(*this);
        playUITapeLabel(String8("HIDE"), false);
    }
    m_isInitialised = 0;
    m_playerId = PLAYER_NONE;
    m_useAI = 0;
}

void QK_PlayerRecapComponent::setName(const String8& name)
{
    setText(*this, s_name, name, 1);
}

void QK_PlayerRecapComponent::setName(const LocalisationId& id)
{
    setLoc(*this, s_name, id);
}

void QK_PlayerRecapComponent::setScore(const String8& score)
{
    setText(*this, s_score, score, 0);
}

void QK_PlayerRecapComponent::setHoroscope(const LocalisationId& id)
{
    setLoc(*this, s_horoscope, id);
}

void QK_PlayerRecapComponent::setEmptyHoroscope()
{
    // The box may still hold the id set by setHoroscope, so the id is emptied as well as the text.
    setLoc(*this, s_horoscope, LocalisationId());
    setText(*this, s_horoscope, String8(), 1);
}

void QK_PlayerRecapComponent::setEnergy()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    char text[32];
    // Two decimals, so 12.346 shows as "12.35"; without a sweat manager the text is "0.00".
    std::snprintf(text, sizeof text, "%.2f", f64(sweat ? sweat->getEnergyTotal(m_playerId) : 0.0f));
    setLoc(*this, s_sweat, LocalisationId());
    setText(*this, s_sweat, String8(text), 1);
}

void QK_PlayerRecapComponent::computeHoroscope()
{
    setHoroscope(horoscopeOf(m_playerId));
}

void QK_PlayerRecapComponent::playOnOwnerController(const String8& label)
{
    // The label is played in any case; only the routing of its sounds to the owner's controller
    // needs a game manager and a tape player.
    playUITapeLabel(label, false);
    QK_GameManager* game = QK_GameManager::getptr();
    if (TapePlayer* player = game && m_tapeCase ? m_tapeCase->getTapePlayer(label) : nullptr)
        game->useSoundDictionnary(SoundChannel_OwnerController, m_playerId, player);
}

void QK_PlayerRecapComponent::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    const Actor* actor = GetActor();
    // These conditions can come true in any order over several frames, so they are tested on each
    // Update until the panel has been filled.
    if (!areElementsReady() || m_isInitialised || !actor || !actor->isActive() || (m_playerId == PLAYER_NONE && !m_useAI))
        return;
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_playerId) : nullptr;
    // With no game manager or no players at all, the PLAYER_0 panel is still filled, with
    // s_defaultScore, instead of being left empty.
    const bool nobody = !game || game->getPlayerCount() == 0;
    if (!player && !m_useAI && !(nobody && m_playerId == PLAYER_0))
    {
        // The player left the game: nothing new to show.
        m_isInitialised = 1;
        return;
    }
    // The opponent's score comes first, then the player's song score, and the default only when
    // there is no player.
    const f32 ratio = m_useAI ? m_AIScore : player ? player->m_songScore : s_defaultScore;
    setScore(scoreText(ratio));
    if (m_useAI)
        setName(LocalisationId(s_opponentNameId));
    else
        setName(game ? game->getPlayerName(m_playerId) : String8());
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    // An active workout takes precedence over the game module: it shows the energy even in a
    // battle. A battle without workout blanks the horoscope.
    const bool workout = sweat && sweat->isActive();
    if (workout)
        setEnergy();
    else if (game && game->getCurrentGameplayModule() == EGameModule_GP_Battle)
        setEmptyHoroscope();
    else
        computeHoroscope();
    if (!m_useAI)
        registerAvatar(*this, m_playerId);
    if (m_tapeCase)
    {
        if (m_fromGVX)
            playUITapeLabel(String8("SHOW"), false);
        // An opponent has no device, so it gets a label of its own outside ledLabel's range.
        playUITapeLabel(String8(m_useAI ? "HUD_PlayerLed0" : ledLabel(mainDevice(m_playerId))), false);
        // Stars and score text come from the same ratio: 0.62 shows "8266" and plays "HUD_Star_4",
        // while 0.1 plays no star tape.
        if (const char* star = starLabel(getNumStars(ratio)))
            playOnOwnerController(String8(star));
        // Only a workout marks the winner on the player's own panel, and an opponent's panel is
        // never marked.
        if (workout && game && !m_useAI && game->computeWinnerIndex() == m_playerId)
            playUITapeLabel(String8("SHOW_WINNER"), false);
    }
    // Set even without a tape case, so the texts are not written again on each frame.
    m_isInitialised = 1;
    QAN_LOG_VERBOSE("recap panel '%s': PLAYER_%d, score %s, %u stars", actor->getUserFriendly().cStr(), s32(m_playerId),
                    scoreText(ratio).cStr(), getNumStars(ratio));
}

void QK_PlayerRecapComponent::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // A panel not given a player yet has no name (not the text of no id).
    const QK_GameManager* game = QK_GameManager::getptr();
    setName(game && m_playerId != PLAYER_NONE ? game->getPlayerName(m_playerId) : String8());
    // A placeholder until Update writes the real score; Update waits for the elements, so it
    // cannot be overwritten from here in the wrong order.
    setScore(String8("0"));
}

void QK_PlayerRecapComponent::onBecomeActive()
{
    getParentPage();
    // Calls QK_UIWidgetGroup directly, whereas onBecomeInactive goes through QK_UIWidgetGroupMenu.
    // The player id is left alone, so setPlayerID may be called before activation.
    QK_UIWidgetGroup::onBecomeActive();
    if (m_tapeCase)
    {
        playUITapeLabel(String8("INIT"), false);
        playUITapeLabel(String8("HIDE"), false);
    }
    m_isInitialised = 0;
}

void QK_PlayerRecapComponent::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    // Without a player id a later activation does not bring back the old player; the owner has to
    // call setPlayerID again.
    m_playerId = PLAYER_NONE;
    unregisterAvatar(*this);
    playUITapeLabel(String8("HIDE"), false);
}

// ---------------------------------------------------------------- winner panel

void QK_WinnerPlayerRecapComponent::setName(const String8& name)
{
    setText(*this, s_name, name, 0);
}

void QK_WinnerPlayerRecapComponent::setScore(const String8& score)
{
    setText(*this, s_score, score, 0);
}

void QK_WinnerPlayerRecapComponent::setHoroscope(const LocalisationId& id)
{
    setLoc(*this, s_horoscope, id);
}

void QK_WinnerPlayerRecapComponent::computeHoroscope()
{
    setHoroscope(horoscopeOf(m_playerId));
}

void QK_WinnerPlayerRecapComponent::startMojoShake()
{
    // Unlike the player panel, the winner shakes whatever its star count.
    playUITapeLabel(String8("BONUS_MOJO"), false);
}

void QK_WinnerPlayerRecapComponent::stopMojoShake()
{
    playUITapeLabel(String8("BONUS_MOJO_STOP"), false);
}

void QK_WinnerPlayerRecapComponent::startWinnerSound()
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (!m_tapeCase || !game || m_playerId == PLAYER_NONE)
        return;
    // Only routes the sounds of the "SHOW" tape to the winner's controller; it does not start the
    // tape. It needs the player id, so it has no effect between activation and the choice of a
    // winner.
    if (TapePlayer* player = m_tapeCase->getTapePlayer(String8("SHOW")))
        game->useSoundDictionnary(SoundChannel_CurrentWinnerController, m_playerId, player);
}

void QK_WinnerPlayerRecapComponent::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    const Actor* actor = GetActor();
    if (!areElementsReady() || m_isInitialised || !actor || !actor->isActive() || m_playerId == PLAYER_NONE)
        return;
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_playerId) : nullptr;
    // A winner who is no longer in the game is still shown, with the default score, where the
    // player panel would stay as it is.
    const f32 ratio = player ? player->m_songScore : QK_PlayerRecapComponent::s_defaultScore;
    setName(game ? game->getPlayerName(m_playerId) : String8());
    setScore(QK_PlayerRecapComponent::scoreText(ratio));
    registerAvatar(*this, m_playerId);
    computeHoroscope();
    if (m_tapeCase)
    {
        playUITapeLabel(String8(QK_PlayerRecapComponent::ledLabel(mainDevice(m_playerId))), false);
        // Played without the routing to the owner's controller that the player panel gives its
        // star tape.
        if (const char* star = QK_PlayerRecapComponent::starLabel(getNumStars(ratio)))
            playUITapeLabel(String8(star), false);
    }
    m_isInitialised = 1;
}

void QK_WinnerPlayerRecapComponent::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    setName(String8());
    setScore(String8("0"));
}

void QK_WinnerPlayerRecapComponent::onBecomeActive()
{
    QK_UIWidgetGroup::onBecomeActive();
    // m_observing keeps the panel from registering twice when it is activated again without having
    // been deactivated.
    if (m_tapeCase && !m_observing)
    {
        m_tapeCase->registerObserver(this);
        m_observing = true;
    }
    // Activation forgets the winner, so the player id must be set after it; an id set earlier
    // would be lost and Update would never fill the panel.
    m_playerId = PLAYER_NONE;
    park(GetActor());
    playUITapeLabel(String8("INIT"), false);
    playUITapeLabel(String8("HIDE"), false);
    m_isInitialised = 0;
}

void QK_WinnerPlayerRecapComponent::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    if (m_tapeCase && m_observing)
        m_tapeCase->unregisterObserver(this);
    // Cleared even when no tape case is left, so that the next activation registers again.
    m_observing = false;
    playUITapeLabel(String8("HIDE"), false);
    m_playerId = PLAYER_NONE;
    unregisterAvatar(*this);
}

void QK_WinnerPlayerRecapComponent::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor*)
{
    // Reached through the registration made in onBecomeActive. The tape's author places the rumble
    // as a clip; all other event types are ignored.
    if (!clip || clip->m_eventType != GameplayEventType::StartRumble)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    if (!game || !game->getPlayerById(m_playerId))
        return;
    const u64 device = mainDevice(m_playerId);
    if (PadRumbleManager* rumble = PadRumbleManager::s_instance)
        rumble->startRumble(StringID(s_strRumbleType), u32(device));
    // Counts the rumble events accepted for a player in the game, also when there is no
    // PadRumbleManager to carry them out.
    ++m_rumblesStarted;
}

// ---------------------------------------------------------------- karaoke widget

void QK_RecapComponent_OSC::onFinalizeLoad()
{
    QK_UIWidgetGroupMenu::onFinalizeLoad();
    playUITapeLabel(String8("INIT"), false);
}

void QK_RecapComponent_OSC::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    // The hide tape is played only for a widget that is on screen, here and in playAnim.
    if (m_widgetDisplayed)
        playUITapeLabel(String8("HIDE"), false);
    m_widgetDisplayed = 0;
}

void QK_RecapComponent_OSC::playAnim(eMojoOSC_Anim anim)
{
    switch (anim)
    {
    case MojoOSC_Show:
        playUITapeLabel(String8("SHOW"), false);
        // The level label follows "SHOW" immediately, so the widget appears with the current
        // karaoke level and does not need a separate call to displayScore.
        displayScore();
        m_widgetDisplayed = 1;
        break;
    case MojoOSC_Hide:
        if (m_widgetDisplayed)
        {
            playUITapeLabel(String8("HIDE"), false);
            m_widgetDisplayed = 0;
        }
        break;
    case MojoOSC_Bonus:
        playUITapeLabel(String8("BONUS_MOJO"), false);
        break;
    case MojoOSC_BonusStop:
        playUITapeLabel(String8("BONUS_MOJO_STOP"), false);
        break;
    }
}

const char* QK_RecapComponent_OSC::levelLabel(f32 karaokeScore)
{
    // Indexed by the level itself: 0 and 1 share "MOJO_01", 3 gives "MOJO_03", and anything above
    // 5 is held at "MOJO_05".
    static const char* const s_levels[] = {"MOJO_01", "MOJO_01", "MOJO_02", "MOJO_03", "MOJO_04", "MOJO_05"};
    const u32 level = QK_MojoManager::getMojoGainFromSongScoreRatio(karaokeScore);
    return s_levels[level <= 5 ? level : 5];
}

void QK_RecapComponent_OSC::displayScore()
{
    const QK_KaraokeScoringManager* karaoke = QK_KaraokeScoringManager::get();
    // Without a karaoke manager the level is worked out from a score of 0.
    playUITapeLabel(String8(levelLabel(karaoke ? karaoke->getKaraokeSongScore() : 0.0f)), false);
}

// ---------------------------------------------------------------- plain list

void QK_RecapComponent::Update(f32 dt)
{
    QK_UIWidgetGroupHUD::Update(dt);
    const QK_GameManager* game = QK_GameManager::getptr();
    const Actor* group = GetActor();
    if (!game || !group)
        return;
    const Vec2d scale = group->getScale();
    // The boxes come in pairs, name first and score second, so player k uses entries 2k and 2k+1.
    // A box left over is ignored: five boxes serve two players.
    const u32 pairs = m_recapTextboxs.size() / 2;
    f32 x = 150.0f * scale.m_x;
    // Stops at whichever runs out first, pairs or players; the boxes of absent players keep their
    // last text and place.
    for (u32 k = 0; k < pairs && k < game->getPlayerCount(); ++k, x += 200.0f * scale.m_x)
    {
        const QK_Player& player = game->getPlayerByIndex(k);
        char name[24];
        std::snprintf(name, sizeof name, "Player_%d", s32(player.m_playerId));
        const f32 y = 80.0f * scale.m_y;
        Actor* texts[2] = {m_recapTextboxs[2 * k], m_recapTextboxs[2 * k + 1]};
        const String8 lines[2] = {String8(name), QK_PlayerRecapComponent::scoreText(player.m_songScore)};
        for (u32 line = 0; line < 2; ++line)
        {
            if (!texts[line])
                continue;
            if (UITextBox* box = texts[line]->GetComponent<UITextBox>())
                box->setText(lines[line], 0);
            // Placed anew on each Update, so the columns follow the group's scale. At scale 1 the
            // second player's name is at x 350, y 80, and the score below it at y 130.
            texts[line]->setPos(Vec3d(x, y + f32(line) * 50.0f * scale.m_y, 4.0f));
        }
    }
}

void QK_RecapComponent::onBecomeInactive()
{
    // The list disposes of its text actors here. Clearing it afterwards leaves Update with no
    // pairs, so it cannot touch actors that are about to go.
    for (Actor* text : m_recapTextboxs)
        if (text)
            text->requestDestruction();
    m_recapTextboxs.clear();
}

// ---------------------------------------------------------------- templates

ActorComponent* QK_PlayerRecapComponent_Template::createComponent() const
{
    // Nothing is passed from the template to the new component, and the template keeps no pointer
    // to it; the same goes for the three below.
    return new (MemoryId::mId_GameplayTemplate) QK_PlayerRecapComponent();
}

ActorComponent* QK_WinnerPlayerRecapComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_WinnerPlayerRecapComponent();
}

ActorComponent* QK_RecapComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_RecapComponent();
}

ActorComponent* QK_RecapComponent_OSC_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_RecapComponent_OSC();
}

} // namespace QAN
