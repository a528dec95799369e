/*
 * Shows progression counts and animates the ones that have just changed. Events arriving while the
 * widget is active put their kind in a set, and Update takes one step from it whenever the
 * elements are ready and no tape is playing. The tape case therefore paces the display: each label
 * must finish before the next step. With stars and songs played waiting, the steps are "ENABLE",
 * "GET_STARS", "GET_NEW", "DISABLE".
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Progression.h"

#include "QK/gameplay/Events/QK_UIEventNewProgression.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_Progression, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_Progression_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_Progression)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_Progression_Template)

namespace QK_UIWidgetGroup_ProgressionImpl
{

String8 format(const char* pattern, u32 value)
{
    // Room enough for the patterns used here: a slash, a sign, ten digits and the terminator take
    // 13 characters.
    char text[24];
    std::snprintf(text, sizeof text, pattern, value);
    return String8(text);
}

// Five stars per song.
u32 starTotal(u32 maps)
{
    // The unknown marker passes through unmultiplied, since five times it would look like a real
    // total. For 40 maps the result is 200.
    return maps == ProgressionStats::UNKNOWN ? maps : maps * 5u;
}

} // namespace QK_UIWidgetGroup_ProgressionImpl

QK_UIWidgetGroup_Progression::~QK_UIWidgetGroup_Progression()
{
    m_newProgression.clear();
}

void QK_UIWidgetGroup_Progression::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
}

void QK_UIWidgetGroup_Progression::onBecomeActive()
{
    QK_UIWidgetGroup::onBecomeActive();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerEvent(QK_UIEventNewProgression::GetClassCRCStatic(), this);
    // Elements may be ready before or after activation. If they are not ready yet, onElementsReady
    // fills the texts later; if they are, this refreshes them on each activation.
    if (areElementsReady())
        initializeTextbox();
}

void QK_UIWidgetGroup_Progression::onBecomeInactive()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_UIEventNewProgression::GetClassCRCStatic(), this);
    // Kinds not yet shown are dropped, so the next activation does not start with old
    // announcements.
    m_newProgression.clear();
}

void QK_UIWidgetGroup_Progression::onElementsReady()
{
    QK_UIWidgetGroup::onElementsReady();
    initializeTextbox();
}

void QK_UIWidgetGroup_Progression::onEvent(Event* event)
{
    // Only the kind is stored, not the count. A kind announced again while it waits stays one
    // entry, and its single animation shows the count as it stands when its turn comes.
    if (const auto* progression = DynamicCast<QK_UIEventNewProgression>(event))
        m_newProgression.insert(u32(progression->m_progressionChange));
}

void QK_UIWidgetGroup_Progression::setTextboxTxt(const String8& flag, const String8& text)
{
    if (UITextBox* box = GetUITextBox(flag))
        box->setText(text, 0);
}

void QK_UIWidgetGroup_Progression::initializeTextbox()
{
    using QK_UIWidgetGroup_ProgressionImpl::format;
    QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (!stats)
        return;
    // An unknown avatar total stands for statistics never computed. The update has to come before
    // the texts are written, or they would show the marker.
    if (stats->getProgressionStats().m_nbTotalAvatarToUnlocked == ProgressionStats::UNKNOWN)
        stats->updateProgressionStats();
    const ProgressionStats& p = stats->getProgressionStats();
    setTextboxTxt(String8("UI_TXT_TOTAL_AVATARS"), format("/%d", p.m_nbTotalAvatarToUnlocked));
    setTextboxTxt(String8("UI_TXT_CURRENT_AVATARS"), format("%d", p.m_nbAvatarUnlocked));
    setTextboxTxt(String8("UI_TXT_TOTAL_STARS"), format("/%d", QK_UIWidgetGroup_ProgressionImpl::starTotal(p.m_nbTotalMap)));
    setTextboxTxt(String8("UI_TXT_CURRENT_STARS"), format("%d", p.m_nbStarsOwned));
    setTextboxTxt(String8("UI_TXT_TOTAL_UNLOCK"), format("/%d", p.m_nbTotalMapToUnlocked));
    setTextboxTxt(String8("UI_TXT_CURRENT_UNLOCK"), format("%d", p.m_nbMapUnlocked));
    setTextboxTxt(String8("UI_TXT_TOTAL_NEW"), format("/%d", p.m_nbTotalMap));
    setTextboxTxt(String8("UI_TXT_CURRENT_NEW"), format("%d", p.m_nbSongPlayed));
}

bool QK_UIWidgetGroup_Progression::allAnimStopped() const
{
    // Without a tape case nothing can be waited for, so showNext then advances one step on each
    // Update.
    return !m_tapeCase || !m_tapeCase->anyTapePlaying();
}

void QK_UIWidgetGroup_Progression::Update(f32 dt)
{
    QK_UIWidgetGroup::Update(dt);
    if (areElementsReady() && allAnimStopped())
        showNext();
}

void QK_UIWidgetGroup_Progression::showNext()
{
    using QK_UIWidgetGroup_ProgressionImpl::format;
    if (m_newProgression.empty())
    {
        // The flag makes "DISABLE" play once; later updates with an empty queue do nothing.
        if (m_isEnabled)
        {
            m_isEnabled = 0;
            playUITapeLabel(String8("DISABLE"), false);
        }
        return;
    }
    if (!m_isEnabled)
    {
        m_isEnabled = 1;
        playUITapeLabel(String8("ENABLE"), false);
        // Leaves the queue untouched so that "ENABLE" can finish; the first kind is taken on a
        // later Update, when no tape plays.
        return;
    }
    const u32 kind = *m_newProgression.begin();
    // Removed before the switch, so a kind without a case also leaves the queue and cannot block
    // those behind it.
    m_newProgression.erase(m_newProgression.begin());
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    // Taken by value because the fallback is a temporary; without a statistics manager the counts
    // are those of a default ProgressionStats.
    const ProgressionStats p = stats ? stats->getProgressionStats() : ProgressionStats();
    const char* flag = nullptr;
    const char* label = nullptr;
    u32 value = 0;
    switch (kind)
    {
    case ProgressionStats::ENbStars:
        flag = "UI_TXT_CURRENT_STARS", label = "GET_STARS", value = p.m_nbStarsOwned;
        break;
    case ProgressionStats::ENbSongPlayed:
        flag = "UI_TXT_CURRENT_NEW", label = "GET_NEW", value = p.m_nbSongPlayed;
        break;
    case ProgressionStats::ENbMapUnlocked:
        flag = "UI_TXT_CURRENT_UNLOCK", label = "GET_UNLOCK", value = p.m_nbMapUnlocked;
        break;
    case ProgressionStats::ENbAvatarUnlocked:
        flag = "UI_TXT_CURRENT_AVATARS", label = "GET_AVATAR", value = p.m_nbAvatarUnlocked;
        break;
    default:
        // A combination of bits, or no change: dropped without a label.
        return;
    }
    // Only the current count is rewritten; the total beside it keeps what initializeTextbox wrote.
    setTextboxTxt(String8(flag), format("%d", value));
    playUITapeLabel(String8(label), false);
}

ActorComponent* QK_UIWidgetGroup_Progression_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup_Progression();
}

} // namespace QAN
