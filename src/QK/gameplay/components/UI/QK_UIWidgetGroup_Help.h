#pragma once

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/Types.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

enum EHelpWidgetType : s32
{
    HELP_WIDGET_NONE = 0,
    HELP_WIDGET_MAIN = 1,
    HELP_WIDGET_REMOTE = 2,
};

// The menus' help bar: four lines of button help and one alternate line.
// Two switches decide what shows: whether the page wants help (`m_shown`)
// and whether popups are over the page (`m_temporaryHide`, one count per
// open popup); the alternate line is a third switch with its own labels.
// The main bar registers with the module manager, which routes the pages'
// and popups' requests to it.
class QK_UIWidgetGroup_Help : public QK_UIWidgetGroup
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_Help, QK_UIWidgetGroup)
    QAN_DECLARE_CREATION()

public:
    enum ELineID : u32
    {
        LINE_1 = 0,
        LINE_2 = 1,
        LINE_3 = 2,
        LINE_4 = 3,
        LINE_DISABLED = 4,
        LINE_COUNT = 5,
    };

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onFinalizeLoad() override;
    void onStartDestroy() override;
    void onElementsReady() override;

    void show();
    void hide();
    void temporaryHide();
    // `isPopup` tells whether the screen closing is a popup screen.
    void stopTemporaryHide(int isPopup);
    void updateMainLines(const LocalisationId& line1, const LocalisationId& line2, const LocalisationId& line3,
                         const LocalisationId& line4);
    void updateAlternateLine(const LocalisationId& id);
    // The invalid id blanks the line; a line without a text element is left.
    void updateLine(u32 line, const LocalisationId& id);
    void switchAlternate(int alternate);

    EHelpWidgetType m_type = HELP_WIDGET_NONE;
    int m_shown = 0;
    int m_temporaryHide = 0;
    u32 m_popupCount = 0;
    int m_isAlternate = 0;
    Actor* m_textActors[LINE_COUNT] = {};
};

class QK_UIWidgetGroup_Help_Template : public QK_UIWidgetGroup_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroup_Help_Template, QK_UIWidgetGroup_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroup_Help::GetClassCRCStatic(); }
};

} // namespace QAN
