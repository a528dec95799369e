/*
 * Feeds button help text into a bar and plays the labels that show it, hide it or swap it to its
 * alternate line. Loading reads the bar's type and registers it under that type, and once the
 * elements are ready the text actors are looked up by flag, after which text updates can reach
 * them. The page's wish and the popup count are kept apart, so a page can ask for the bar while a
 * popup covers it and see it appear when the last popup closes. Destruction drops the actor
 * pointers and unregisters.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_Help, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroup_Help_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_Help)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroup_Help_Template)

namespace QK_UIWidgetGroup_HelpImpl
{

// Indexed by ELineID, so the order must follow that enum: entry 4 is the element of LINE_DISABLED.
constexpr const char* LINE_FLAGS[QK_UIWidgetGroup_Help::LINE_COUNT] = {
    "UI_TXT_HELP_LINE_1", "UI_TXT_HELP_LINE_2", "UI_TXT_HELP_LINE_3", "UI_TXT_HELP_LINE_4",
    "UI_TXT_HELP_LINE_DISABLED"};

// Only the running game routes help through the module manager; a tool
// previewing the widget's data has none to register with.
bool loadGame()
{
    const Singletons* singletons = Singletons::get();
    const XMLConfig* config = singletons ? singletons->m_Config : nullptr;
    // Without singletons or a config the answer is true; only a config whose m_loadGame is 0 turns
    // registration off.
    return !config || config->m_loadGame != 0;
}

} // namespace QK_UIWidgetGroup_HelpImpl

ActorComponent* QK_UIWidgetGroup_Help_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroup_Help();
}

void QK_UIWidgetGroup_Help::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroup);
    // The value goes through a local so that a bad number read from data never reaches m_type.
    // When writing, the local simply carries the current type.
    s32 type = s32(m_type);
    QAN_SERIALIZE_MEMBER(type);
    if (serializer->isReading())
    {
        if (type < s32(HELP_WIDGET_NONE) || type > s32(HELP_WIDGET_REMOTE))
            serializer->rejectValue("help bar type outside 0..2");
        else
            m_type = EHelpWidgetType(type);
    }
}

void QK_UIWidgetGroup_Help::onFinalizeLoad()
{
    QK_UIWidgetGroup::onFinalizeLoad();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        modules && QK_UIWidgetGroup_HelpImpl::loadGame())
        modules->registerHelpWidget(this, m_type);
}

void QK_UIWidgetGroup_Help::onStartDestroy()
{
    QK_UIWidgetGroup::onStartDestroy();
    // The widget only borrows these actors. Once they are null, updateLine ignores later text
    // requests instead of following old pointers.
    for (Actor*& text : m_textActors)
        text = nullptr;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        modules && QK_UIWidgetGroup_HelpImpl::loadGame())
        modules->unregisterHelpWidget(this, m_type);
}

void QK_UIWidgetGroup_Help::onElementsReady()
{
    QK_UIWidgetGroup::onElementsReady();
    for (u32 line = 0; line < LINE_COUNT; ++line)
        m_textActors[line] = getElementByFlag(String8(QK_UIWidgetGroup_HelpImpl::LINE_FLAGS[line]));
    // Only the main bar puts itself in the main view here; the other types are left as they are.
    if (m_type == HELP_WIDGET_MAIN)
        showWidget(View::MASKID_MAIN);
}

void QK_UIWidgetGroup_Help::show()
{
    if (m_shown)
        return;
    // Under a popup only the wish is recorded, and the last stopTemporaryHide plays "SHOW" from
    // it.
    if (!m_temporaryHide)
        playUITapeLabel(String8("SHOW"), false);
    m_shown = 1;
}

void QK_UIWidgetGroup_Help::hide()
{
    if (m_shown && !m_temporaryHide)
    {
        playUITapeLabel(String8("HIDE"), false);
        m_shown = 0;
    }
    if (m_popupCount == 0)
        m_temporaryHide = 0;
}

void QK_UIWidgetGroup_Help::temporaryHide()
{
    ++m_popupCount;
    if (m_shown)
        playUITapeLabel(String8("HIDE"), false);
    m_temporaryHide = 1;
}

// Whether a popup screen or another one closes, the last closing ends the
// hiding: a flag left set would swallow the page's next hide and keep the
// bar on screen.
void QK_UIWidgetGroup_Help::stopTemporaryHide(int /*isPopup*/)
{
    // An unmatched close stops here, which keeps the unsigned count from wrapping below zero. With
    // two popups open the count goes 2, 1, 0, and only the step to 0 brings the bar back.
    if (!m_temporaryHide || m_popupCount == 0)
        return;
    --m_popupCount;
    if (m_popupCount != 0)
        return;
    if (m_shown)
        playUITapeLabel(String8("SHOW"), false);
    m_temporaryHide = 0;
}

void QK_UIWidgetGroup_Help::updateMainLines(const LocalisationId& line1, const LocalisationId& line2,
                                            const LocalisationId& line3, const LocalisationId& line4)
{
    updateLine(LINE_1, line1);
    updateLine(LINE_2, line2);
    updateLine(LINE_3, line3);
    updateLine(LINE_4, line4);
}

void QK_UIWidgetGroup_Help::updateAlternateLine(const LocalisationId& id)
{
    updateLine(LINE_DISABLED, id);
}

void QK_UIWidgetGroup_Help::updateLine(u32 line, const LocalisationId& id)
{
    // Covers calls made before onElementsReady or after onStartDestroy, when the pointers are
    // null, as well as a line number past the array.
    if (line >= LINE_COUNT || !m_textActors[line])
        return;
    UITextBox* box = m_textActors[line]->GetComponent<UITextBox>();
    if (!box)
        return;
    if (!id.isValid())
        box->setText(String8(), 0);
    box->setLoc(id);
}

void QK_UIWidgetGroup_Help::switchAlternate(int alternate)
{
    // A label plays only on a real change, so repeating the same request does not restart the
    // animation.
    if (!alternate && m_isAlternate)
    {
        playUITapeLabel(String8("DISABLE"), false);
        m_isAlternate = 0;
    }
    else if (alternate && !m_isAlternate)
    {
        playUITapeLabel(String8("ENABLE"), false);
        m_isAlternate = 1;
    }
}

} // namespace QAN
