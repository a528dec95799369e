#pragma once

#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

class UITextBox;

// The shop carousel's filter button: its labels show the filters in turn
// from the current one. The page sets the new filter as the player presses
// (the widget's tag "filters" reaches the page); the labels turn when the
// page's filter animation fires its filter event, not before.
class QK_UIWidgetGroupMenu_ShopFilter : public QK_UIWidgetGroupMenu, public TapePlayerObserver
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopFilter, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    // The filters' names, by filter.
    static constexpr u32 s_filterLabels[EShopFilter_Max] = {9576, 9577, 9578, 9579, 9575};
    static constexpr u32 s_labelBoxes = 4;

    ~QK_UIWidgetGroupMenu_ShopFilter() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void onStartDestroy() override;
    void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override;

    void setFilter(EShopFilter filter) { m_filter = filter; }
    EShopFilter getFilter() const { return m_filter; }
    // Box k names the filter k steps after the current one.
    void updateTexts();
    // The label of box `box` with `filter` current.
    static u32 labelFor(EShopFilter filter, u32 box) { return s_filterLabels[(u32(filter) + box) % EShopFilter_Max]; }

    EShopFilter m_filter = EShopFilter_Highlights;
    vector<UITextBox*> m_filterTextBoxes;

private:
    void observeTapes(bool on);
    int m_observing = 0;
};

class QK_UIWidgetGroupMenu_ShopFilter_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_ShopFilter_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_ShopFilter::GetClassCRCStatic(); }
};

} // namespace QAN
