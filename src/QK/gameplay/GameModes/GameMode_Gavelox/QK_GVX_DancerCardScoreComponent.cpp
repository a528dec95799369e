/*
 * Shows one dancer's name, flag, score and level on a card beside a picto and runs the card's
 * animation. Update() drives a small state machine: Appear, Score, GlobalRank and Disappear follow
 * one another for an automatic card, while Switch waits for the old card to leave before the next
 * is shown. displayDancerCard() and hideDancerCard() are shared by these states and by outside
 * callers, and both write m_animationStatus. The pictos belong to QK_GVX_PlayerPictoComponent;
 * only pointers to them are kept here, so the card must be hidden before they are deleted.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardScoreComponent.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/picking/Pickable.h"

#include <algorithm>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GVX_DancerCardScoreComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_DancerCardScoreComponent)
QAN_IMPLEMENT_CREATION(QK_GVX_DancerCardScoreComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_GVX_DancerCardScoreComponent_Template)

void QK_GVX_DancerCardScoreComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_Template);
    QAN_SERIALIZE_MEMBER(m_offset);
}

ActorComponent* QK_GVX_DancerCardScoreComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_GVX_DancerCardScoreComponent();
}

namespace
{

const String8 kInit("Init");
const String8 kAppear("Appear");
const String8 kStand("Stand");
const String8 kDisappear("Disappear");
const String8 kScoreNumber("ScoreNumber");
const String8 kLevelNumber("LevelNumber");

} // namespace

// Has no effect after onStartDestroy(), because unload() clears the asset pointer and then finds
// nothing to release.
QK_GVX_DancerCardScoreComponent::~QK_GVX_DancerCardScoreComponent() { unloadFlagAsset(); }

Vec2d QK_GVX_DancerCardScoreComponent::offset() const
{
    // A missing template, or one of another type, gives no offset.
    const auto* data = dynamic_cast<const QK_GVX_DancerCardScoreComponent_Template*>(getTemplate());
    return data ? data->m_offset : Vec2d(0.0f, 0.0f);
}

void QK_GVX_DancerCardScoreComponent::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    playUITapeLabel(kInit, false);
    // With no current picto this only resets the status, so the kInit label just started is not
    // replaced by kDisappear.
    hideDancerCard();
    updateLocalisedLabel(String8("Level"), LocalisationId(LOCID_GVX_ONLINELEVEL_LABEL));
    updateLocalisedLabel(String8("Score"), LocalisationId(LOCID_SCORE_LABEL));
}

void QK_GVX_DancerCardScoreComponent::assetNotify(const QK_MenuAsset* asset) { m_flag.notify(asset); }

void QK_GVX_DancerCardScoreComponent::displayDancerCard(QK_GVX_PlayerPicto* picto, QK_GVX_PlayerPictoComponent* owner)
{
    if (!picto || picto == m_currentPlayerPicto)
        return;
    m_playerPictoComponent = owner;
    // The card on show leaves first; the new one comes once it has gone.
    if (m_currentPlayerPicto || isPlayingUITapeLabel(kDisappear))
    {
        hideDancerCard();
        m_nextPlayerPicto = picto;
        // hideDancerCard() resets the status to None, so Switch has to be set after it.
        m_animationStatus = QK_GVX_DancerCardScore_Anim_Switch;
        return;
    }
    m_currentPlayerPicto = picto;
    m_nextPlayerPicto = nullptr;
    updateLabel(String8("QKName"), picto->m_playerName);
    loadFlagAsset(picto->m_playerCountry);
    // autoDisplayDancerCard() sets Appear beforehand: the score starts from zero and the former
    // level stays up until the GlobalRank state.
    if (m_animationStatus == QK_GVX_DancerCardScore_Anim_Appear)
    {
        m_playerScoreDisplayed = 0.0f;
        updateScoreNumber(0);
        updateLevelNumber(picto->m_playerGlobalRankDisplayed);
    }
    else
    {
        updateScoreNumber(picto->m_playerScore);
        updateLevelNumber(picto->m_playerGlobalRank);
        m_animationStatus = QK_GVX_DancerCardScore_Anim_None;
    }
    const QK_UIWidgetGroupMenu_PlayerPicto* widget = picto->m_WidgetGroupCmpnt;
    if (widget && widget->GetActor())
    {
        const f32 factor = Pickable::currentResolutionToReferenceFactor();
        // The minimums are in reference pixels and are divided by the factor: at factor 2, s_minX
        // 190 becomes 95. A factor of zero counts as 1.
        const f32 k = factor != 0.0f ? factor : 1.0f;
        const Vec2d at = widget->getAbsolutePosition() + offset();
        setAbsolutePosition(Vec2d(std::max(at.m_x, s_minX / k), std::max(at.m_y, s_minY / k)), false);
    }
    playUITapeLabel(kAppear, false);
}

void QK_GVX_DancerCardScoreComponent::autoDisplayDancerCard(QK_GVX_PlayerPicto* picto,
                                                            QK_GVX_PlayerPictoComponent* owner)
{
    // Clearing the current picto keeps displayDancerCard() from returning early when the same
    // picto is asked for again.
    m_currentPlayerPicto = nullptr;
    m_nextPlayerPicto = nullptr;
    m_playerPictoComponent = nullptr;
    m_animationStatus = QK_GVX_DancerCardScore_Anim_Appear;
    displayDancerCard(picto, owner);
}

void QK_GVX_DancerCardScoreComponent::hideDancerCard()
{
    if (m_currentPlayerPicto)
    {
        unloadFlagAsset();
        m_currentPlayerPicto = nullptr;
        m_playerPictoComponent = nullptr;
        playUITapeLabel(kDisappear, false);
    }
    m_animationStatus = QK_GVX_DancerCardScore_Anim_None;
}

void QK_GVX_DancerCardScoreComponent::updateScoreNumber(u32 score) { updateLabel(kScoreNumber, int(score)); }

void QK_GVX_DancerCardScoreComponent::updateLevelNumber(u32 level)
{
    // 999 is still written as a number; from 1000 on a localised text takes its place.
    if (level >= 1000)
    {
        updateLocalisedLabel(kLevelNumber, LocalisationId(LOCID_ONLINESCORE_MAX));
        return;
    }
    clearLabel(kLevelNumber);
    updateLabel(kLevelNumber, int(level));
}

// Without a picto the target counts as reached, so Update() moves on instead of staying in Score.
// The part in dt gets the count off zero, where a fifth more adds nothing. At 60 updates a second
// the first adds about 42, the second about 50, and 10000 is reached on the 22nd.
bool QK_GVX_DancerCardScoreComponent::increaseScore(f32 dt)
{
    if (!m_currentPlayerPicto)
        return true;
    // A fifth more each update: large scores take about as long as small ones.
    m_playerScoreDisplayed += 0.2f * m_playerScoreDisplayed + 2500.0f * dt;
    const f32 target = f32(m_currentPlayerPicto->m_playerScore);
    const bool reached = m_playerScoreDisplayed >= target;
    if (reached)
        m_playerScoreDisplayed = target;
    updateScoreNumber(u32(m_playerScoreDisplayed));
    return reached;
}

void QK_GVX_DancerCardScoreComponent::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    switch (m_animationStatus)
    {
    case QK_GVX_DancerCardScore_Anim_Switch:
        if (!isPlayingUITapeLabel(kDisappear))
        {
            QK_GVX_PlayerPicto* next = m_nextPlayerPicto;
            m_nextPlayerPicto = nullptr;
            // The status is still Switch during this call, so the figures appear at once, without
            // counting.
            displayDancerCard(next, m_playerPictoComponent);
        }
        break;
    case QK_GVX_DancerCardScore_Anim_Appear:
        if (!isPlayingUITapeLabel(kAppear))
        {
            // kStand starts together with the count, so the Disappear state below waits only for
            // what is left of it.
            playUITapeLabel(kStand, false);
            m_animationStatus = QK_GVX_DancerCardScore_Anim_Score;
        }
        break;
    case QK_GVX_DancerCardScore_Anim_Score:
        if (increaseScore(dt))
            m_animationStatus = QK_GVX_DancerCardScore_Anim_GlobalRank;
        break;
    case QK_GVX_DancerCardScore_Anim_GlobalRank:
        if (m_currentPlayerPicto)
            updateLevelNumber(m_currentPlayerPicto->m_playerGlobalRank);
        m_animationStatus = QK_GVX_DancerCardScore_Anim_Disappear;
        break;
    case QK_GVX_DancerCardScore_Anim_Disappear:
        if (!isPlayingUITapeLabel(kStand))
        {
            // The owner's selection is cleared only if it is still this picto; another may have
            // been selected since.
            if (m_playerPictoComponent && m_currentPlayerPicto &&
                m_playerPictoComponent->getCurrentPlayerPicto() == m_currentPlayerPicto)
                m_playerPictoComponent->setCurrentPlayerPicto(nullptr);
            hideDancerCard();
        }
        break;
    default:
        break;
    }
}

void QK_GVX_DancerCardScoreComponent::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    hideDancerCard();
}

void QK_GVX_DancerCardScoreComponent::onStartDestroy()
{
    QK_UIWidgetGroupMenu::onStartDestroy();
    unloadFlagAsset();
    m_currentPlayerPicto = nullptr;
    m_nextPlayerPicto = nullptr;
    m_playerPictoComponent = nullptr;
}

} // namespace QAN
