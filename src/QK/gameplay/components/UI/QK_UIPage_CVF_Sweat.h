#pragma once

#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"

namespace QAN
{

// The workout's album carousel: the albums available in the classic mode,
// opened on the album last chosen for the workout, the advisor's ones
// marked; a cover without an album of its own shows one drawn at random
// and is flagged recommended.
class QK_UIPage_CVF_Sweat : public QK_UIPage_CVF_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Sweat, QK_UIPage_CVF_Base)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIPage_CVF_Sweat() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onEnterBegin() override;
    void buildPool() override;
    void buildCoverList(int param) override;
    void initEnteringCover() override;
    void prepareGroup(ECarouselPos group) override;
    void prepareExpand(ECarouselPos group) override;
    void unprepareExpand(ECarouselPos group) override;
    void setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor) override;
    void cleanCoverSpecificData(u32 slot) override;
    Actor* getDefaultHighlighted() override;

    void setCoverAlbumSpecificData(const QK_CoverDescriptor& desc, Actor* actor);

    QK_SongDatabaseEntryRefPtrList m_contentList;
};

class QK_UIPage_CVF_Sweat_Template : public QK_UIPage_CVF_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Sweat_Template, QK_UIPage_CVF_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_CVF_Sweat::GetClassCRCStatic(); }
};

// The main menu's workout button: "ACTIVATE" with the free workout's time
// ("%02d : %02d", hours and minutes) while one runs, else "DEACTIVATE";
// highlighted from rest or focus it switches to the workout's music.
class QK_UIWidgetGroupMenu_Button_Sweat : public QK_UIWidgetGroupMenu_Button_Home
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Sweat, QK_UIWidgetGroupMenu_Button_Home)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void updateState();
    // "%02d : %02d" of the whole hours (not wrapped) and minutes.
    static String8 durationText(f32 seconds);
};

class QK_UIWidgetGroupMenu_Button_Sweat_Template : public QK_UIWidgetGroupMenu_ChangePage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Button_Sweat_Template, QK_UIWidgetGroupMenu_ChangePage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Button_Sweat::GetClassCRCStatic(); }
};

} // namespace QAN
