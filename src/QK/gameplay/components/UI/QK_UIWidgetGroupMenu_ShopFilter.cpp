/*
 * Writes consecutive filter names into a few text boxes and rewrites them when a tape fires the
 * filter event. onElementsReady collects the boxes, writes the first texts and starts observing
 * the tape case; onStartDestroy undoes this. setFilter only stores a value, which updateTexts
 * reads later.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopFilter.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopFilter)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_ShopFilter_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopFilter, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_ShopFilter_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_ShopFilter_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_ShopFilter();
}

QK_UIWidgetGroupMenu_ShopFilter::~QK_UIWidgetGroupMenu_ShopFilter()
{
    observeTapes(false);
}

void QK_UIWidgetGroupMenu_ShopFilter::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
}

// m_observing makes repeated calls harmless: the destructor's call after onStartDestroy finds the
// flag already 0 and does not unregister twice. Without a tape case nothing happens and the flag
// keeps its value.
void QK_UIWidgetGroupMenu_ShopFilter::observeTapes(bool on)
{
    TapeCase_Component* tapes = getTapeCase();
    if (!tapes || m_observing == (on ? 1 : 0))
        return;
    if (on)
        tapes->registerObserver(this);
    else
        tapes->unregisterObserver(this);
    m_observing = on ? 1 : 0;
}

void QK_UIWidgetGroupMenu_ShopFilter::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // Emptied first so that a second call rebuilds the list instead of adding the same boxes
    // again.
    m_filterTextBoxes.clear();
    for (u32 k = 0; k < s_labelBoxes; ++k)
    {
        vector<Actor*> found;
        String8 flag;
        flag.setTextFormat("UI_TXT_FILTER_LABEL_%u", k);
        getElementsByFlag(flag, found);
        if (UITextBox* box = found.empty() ? nullptr : found[0]->GetComponent<UITextBox>())
            m_filterTextBoxes.push_back(box);
    }
    updateTexts();
    observeTapes(true);
}

void QK_UIWidgetGroupMenu_ShopFilter::onStartDestroy()
{
    observeTapes(false);
    m_filterTextBoxes.clear();
    QK_UIWidgetGroupMenu::onStartDestroy();
}

void QK_UIWidgetGroupMenu_ShopFilter::updateTexts()
{
    // With filter 1 current, box 2 takes entry 3, label 9579; past the last filter labelFor wraps
    // to the first.
    for (u32 k = 0; k < m_filterTextBoxes.size() && k < EShopFilter_Max; ++k)
        m_filterTextBoxes[k]->setLoc(LocalisationId(labelFor(m_filter, k)));
}

void QK_UIWidgetGroupMenu_ShopFilter::onGameplayEventStart(const TapePlayer* /*player*/, const GameplayEventClip* clip,
                                                          Actor* /*actor*/)
{
    if (clip && clip->m_eventType == GameplayEventType::UpdateShopFilter)
        updateTexts();
}

} // namespace QAN
