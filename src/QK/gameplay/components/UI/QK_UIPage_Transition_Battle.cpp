/*
 * Shows the winner of a battle between two coaches, driven by two module events. onEnterBegin
 * requests both coach pictures and assetNotify marks those that are loaded. The call event stores
 * the winner, then plays the enter and background animations and fills in the title and picture;
 * the end event plays the exit on the same side. The pictures are given back when the exit begins,
 * the titles emptied when it ends.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Transition_Battle.h"

#include "QK/gameplay/GameModes/GameMode_Battle/QK_BattleAssets.h"
#include "QK/gameplay/GameModes/GameMode_Battle/QK_GameModuleEvent_Battle.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Transition_Battle, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Transition_Battle_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Transition_Battle)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Transition_Battle_Template)

ActorComponent* QK_UIPage_Transition_Battle_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Transition_Battle();
}

QK_UIPage_Transition_Battle::~QK_UIPage_Transition_Battle()
{
    releaseAssets();
}

// Calls f for each bound child actor of that name, so several children may share one; a page
// without an actor is left alone.
template <class F>
void QK_UIPage_Transition_Battle::forEachChild(const char* name, F&& f) const
{
    const Actor* page = GetActor();
    if (!page)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        if (Actor* child = DynamicCast<Actor>(ref.getObject()); child && child->getUserFriendly() == String8(name))
            f(*child);
}

// Gives back each picture requested, loaded or not. The slots are nulled, so the destructor's call
// after a normal exit releases nothing twice, and the next entry requests them anew.
void QK_UIPage_Transition_Battle::releaseAssets()
{
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    for (u32 coach = 0; coach < 2; ++coach)
    {
        if (assets && m_assetCoach[coach])
            assets->releaseMenuAsset(m_assetCoach[coach], this);
        m_assetCoach[coach] = nullptr;
        m_assetCoachReady[coach] = 0;
    }
}

void QK_UIPage_Transition_Battle::onEnterBegin()
{
    m_assetCoachReady[0] = m_assetCoachReady[1] = 0;
    if (QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance)
    {
        const char* const coachNums[2] = {"Coach_1", "Coach_2"};
        // Both pictures are requested because the winner is only learned from the call event. A
        // slot still held is not requested again, which keeps one request matched by one release.
        for (u32 coach = 0; coach < 2; ++coach)
        {
            const Path path = QK_BattleAssets::assetPath("recapCoach", coachNums[coach]);
            if (!m_assetCoach[coach] && !path.isEmpty())
                m_assetCoach[coach] = assets->requestMenuAsset(path, MenuAssetType_BattleBackground, this);
            // A picture already loaded by an earlier entry is ready at once.
            assetNotify(m_assetCoach[coach]);
        }
    }
    QK_UIPage::onEnterBegin();
}

void QK_UIPage_Transition_Battle::assetNotify(const QK_MenuAsset* asset)
{
    // onEnterBegin calls this directly as well, so a null asset or one still loading has to be
    // turned away here.
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    for (u32 coach = 0; coach < 2; ++coach)
        if (asset == m_assetCoach[coach])
            m_assetCoachReady[coach] = 1;
}

void QK_UIPage_Transition_Battle::setTitle()
{
    const String8 title = QK_BattleAssets::coachSongTitle(m_winningCoach);
    forEachChild(m_winningCoach == COACH_1 ? TITLE_RIGHT : TITLE_LEFT, [&](Actor& child) {
        if (UITextBox* box = child.GetComponent<UITextBox>())
            box->setText(title, 1);
    });
}

void QK_UIPage_Transition_Battle::clearTitle()
{
    for (const char* name : {TITLE_LEFT, TITLE_RIGHT})
        forEachChild(name, [](Actor& child) {
            if (UITextBox* box = child.GetComponent<UITextBox>())
                box->setText(String8(), 1);
        });
}

void QK_UIPage_Transition_Battle::setBackgroundColor()
{
    playPageAnim(QK_BattleAssets::backgroundAnimation(m_winningCoach), Transition_Max, false);
}

void QK_UIPage_Transition_Battle::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    if (const auto* call = DynamicCast<QK_GameModuleEvent_Battle_Call_TransitionPage>(event))
    {
        // The winner is stored first because the animations, setTitle and the picture choice below
        // all read it. Any value but 0 counts as COACH_1: a 1 plays "ENTER_WIN_RIGHT", fills
        // TITLE_RIGHT and takes picture 1.
        m_winningCoach = call->m_winingCoach != 0 ? COACH_1 : COACH_0;
        playPageAnim(String8(m_winningCoach == COACH_1 ? "ENTER_WIN_RIGHT" : "ENTER_WIN_LEFT"), Transition_Max, false);
        setBackgroundColor();
        setTitle();
        // Only a picture loaded by now: one that comes later is not shown.
        const u32 side = m_winningCoach == COACH_1 ? 1 : 0;
        if (m_assetCoachReady[side] && m_assetCoach[side])
            forEachChild(COACH_PICTURE,
                         [&](Actor& child) { m_assetCoach[side]->patchActor(&child, MenuAssetLayer_None); });
    }
    else if (DynamicCast<QK_GameModuleEvent_Battle_End_TransitionPage>(event))
        playPageAnim(String8(m_winningCoach == COACH_1 ? "EXIT_RIGHT" : "EXIT_LEFT"), Transition_Max, false);
}

void QK_UIPage_Transition_Battle::onExitBegin()
{
    QK_UIPage::onExitBegin();
    releaseAssets();
}

// The title is emptied only now, so it stays readable during the exit. Both sides are cleared,
// since the next winner may be on the other one.
void QK_UIPage_Transition_Battle::onExitEnd()
{
    QK_UIPage::onExitEnd();
    clearTitle();
}

} // namespace QAN
