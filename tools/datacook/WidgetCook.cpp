/*
 * Gives the cooking tool its own versions of the game's UI widgets, pages, anchors and radio
 * groups, carrying the game's class names so that they are serialized as those classes, and fills
 * them from the words of text statements. registerTemplates and registerComponents put the classes
 * in the object factories; templateOption and templateStatement fill a template, while
 * sceneStatement adds a component to an actor and sets its fields. Most classes are generated from
 * name tables indexed by a template parameter, and a widget's level from a parallel table decides
 * which fields it writes and largely which options it takes. An element statement works on a
 * widget already on the actor, so statement order matters.
 */
#include "WidgetCook.h"

#include "DataCook.h"
#include "TextBoxCook.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_RecapWorldData.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapNavigationData.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/spline.h"
#include "core/math/vec3d.h"
#include "core/memory/Memory.h"
#include "core/object/ClassCRC.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/LocalisationId.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace QANTools
{
namespace WidgetCook
{

// Named (not anonymous): the factories reach the classes' creation routines.
namespace Cooked
{

// An entry's position is its identity: index N picks the template name here, the component name in
// kInstanceNames and the level in kLevels, and becomes the N of CookedWidgetTemplate and
// CookedWidget. Index 5, for example, gives QK_PictoTimeline_Template, QK_PictoTimeline and level
// 3. A new widget class has to go to the same position in the three tables, since a shift in one
// of them would pair a class with another widget's name or field layout.
inline constexpr const char* kTemplateNames[] = {
        "QK_UIWidgetGroup_Template", "QK_UIWidgetGroupHUD_Template", "QK_UIWidgetGroupMenu_Template",
        "QK_UIWidgetGroupMenu_ChangePage_Template", "QK_UIWidgetGroupMenu_Button_Home_Template",
        "QK_PictoTimeline_Template", "QK_UIWidgetGroupHUD_Lyrics_Template", "QK_UIWidgetGroupMenu_Checkbox_Template",
        "QK_PlayerRecapComponent_Template", "QK_WinnerPlayerRecapComponent_Template",
        "QK_UIWidgetGroup_Progression_Template", "QK_UIWidgetGroupHUD_Player_Template",
        "QK_UIWidgetGroupHUD_Raceline_Template", "QK_UIWidgetGroupHUD_Vumeter_Template",
        "QK_UIWidgetGroupHUD_LyricsScoreFeedback_Template", "QK_UIWidgetGroupHUD_PauseIcon_Template",
        "QK_BeatPulseComponent_Template", "QK_GoldMoveComponent_Template", "QK_UIWidgetGroupMenu_Mojo_Template",
        "QK_UIWidgetGroup_Help_Template", "QK_UIWidgetGroupMenu_Cover_Template",
        "QK_UIWidgetGroupMenu_CoverSong_Template", "QK_UIWidgetGroupMenu_CoverContainer_Template",
        "QK_UIWidgetGroupMenu_CoverAlbum_Template", "QK_UIWidgetGroupMenu_CVFArrow_Template",
        "QK_UIWidgetGroupMenu_Cover_Dancercard_Template", "QK_UIWidgetGroupMenu_Dancercard_Option_Template",
        "QK_UIWidgetGroupMenu_ChangePage_Dancercard_Template", "QK_UIWidgetGroupMenu_CoverGameMode_Template",
        "QK_UIWidgetGroupMenu_Flag_Template", "QK_UIWidgetGroupHUD_LifeGauge_Template",
        "QK_UIWidgetGroupHUD_Battle_Template", "QK_UIWidgetGroupHUD_SweatCounter_Template",
        "QK_UIWidgetGroupHUD_SweatTimer_Template", "QK_UIWidgetGroupMenu_PartyMasterRemote_Template",
        "QK_UIWidgetGroupMenu_CoverLeaderboard_Template", "QK_UIWidgetGroupMenu_CoverPrelobby_Template",
        "QK_UIWidgetGroupMenu_Button_GVX_Template", "QK_UIWidgetGroup_HappyHours_Template",
        "QK_UIWidgetGroupMenu_Button_Extras_Template", "QK_NewsFeedComponent_Template",
        "QK_UIWidgetGroupMenu_CoverSweat_Template", "QK_UIWidgetGroupMenu_Button_Sweat_Template",
        "QK_UIWidgetGroupMenu_Coach_Template", "QK_UIWidgetGroupMenu_LobbyPlayer_Template",
        "QK_UIWidgetGroupMenu_LobbyStart_Template", "QK_UIWidgetGroupMenu_Checkbox_GVX_Template",
        "QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template",
        "QK_UIWidgetGroupMenu_GVX_Notification_Template", "QK_UIWidgetGroupMenu_GVX_Popup_Template",
        "QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked_Template", "QK_UIWidgetGroupMenu_RacelinePlayer_Template",
        "QK_UIWidgetGroupMenu_CoverShop_Template",
        "QK_UIWidgetGroupMenu_ShopFilter_Template",
        "QK_UIWidgetGroupMenu_PlayerPicto_Template",
        "QK_UIWidgetGroupMenu_PartyRecap_Template",
        "QK_UIWidgetGroupMenu_Button_Shop_Template", "QK_UIWidgetGroupMenu_Buy_Template",
        "QK_UIWidgetGroupMenu_ShopCurrency_Template", "QK_UIWidgetGroupMenu_ShopDetails_Template",
        "QK_UIWidgetGroupMenu_WorldMapNavigation_Template",
        "QK_GVX_DancerCardComponent_Template", "QK_GVX_DancerCardScoreComponent_Template"};
// The instance classes, in the same order; their level: 0 widget group,
// 1 menu widget, 2 change-page widget.
inline constexpr const char* kInstanceNames[] = {"QK_UIWidgetGroup", "QK_UIWidgetGroupHUD", "QK_UIWidgetGroupMenu",
                                                 "QK_UIWidgetGroupMenu_ChangePage",
                                                 "QK_UIWidgetGroupMenu_Button_Home", "QK_PictoTimeline",
                                                 "QK_UIWidgetGroupHUD_Lyrics", "QK_UIWidgetGroupMenu_Checkbox",
                                                 "QK_PlayerRecapComponent", "QK_WinnerPlayerRecapComponent",
                                                 "QK_UIWidgetGroup_Progression", "QK_UIWidgetGroupHUD_Player",
                                                 "QK_UIWidgetGroupHUD_Raceline", "QK_UIWidgetGroupHUD_Vumeter",
                                                 "QK_UIWidgetGroupHUD_LyricsScoreFeedback",
                                                 "QK_UIWidgetGroupHUD_PauseIcon", "QK_BeatPulseComponent",
                                                 "QK_GoldMoveComponent", "QK_UIWidgetGroupMenu_Mojo",
                                                 "QK_UIWidgetGroup_Help", "QK_UIWidgetGroupMenu_Cover",
                                                 "QK_UIWidgetGroupMenu_CoverSong",
                                                 "QK_UIWidgetGroupMenu_CoverContainer",
                                                 "QK_UIWidgetGroupMenu_CoverAlbum", "QK_UIWidgetGroupMenu_CVFArrow",
                                                 "QK_UIWidgetGroupMenu_Cover_Dancercard",
                                                 "QK_UIWidgetGroupMenu_Dancercard_Option",
                                                 "QK_UIWidgetGroupMenu_ChangePage_Dancercard",
                                                 "QK_UIWidgetGroupMenu_CoverGameMode",
                                                 "QK_UIWidgetGroupMenu_Flag",
                                                 "QK_UIWidgetGroupHUD_LifeGauge", "QK_UIWidgetGroupHUD_Battle",
                                                 "QK_UIWidgetGroupHUD_SweatCounter",
                                                 "QK_UIWidgetGroupHUD_SweatTimer",
                                                 "QK_UIWidgetGroupMenu_PartyMasterRemote",
                                                 "QK_UIWidgetGroupMenu_CoverLeaderboard",
                                                 "QK_UIWidgetGroupMenu_CoverPrelobby",
                                                 "QK_UIWidgetGroupMenu_Button_GVX",
                                                 "QK_UIWidgetGroup_HappyHours",
                                                 "QK_UIWidgetGroupMenu_Button_Extras", "QK_NewsFeedComponent",
                                                 "QK_UIWidgetGroupMenu_CoverSweat",
                                                 "QK_UIWidgetGroupMenu_Button_Sweat",
                                                 "QK_UIWidgetGroupMenu_Coach", "QK_UIWidgetGroupMenu_LobbyPlayer",
                                                 "QK_UIWidgetGroupMenu_LobbyStart",
                                                 "QK_UIWidgetGroupMenu_Checkbox_GVX",
                                                 "QK_UIWidgetGroupMenu_CoverSongVoteGVX",
                                                 "QK_UIWidgetGroupMenu_GVX_Notification",
                                                 "QK_UIWidgetGroupMenu_GVX_Popup",
                                                 "QK_UIWidgetGroupMenu_GVX_Popup_AvatarUnlocked",
                                                 "QK_UIWidgetGroupMenu_RacelinePlayer",
                                                 "QK_UIWidgetGroupMenu_CoverShop",
                                                 "QK_UIWidgetGroupMenu_ShopFilter",
                                                 "QK_UIWidgetGroupMenu_PlayerPicto",
                                                 "QK_UIWidgetGroupMenu_PartyRecap",
                                                 "QK_UIWidgetGroupMenu_Button_Shop", "QK_UIWidgetGroupMenu_Buy",
                                                 "QK_UIWidgetGroupMenu_ShopCurrency",
                                                 "QK_UIWidgetGroupMenu_ShopDetails",
                                                 "QK_UIWidgetGroupMenu_WorldMapNavigation",
                                                 "QK_GVX_DancerCardComponent",
                                                 "QK_GVX_DancerCardScoreComponent"};
// 3: the pictogram timeline, a HUD group with its lane placement; 4: the
// checkbox, a menu widget with its value and radio group; 5: a plain actor
// component under a HUD template (the gold move effect); 6: the help bar, a
// widget group with its type; 7: a carousel cover, a change-page widget with
// its cover type; 8: the song cover, a cover with its lock; 9: a carousel
// arrow, a menu widget with its direction; 10: a battle life gauge, a HUD
// group with its coach; 11: a workout counter, a HUD group with its player;
// 12: a pre-lobby cover (a workout cover too), a cover with its song, module
// and slot; 13: a lobby coach, a menu widget with its coach and lock; 14: a
// lobby player slot, a menu widget with its place; 15: the dance floor's
// checkbox, a menu widget with its default state cooked again; 16: the
// dance floor's vote cover, a song cover with its song and candidate index;
// 17: a dance floor popup, a menu widget with its durations and skip flag;
// 18: a purchase button, a change-page widget with its three destinations.
inline constexpr int kLevels[] = {0, 0, 1, 2, 2, 3, 0, 4, 1, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 6, 7, 7, 7, 8, 9, 7, 2, 2, 7, 1,
                                  10, 0, 11, 0, 1, 7, 12, 2, 0, 2, 0, 12, 2, 13, 14, 2, 15, 16,
                                  1, 17, 17, 1, 7, 1, 1,
                                  17,
                                  2, 18, 1, 1,
                                  1, 1, 1};
// Lengths are all that is compared. Two entries swapped within one table still compile, so the
// order has to be kept by hand.
static_assert(std::size(kTemplateNames) == std::size(kInstanceNames) && std::size(kLevels) == std::size(kInstanceNames),
              "each widget class has its template and its level");
// These constants name values that kLevels spells out as numbers, so renumbering one means
// changing both places. The numbers are labels and not a ranking: 9 is a menu widget, 10 a HUD
// group and 12 a cover, which is why the three tests below list their levels instead of comparing
// with a threshold.
inline constexpr int kPlainComponentLevel = 5;
inline constexpr int kPictoLevel = 3;
inline constexpr int kCheckboxLevel = 4;
inline constexpr int kHelpLevel = 6;
inline constexpr int kCoverLevel = 7;
inline constexpr int kAlbumLevel = 8;
inline constexpr int kArrowLevel = 9;
inline constexpr int kGaugeLevel = 10;
inline constexpr int kCounterLevel = 11;
inline constexpr int kPrelobbyLevel = 12;
inline constexpr int kCoachLevel = 13;
inline constexpr int kLobbySlotLevel = 14;
inline constexpr int kGvxCheckboxLevel = 15;
inline constexpr int kVoteCoverLevel = 16;
inline constexpr int kGvxPopupLevel = 17;
inline constexpr int kBuyLevel = 18;

// A new kind of cover must be added here first: isChangePage, isMenu, the cover type written by
// CookedWidgetBase and the cover option all depend on this answer.
constexpr bool isCover(int level)
{
    return level == kCoverLevel || level == kAlbumLevel || level == kPrelobbyLevel || level == kVoteCoverLevel;
}

// Takes in the covers and the purchase button because they write the connection and back fields
// too, after the menu fields and before their own.
constexpr bool isChangePage(int level)
{
    return level == 2 || isCover(level) || level == kBuyLevel;
}

// Built on isChangePage, which is built on isCover. Level 16, the vote cover, is therefore a
// cover, a change-page widget and a menu widget at once, and takes the options of the three.
// Levels 0, 3, 5, 6, 10 and 11 give false and get neither the menu fields nor the menu options.
constexpr bool isMenu(int level)
{
    return level == 1 || isChangePage(level) || level == kCheckboxLevel || level == kArrowLevel ||
           level == kCoachLevel || level == kLobbySlotLevel || level == kGvxCheckboxLevel || level == kGvxPopupLevel;
}

// What every widget template holds: the HUD's game-mode context.
class CookedWidgetTemplateBase : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CookedWidgetTemplateBase, QAN::ActorComponent_Template)

public:
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // The component template's own data comes first, then the mode. The derived widget
        // templates call or inherit this version before anything of their own, so a field added
        // here moves the data of all of them.
        QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
        QAN_SERIALIZE_MEMBER(m_modeType);
    }
    // A cooked template has no component to create, so it returns null; a scene's components are
    // made by sceneStatement. The CRC of 0 below is likewise replaced in each concrete class by
    // that of the component the template describes.
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return 0; }

    // The mode option takes -1 to 5, and -1 is what gets written when the option is left out.
    s32 m_modeType = -1;
};

// A string literal cannot be a template argument, so the index stands for the name. The class adds
// no field: its data is the base's. A widget whose template holds more has a class of its own
// further down, which takes this one's place in registerTemplates.
template <int N>
class CookedWidgetTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedWidgetTemplate, CookedWidgetTemplateBase, QAN::classCRC(kTemplateNames[N]))

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    static QAN::IRTTIObject* CreateNewObjectStatic() { return new (QAN::MemoryId::mId_Serialization) CookedWidgetTemplate(); }
    // Constructs in storage that the caller supplies and still owns, and passes null through
    // instead of constructing at a null address. CreateNewObjectStatic is the allocating
    // counterpart, under the serialization memory id.
    static QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where)
    {
        return where ? new (where) CookedWidgetTemplate() : nullptr;
    }
    // Links the template to its component through the shared index: with N = 40 the class carries
    // the CRC of QK_NewsFeedComponent_Template and returns the CRC of QK_NewsFeedComponent here.
    u32 getComponentClassCRC() const override { return QAN::classCRC(kInstanceNames[N]); }
};

// The news ticker's template: the widget group's fields, then the common
// news and the progression news, each a list of localisation ids.
class CookedNewsFeedTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedNewsFeedTemplate, CookedWidgetTemplateBase,
                                      QAN::classCRC("QK_NewsFeedComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // The mode comes first, then the two lists with the common news in front. templateOption
        // fills them through newsIds, and a list that no option named is written empty.
        QAN_SERIALIZE_PARENT(CookedWidgetTemplateBase);
        QAN_SERIALIZE_CONTAINER(m_commonNews);
        QAN_SERIALIZE_CONTAINER(m_progressionNews);
    }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_NewsFeedComponent"); }

    QAN::vector<QAN::LocalisationId> m_commonNews;
    QAN::vector<QAN::LocalisationId> m_progressionNews;
};

QAN_IMPLEMENT_CREATION(CookedNewsFeedTemplate, mId_Serialization)

// The dance floor's ranking-line entry: the widget group's fields, then the
// place of row 0 and the distance between rows on a 1280 x 720 screen.
class CookedRacelinePlayerTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRacelinePlayerTemplate, CookedWidgetTemplateBase,
                                      QAN::classCRC("QK_UIWidgetGroupMenu_RacelinePlayer_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedWidgetTemplateBase);
        QAN_SERIALIZE_MEMBER(m_racelineFirstPosX);
        QAN_SERIALIZE_MEMBER(m_racelineFirstPosY);
        QAN_SERIALIZE_MEMBER(m_racelineOffsetY);
    }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIWidgetGroupMenu_RacelinePlayer"); }

    // These values are cooked when no rows option is given; with them row 3 lies at y = 200 + 3 *
    // 55 = 365. Writing rows=100,200,55 sets the same three numbers.
    f32 m_racelineFirstPosX = 100.0f;
    f32 m_racelineFirstPosY = 200.0f;
    f32 m_racelineOffsetY = 55.0f;
};

QAN_IMPLEMENT_CREATION(CookedRacelinePlayerTemplate, mId_Serialization)

// A dancer's picto on the floor's map: the menu widget's template, then the
// easing curve of its slide to the dancer card (none in the default data).
class CookedPlayerPictoTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPlayerPictoTemplate, CookedWidgetTemplateBase,
                                      QAN::classCRC("QK_UIWidgetGroupMenu_PlayerPicto_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedWidgetTemplateBase);
        // templateOption has no key for this curve, so it is cooked as a default-built spline. It
        // is written as an object because a spline has data of its own to serialize.
        QAN_SERIALIZE_OBJECT(m_dancerCardTranslationCurve);
    }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIWidgetGroupMenu_PlayerPicto"); }

    QAN::Spline m_dancerCardTranslationCurve;
};

QAN_IMPLEMENT_CREATION(CookedPlayerPictoTemplate, mId_Serialization)

// The world-map navigation widget: the menu widget's template, then its
// tuning (speeds, snap, hysteresis, blends, rubber band).
class CookedNavigationTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedNavigationTemplate, CookedWidgetTemplateBase,
                                      QAN::classCRC("QK_UIWidgetGroupMenu_WorldMapNavigation_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedWidgetTemplateBase);
        // The tuning type comes from the gameplay headers and writes itself, so the field order is
        // defined in one place for the tool and the game. The values are set one by one through
        // navigationField.
        m_tuning.serializeTuning(serializer);
    }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIWidgetGroupMenu_WorldMapNavigation"); }

    QAN::QK_GVX_WorldMapNavigationTuning m_tuning;
};

QAN_IMPLEMENT_CREATION(CookedNavigationTemplate, mId_Serialization)

// The world ranking's score card: the menu widget's template, then where
// the card sits from its picto.
class CookedDancerCardScoreTemplate : public CookedWidgetTemplateBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedDancerCardScoreTemplate, CookedWidgetTemplateBase,
                                      QAN::classCRC("QK_GVX_DancerCardScoreComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedWidgetTemplateBase);
        QAN_SERIALIZE_MEMBER(m_offset);
    }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_GVX_DancerCardScoreComponent"); }

    // Stays at zero unless an offset option is given; offset=40,-12 sets x to 40 and y to -12.
    QAN::Vec2d m_offset = QAN::Vec2d(0.0f, 0.0f);
};

QAN_IMPLEMENT_CREATION(CookedDancerCardScoreTemplate, mId_Serialization)

struct CookedTrigger
{
    // One row of an element template's trigger list. The statement "trigger A B" becomes one entry
    // with A as the trigger id and B as the animation id. Rows are not merged or compared, so the
    // same trigger id can appear in several of them.
    QAN_DECLARE_SERIALIZE()
    static const char* getObjName() { return "UITriggerInterface"; }
    QAN::StringID m_UITriggerID;
    QAN::StringID m_animID;
};

QAN_IMPLEMENT_SERIALIZE(CookedTrigger)

void CookedTrigger::SerializeImpl(QAN::CSerializerObject* serializer, u32 flags)
{
    // The ids are written only if the serializer accepts these flags. closeCondition stands after
    // the braces because it is called whether the condition held or not; the conditional blocks of
    // the other classes keep the same pattern, and a new one should too.
    if (serializer->meetsConditionFlags(flags, 0xC0))
    {
        QAN_SERIALIZE_MEMBER(m_UITriggerID);
        QAN_SERIALIZE_MEMBER(m_animID);
    }
    serializer->closeCondition();
}

// Holds the list that templateStatement appends to. It derives straight from the component
// template and not from CookedWidgetTemplateBase, so it has no mode, and templateOption reports it
// as not handled.
class CookedElementTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedElementTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC("QK_UIWidgetElement_Template"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent_Template);
        QAN_SERIALIZE_CONTAINER(m_triggerInterface);
    }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_UIWidgetElement"); }

    QAN::vector<CookedTrigger> m_triggerInterface;
};

QAN_IMPLEMENT_CREATION(CookedElementTemplate, mId_Serialization)

// A pictogram: an element whose template adds nothing of its own.
class CookedPictoTemplate : public CookedElementTemplate
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPictoTemplate, CookedElementTemplate,
                                      QAN::classCRC("QK_PictoComponent_Template"))
    QAN_DECLARE_CREATION()

public:
    // The component CRC is the one thing that differs from the parent; the trigger list and its
    // serialization are inherited. The inheritance also lets the cast in templateStatement
    // succeed, so a pictogram takes trigger statements as well.
    u32 getComponentClassCRC() const override { return QAN::classCRC("QK_PictoComponent"); }
};

QAN_IMPLEMENT_CREATION(CookedPictoTemplate, mId_Serialization)

struct CookedElementDesc
{
    // One entry of a widget's element list, filled by elementOption. The defaults are an empty
    // path, which sceneStatement refuses, a parent index of -1, and bind mode 1, the value that
    // the word "child" gives.
    QAN_DECLARE_SERIALIZE()
    static const char* getObjName() { return "QK_UIWidgetElementDesc"; }
    QAN::Path m_elementPath;
    QAN::String8 m_elementName;
    QAN::String8 m_flag;
    s32 m_parentIndex = -1;
    u32 m_bindMode = 1;
};

QAN_IMPLEMENT_SERIALIZE(CookedElementDesc)

void CookedElementDesc::SerializeImpl(QAN::CSerializerObject* serializer, u32 /*flags*/)
{
    // No condition is opened here, as the list itself is written inside a conditional block of
    // CookedWidgetBase. The order of these lines is the order of the data, so a new field can't be
    // slipped in between without changing the format.
    QAN_SERIALIZE_MEMBER(m_elementPath);
    QAN_SERIALIZE_MEMBER(m_elementName);
    QAN_SERIALIZE_MEMBER(m_flag);
    QAN_SERIALIZE_MEMBER(m_parentIndex);
    QAN_SERIALIZE_MEMBER(m_bindMode);
}

// The collision box of a menu widget: its four cooked floats.
struct CookedBox
{
    QAN_DECLARE_SERIALIZE()
    static const char* getObjName() { return "UIWidgetCollisionBox"; }
    // Two options fill the box: box=120,80 sets the width and height, boxOffset=0,10 the two
    // centre offsets. Leaving one out keeps its defaults, so a widget with neither gets a centred
    // box of 100 by 100.
    f32 m_width = 100.0f;
    f32 m_height = 100.0f;
    f32 m_centerOffsetX = 0.0f;
    f32 m_centerOffsetY = 0.0f;
};

QAN_IMPLEMENT_SERIALIZE(CookedBox)

void CookedBox::SerializeImpl(QAN::CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_width);
    QAN_SERIALIZE_MEMBER(m_height);
    QAN_SERIALIZE_MEMBER(m_centerOffsetX);
    QAN_SERIALIZE_MEMBER(m_centerOffsetY);
}

// A widget's instance data at its level, in the game's order.
class CookedWidgetBase : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CookedWidgetBase, QAN::ActorComponent)

public:
    // The level is fixed at construction and is not written itself; it only selects the layout.
    // One object carries the members of all levels, and those that its level does not call for
    // stay out of the data.
    explicit CookedWidgetBase(int level) : m_level(level) {}
    // Writes one flat object in the shape of a class hierarchy: the begin calls open the nested
    // parents from the outside in, the actor component is written innermost, and an end call
    // closes a parent before the fields of the class derived from it. A vote cover, level 16,
    // opens six parents and closes them one at a time: after the actor component, then before the
    // menu, change-page, cover, lock and vote fields.
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // The gold move effect is not a widget group. It writes the base component's data and
        // leaves before the text, localisation id and element list that the other levels share.
        if (m_level == kPlainComponentLevel)
        {
            QAN_SERIALIZE_PARENT(QAN::ActorComponent);
            return;
        }
        serializer->beginParentSerialize();
        if (m_level >= 1)
            serializer->beginParentSerialize();
        if (m_level >= 2 && m_level != kGaugeLevel)
            serializer->beginParentSerialize();
        if (isCover(m_level) || m_level == kBuyLevel)
            serializer->beginParentSerialize();
        // A song cover and a pre-lobby cover have one more ancestor than a plain cover. A vote
        // cover has two more, so it passes this test and the next one.
        if (m_level == kAlbumLevel || m_level == kPrelobbyLevel || m_level == kVoteCoverLevel)
            serializer->beginParentSerialize();
        if (m_level == kVoteCoverLevel)
            serializer->beginParentSerialize();
        QAN::ActorComponent::SerializeImpl(serializer, flags);
        serializer->endParentSerialize();
        // These are the widget group's own fields, common to every level but 5, which has returned
        // by now. They come before the fields of any derived widget because the group is an
        // ancestor of them all.
        if (serializer->meetsConditionFlags(flags, 0xC3))
        {
            QAN_SERIALIZE_MEMBER(m_text);
            QAN_SERIALIZE_MEMBER(m_locId);
            QAN_SERIALIZE_CONTAINER(m_elementsList);
        }
        serializer->closeCondition();
        if (m_level == kPictoLevel)
        {
            // Layouts 1 to 4 and 6 coaches: the five-coach one is not cooked.
            serializer->endParentSerialize();
            // The five slots stand for 1, 2, 3, 4 and 6 coaches, with the same index that
            // pictoOption uses, so start6 is written last of the starts. The starts go out as one
            // block and the shifts as another; they are not interleaved by layout.
            for (QAN::Vec3d& v : m_relativeStartingPosition)
                QAN_SERIALIZE_MEMBER(v);
            for (QAN::Vec3d& v : m_shiftingPosition)
                QAN_SERIALIZE_MEMBER(v);
            QAN_SERIALIZE_MEMBER(m_pictoTrackOffset);
            QAN_SERIALIZE_MEMBER(m_pictoScale);
            return;
        }
        if (m_level == kHelpLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_helpType);
            return;
        }
        if (m_level == kGaugeLevel)
        {
            serializer->endParentSerialize();
            // The coach is written under the same flags as the group's fields, whereas the player
            // of a workout counter below is written without a condition.
            if (serializer->meetsConditionFlags(flags, 0xC3))
                QAN_SERIALIZE_MEMBER(m_coachId);
            serializer->closeCondition();
            return;
        }
        if (m_level == kCounterLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_playerID);
            return;
        }
        // From here the blocks run from general to specific, and several can apply to one widget:
        // a purchase button goes through this one, the change-page one and its own. Each closes a
        // parent before it writes, so their order is the order of derivation and must not be
        // rearranged.
        if (isMenu(m_level))
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_defaultStateID);
            QAN_SERIALIZE_OBJECT(m_collisionBox);
            QAN_SERIALIZE_MEMBER(m_isSensibleToCursor);
            QAN_SERIALIZE_MEMBER(m_DPadSensitive);
            QAN_SERIALIZE_MEMBER(m_cursorFlowLeft);
            QAN_SERIALIZE_MEMBER(m_cursorFlowRight);
            QAN_SERIALIZE_MEMBER(m_cursorFlowUp);
            QAN_SERIALIZE_MEMBER(m_cursorFlowDown);
            QAN_SERIALIZE_MEMBER(m_tag);
            QAN_SERIALIZE_MEMBER(m_userData);
            QAN_SERIALIZE_MEMBER(m_isHandMagnetic);
            QAN_SERIALIZE_MEMBER(m_magnetismOffset);
        }
        if (isChangePage(m_level))
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_connectionID);
            QAN_SERIALIZE_MEMBER(m_isBack);
        }
        if (isCover(m_level))
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_coverType);
        }
        if (m_level == kBuyLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_destinationOK);
            QAN_SERIALIZE_MEMBER(m_destinationOKWii);
            QAN_SERIALIZE_MEMBER(m_destinationFailed);
        }
        // A vote cover writes the lock here just as a song cover does, then goes on to the next
        // block for its song and candidate index.
        if (m_level == kAlbumLevel || m_level == kVoteCoverLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_locked);
        }
        if (m_level == kVoteCoverLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_specifySong);
            QAN_SERIALIZE_MEMBER(m_songName);
            QAN_SERIALIZE_MEMBER(m_voteId);
        }
        if (m_level == kPrelobbyLevel)
        {
            serializer->endParentSerialize();
            // Each value follows the flag that says whether it was given. A song option with the
            // name Foo writes 1 and Foo; without the option, 0 and an empty name are written. The
            // module does the same with m_specifyGameMode.
            QAN_SERIALIZE_MEMBER(m_specifySong);
            QAN_SERIALIZE_MEMBER(m_songName);
            QAN_SERIALIZE_MEMBER(m_specifyGameMode);
            QAN_SERIALIZE_MEMBER(m_gameMode);
            QAN_SERIALIZE_MEMBER(m_prelobbyId);
        }
        if (m_level == kArrowLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_arrowType);
        }
        if (m_level == kCoachLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_lobbyCoach);
            // The same member as a song cover's lock, written at a different place: here it
            // follows the coach, with no change-page or cover fields before it.
            QAN_SERIALIZE_MEMBER(m_locked);
        }
        if (m_level == kLobbySlotLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_lobbySlot);
        }
        if (m_level == kGvxPopupLevel)
        {
            serializer->endParentSerialize();
            QAN_SERIALIZE_MEMBER(m_defaultDuration);
            QAN_SERIALIZE_MEMBER(m_minDuration);
            QAN_SERIALIZE_MEMBER(m_skippable);
        }
        if (m_level == kGvxCheckboxLevel)
        {
            serializer->endParentSerialize();
            // The second copy goes out through a signed local, so a value read back at this point
            // would not reach m_defaultStateID. One state option supplies both copies, which keeps
            // them equal in the cooked data.
            s32 state = s32(m_defaultStateID);
            QAN_SERIALIZE_MEMBER(state);
        }
        if (m_level == kCheckboxLevel)
        {
            // The box cooks its default state a second time; the game keeps
            // that one.
            serializer->endParentSerialize();
            s32 state = s32(m_defaultStateID);
            QAN_SERIALIZE_MEMBER(state);
            QAN_SERIALIZE_MEMBER(m_radioTag);
        }
    }
    void onEvent(QAN::Event* /*event*/) override {}

    int m_level;
    QAN::String8 m_text;
    QAN::LocalisationId m_locId;
    QAN::vector<CookedElementDesc> m_elementsList;
    u32 m_defaultStateID = 0;
    CookedBox m_collisionBox;
    u32 m_isSensibleToCursor = 1;
    s32 m_DPadSensitive = 1;
    QAN::String8 m_cursorFlowLeft;
    QAN::String8 m_cursorFlowRight;
    QAN::String8 m_cursorFlowUp;
    QAN::String8 m_cursorFlowDown;
    QAN::StringID m_tag = QAN::StringID("");
    QAN::String8 m_userData;
    s32 m_isHandMagnetic = 0;
    QAN::Vec2d m_magnetismOffset = QAN::Vec2d(0.0f, 0.0f);
    // Starts as "next", and widgetOption refuses an empty connection, so this is not cooked blank.
    // The radio tag below follows the same rule with its own default.
    QAN::String8 m_connectionID = QAN::String8("next");
    s32 m_isBack = 0;
    QAN::String8 m_radioTag = QAN::String8("No_RadioButton");
    QAN::Vec3d m_relativeStartingPosition[5] = {};
    QAN::Vec3d m_shiftingPosition[5] = {};
    s32 m_pictoTrackOffset = 8;
    QAN::Vec2d m_pictoScale = QAN::Vec2d(0.0f, 0.0f);
    s32 m_helpType = 0;
    s32 m_coverType = 0;
    s32 m_locked = 0;
    s32 m_arrowType = 0;
    // -1 lies outside the 0 to 1 that the coach option takes, so it marks a gauge that was given
    // no coach. m_prelobbyId uses -1 in the same way against its slots 0 to 5. m_voteId starts at
    // 4 instead, a value that the vote option accepts too.
    s32 m_coachId = -1;
    s32 m_playerID = 0;
    s32 m_specifySong = 0;
    QAN::String8 m_songName;
    s32 m_specifyGameMode = 0;
    s32 m_gameMode = 0;
    s32 m_prelobbyId = -1;
    s32 m_lobbyCoach = 0;
    s32 m_lobbySlot = 0;
    s32 m_voteId = 4;
    f32 m_defaultDuration = 5.0f;
    f32 m_minDuration = 1.0f;
    s32 m_skippable = 0;
    QAN::String8 m_destinationOK;
    QAN::String8 m_destinationOKWii;
    QAN::String8 m_destinationFailed;
};

// N gives the class name and, through the constructor, the level; the rest lives in the base.
// Indices 23 and 47, the album cover and the vote cover, thus differ in their names and in level 8
// against 16, and the base turns that number into two different layouts.
template <int N>
class CookedWidget : public CookedWidgetBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedWidget, CookedWidgetBase, QAN::classCRC(kInstanceNames[N]))

public:
    CookedWidget() : CookedWidgetBase(kLevels[N]) {}
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    static QAN::IRTTIObject* CreateNewObjectStatic() { return new (QAN::MemoryId::mId_Serialization) CookedWidget(); }
    static QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where)
    {
        return where ? new (where) CookedWidget() : nullptr;
    }
};

// A page's instance data: the cursors it takes and whether the D-pad moves
// its focus.
class CookedPage : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPage, QAN::ActorComponent, QAN::classCRC("QK_UIPage"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        // The page classes below call or inherit this before any fields of their own, so adding a
        // field to a page shifts their data as well.
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        if (serializer->meetsConditionFlags(flags, 0xC3))
        {
            QAN_SERIALIZE_MEMBER(m_cursorActivationType);
            QAN_SERIALIZE_MEMBER(m_DPadNavigationAllow);
        }
        serializer->closeCondition();
    }
    void onEvent(QAN::Event* /*event*/) override {}

    // The page statement sets these with cursor=0 to 5 and dpad=0 or 1. Left out, both stay at 1.
    u32 m_cursorActivationType = 1;
    s32 m_DPadNavigationAllow = 1;
};

QAN_IMPLEMENT_CREATION(CookedPage, mId_Serialization)

// The song carousel's page: a page's data, then the friendly name of the
// home button it hides while the home group is centred.
class CookedCarouselPage : public CookedPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedCarouselPage, CookedPage, QAN::classCRC("QK_UIPage_CVF_Main"))
    QAN_DECLARE_CREATION()

public:
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedPage);
        // Written with no condition around it, unlike the coach's name on the results page. The
        // statement "page carousel=" with nothing after the sign still makes this class, with an
        // empty name.
        QAN_SERIALIZE_MEMBER(m_homeButtonFriendly);
    }

    QAN::String8 m_homeButtonFriendly;
};

QAN_IMPLEMENT_CREATION(CookedCarouselPage, mId_Serialization)

// Pages of their own class whose data is a page's: the dancer-card list, its
// options and the pages of a card's creation (avatar, country, questions).
inline constexpr const char* kOwnPageNames[] = {"QK_UIPage_Dancercard", "QK_UIPage_Dancercard_Options",
                                                "QK_UIPage_Avatar", "QK_UIPage_Country_Choice", "QK_UIPage_Who",
                                                "QK_UIPage_Leaderboard", "QK_UIPage_PreLobby",
                                                "QK_UIPage_Extra", "QK_UIPage_Sweat_Program",
                                                "QK_UIPage_Sweat_Playlist", "QK_UIPage_Sweat_Recap",
                                                "QK_UIPage_CVF_Sweat", "QK_UIPage_Shop_Archives",
                                                "QK_UIPage_Shop_Archives_Action", "QK_UIPage_Shop_Archives_Status",
                                                "QK_UIPage_Lobby", "QK_UIPage_GVX_VoteSong",
                                                "QK_UIPage_CVF_Shop", "QK_UIPage_Shop_Details",
                                                "QK_UIPage_Shop_BuyConfirmation", "QK_UIPage_Shop_Downloading"};

// Index N gives the class CRC, while the fields and the serialization are CookedPage's. The order
// of the name table is free, because newOwnPage searches it by name. Each name in it also has a
// row in kPlainNames for its template, so a new page class goes into both tables.
template <int N>
class CookedOwnPage : public CookedPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedOwnPage, CookedPage, QAN::classCRC(kOwnPageNames[N]))

public:
    QAN::IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    static QAN::IRTTIObject* CreateNewObjectStatic() { return new (QAN::MemoryId::mId_Serialization) CookedOwnPage(); }
    static QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where)
    {
        return where ? new (where) CookedOwnPage() : nullptr;
    }
};

// Turns a name known at run time into a class chosen at compile time. The fold goes through the
// indices in order and creates the object at the first match; after that made is set and the rest
// of the steps leave it alone. For QK_UIPage_Who four comparisons fail, then the class with N = 4
// is created. No match leaves null, and the caller owns what is returned.
template <std::size_t... I>
CookedPage* newOwnPageOf(const std::string& name, std::index_sequence<I...>)
{
    CookedPage* made = nullptr;
    ((made == nullptr && name == kOwnPageNames[I] ? (made = new (QAN::MemoryId::mId_Serialization) CookedOwnPage<static_cast<int>(I)>())
                                                  : made),
     ...);
    return made;
}

// The page data of a page class with fields of its own; null for any other name.
CookedPage* newOwnPage(const std::string& name)
{
    // The sequence is as long as the table, so a name added there is found with no change here.
    // The carousel, results and world recap pages are absent from the table: they have fields of
    // their own, and pageOrRadioStatement creates them directly.
    return newOwnPageOf(name, std::make_index_sequence<std::size(kOwnPageNames)>());
}

// A menu anchor: the place a carousel puts the covers of one slot.
class CookedAnchor : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedAnchor, QAN::ActorComponent, QAN::classCRC("QK_UIAnchor"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        QAN_SERIALIZE_MEMBER(m_anchorID);
    }
    void onEvent(QAN::Event* /*event*/) override {}

    // Written without a condition. anchorStatement insists on an id from 0 to 46, so a statement
    // can't fall back on this 0 by leaving the id out.
    s32 m_anchorID = 0;
};

QAN_IMPLEMENT_CREATION(CookedAnchor, mId_Serialization)

// The results page's instance data: a page's, then the name of its child
// actor that shows the winner's coach.
class CookedRecapPageData : public CookedPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRecapPageData, CookedPage, QAN::classCRC("QK_UIPage_Recap"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedPage);
        if (serializer->meetsConditionFlags(flags, 0xC3))
            QAN_SERIALIZE_MEMBER(m_actorName);
        serializer->closeCondition();
    }

    // Comes from the coach option, whose mere presence is also what makes pageOrRadioStatement
    // choose this class.
    QAN::String8 m_actorName;
};

QAN_IMPLEMENT_CREATION(CookedRecapPageData, mId_Serialization)

// The online floor's world recap page: a page's data, then the recap's
// tuning through the game's own data class.
class CookedRecapWorldPage : public CookedPage, public QAN::QK_GVX_RecapWorldData
{
    // The two bases share the work: the page side brings the component interface, the class
    // identity and the cursor fields, the data side the tuning that recapWorldOption fills by
    // name. CookedPage alone is declared as the RTTI parent.
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRecapWorldPage, CookedPage, QAN::classCRC("QK_UIPage_GVX_RecapWorld"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(CookedPage);
        // serializeRecapWorld belongs to the gameplay data class, so the order of the tuning
        // fields is defined there and not here. The page's own conditional block is already closed
        // when this one opens.
        if (serializer->meetsConditionFlags(flags, 0xC3))
            serializeRecapWorld(serializer, flags);
        serializer->closeCondition();
    }
};

QAN_IMPLEMENT_CREATION(CookedRecapWorldPage, mId_Serialization)

// A radio group's instance data: whether its last checked option may be
// unchecked, and the name its checkboxes give.
class CookedRadioGroup : public QAN::ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedRadioGroup, QAN::ActorComponent, QAN::classCRC("QK_UIRadioButton"))
    QAN_DECLARE_CREATION()

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    void SerializeImpl(QAN::CSerializerObject* serializer, u32 flags) override
    {
        QAN_SERIALIZE_PARENT(QAN::ActorComponent);
        if (serializer->meetsConditionFlags(flags, 0xC3))
        {
            QAN_SERIALIZE_MEMBER(m_forbidUnchecked);
            QAN_SERIALIZE_MEMBER(m_radioName);
        }
        serializer->closeCondition();
    }
    void onEvent(QAN::Event* /*event*/) override {}

    s32 m_forbidUnchecked = 1;
    // Not the same text as a checkbox's default tag, No_RadioButton. A group and a checkbox that
    // both leave their name out therefore do not carry the same one; matching them takes the name
    // option here and the radio option there.
    QAN::String8 m_radioName = QAN::String8("No_Name");
};

QAN_IMPLEMENT_CREATION(CookedRadioGroup, mId_Serialization)

// The page, radio group, cursor handler, cursor helper, carousel page,
// anchor, reward popup, profile pages, battle transition and results, leaderboard,
// pre-lobby, extras, workout and archives page templates hold nothing of their own.
inline constexpr const char* kPlainNames[][2] = {{"QK_UIPage_Template", "QK_UIPage"},
                                                  {"QK_UIRadioButton_Template", "QK_UIRadioButton"},
                                                  {"QK_UICursorHandler_Template", "QK_UICursorHandler"},
                                                  {"QK_UIArrowCursorHelper_Template", "QK_UIArrowCursorHelper"},
                                                  {"QK_UIHandCursorHelper_Template", "QK_UIHandCursorHelper"},
                                                  {"QK_UIPage_CVF_Main_Template", "QK_UIPage_CVF_Main"},
                                                  {"QK_UIAnchor_Template", "QK_UIAnchor"},
                                                  {"QK_VortaPopup_Template", "QK_VortaPopup"},
                                                  {"QK_UIPage_Dancercard_Template", "QK_UIPage_Dancercard"},
                                                  {"QK_UIPage_Dancercard_Options_Template",
                                                   "QK_UIPage_Dancercard_Options"},
                                                  {"QK_UIPage_Avatar_Template", "QK_UIPage_Avatar"},
                                                  {"QK_UIPage_Country_Choice_Template", "QK_UIPage_Country_Choice"},
                                                  {"QK_UIPage_Who_Template", "QK_UIPage_Who"},
                                                  {"QK_UIPage_Transition_Battle_Template",
                                                   "QK_UIPage_Transition_Battle"},
                                                  {"QK_UIPage_Recap_Battle_Template", "QK_UIPage_Recap_Battle"},
                                                  {"QK_UIPage_Leaderboard_Template", "QK_UIPage_Leaderboard"},
                                                  {"QK_UIPage_PreLobby_Template", "QK_UIPage_PreLobby"},
                                                  {"QK_UIPage_Extra_Template", "QK_UIPage_Extra"},
                                                  {"QK_UIPage_Sweat_Program_Template", "QK_UIPage_Sweat_Program"},
                                                  {"QK_UIPage_Sweat_Playlist_Template", "QK_UIPage_Sweat_Playlist"},
                                                  {"QK_UIPage_Sweat_Recap_Template", "QK_UIPage_Sweat_Recap"},
                                                  {"QK_UIPage_CVF_Sweat_Template", "QK_UIPage_CVF_Sweat"},
                                                  {"QK_UIPage_Shop_Archives_Template", "QK_UIPage_Shop_Archives"},
                                                  {"QK_UIPage_Shop_Archives_Action_Template",
                                                   "QK_UIPage_Shop_Archives_Action"},
                                                  {"QK_UIPage_Shop_Archives_Status_Template",
                                                   "QK_UIPage_Shop_Archives_Status"},
                                                  {"QK_UIPage_Lobby_Template", "QK_UIPage_Lobby"},
                                                  {"QK_UIPage_GVX_VoteSong_Template", "QK_UIPage_GVX_VoteSong"},
                                                  {"QK_UIPage_GVX_RecapWorld_Template", "QK_UIPage_GVX_RecapWorld"},
                                                  {"QK_UIPage_CVF_Shop_Template", "QK_UIPage_CVF_Shop"},
                                                  {"QK_UIPage_Shop_Details_Template", "QK_UIPage_Shop_Details"},
                                                  {"QK_UIPage_Shop_BuyConfirmation_Template",
                                                   "QK_UIPage_Shop_BuyConfirmation"},
                                                  {"QK_UIPage_Shop_Downloading_Template",
                                                   "QK_UIPage_Shop_Downloading"}};


// Row N of kPlainNames holds both names, the template's in column 0 and its component's in column
// 1. Rows can thus be added or moved freely, unlike entries of the parallel widget tables. There
// is no SerializeImpl here, so what gets written is the base template's data.
template <int N>
class CookedPlainTemplate : public QAN::ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI_CRC(CookedPlainTemplate, QAN::ActorComponent_Template,
                                      QAN::classCRC(kPlainNames[N][0]))

public:
    void Serialize(QAN::CSerializerObject* serializer, u32 flags) override { serializer->SerializeGroup(this, flags); }
    QAN::IRTTIObject* CreateNewObject() const override { return CreateNewObjectStatic(); }
    static QAN::IRTTIObject* CreateNewObjectStatic() { return new (QAN::MemoryId::mId_Serialization) CookedPlainTemplate(); }
    static QAN::IRTTIObject* CreatePlacementNewObjectStatic(char* where)
    {
        return where ? new (where) CookedPlainTemplate() : nullptr;
    }
    QAN::ActorComponent* createComponent() const override { return nullptr; }
    u32 getComponentClassCRC() const override { return QAN::classCRC(kPlainNames[N][1]); }
};

// The same search as newOwnPageOf, over the widget table: QK_UIWidgetGroupMenu_Checkbox is index
// 7, so the class with N = 7 is created and its constructor takes level 4 from kLevels. The match
// is exact, letter case included, and an unknown name gives null.
template <std::size_t... I>
CookedWidgetBase* newWidgetOf(const std::string& name, std::index_sequence<I...>)
{
    CookedWidgetBase* made = nullptr;
    ((made == nullptr && name == kInstanceNames[I] ? (made = new (QAN::MemoryId::mId_Serialization) CookedWidget<static_cast<int>(I)>())
                                                   : made),
     ...);
    return made;
}

// Returns a raw pointer that the caller has to hand to an actor; sceneStatement does this before
// it reads the options, so that an option error does not leak the widget. The base type is enough
// for the caller, as the option fields all live in CookedWidgetBase.
CookedWidgetBase* newWidget(const std::string& name)
{
    return newWidgetOf(name, std::make_index_sequence<std::size(kInstanceNames)>());
}

} // namespace Cooked

namespace
{

using namespace Cooked;

// Reads a whole decimal number within a closed range, and writes value only on success, so a
// refused option keeps the old value. strtol stops at the first character it can't use, hence the
// test for the terminator: 12x stops at the x and is refused. An empty text has its terminator at
// the very start and would pass as 0, so it needs its own test.
bool toInt(const std::string& text, long lowest, long highest, s32& value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || v < lowest || v > highest)
        return false;
    value = s32(v);
    return true;
}

// Takes exactly two numbers with one comma: 1.5,2 gives 1.5 and 2, while "1.5," and 1.5,2,3 are
// refused. x and y are written during parsing, so a refused text can leave them changed; the
// callers pass the failure on.
bool toVec2(const std::string& text, f32& x, f32& y)
{
    char* end = nullptr;
    x = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != ',')
        return false;
    const char* second = end + 1;
    y = std::strtof(second, &end);
    return end != second && *end == 0;
}

// Converts the values of text and userData. The words of a statement are split on blanks, so a
// blank can't be typed in a value directly, and TextBoxCook holds the rule for writing one.
QAN::String8 spaced(const std::string& text)
{
    return QAN::String8(TextBoxCook::withSpaces(text).c_str());
}

// Cuts at the first equals sign, so the value may contain more of them: a=b=c gives a and b=c. A
// word without the sign, or with nothing before it, is refused and leaves key and value alone. An
// empty value passes, and each option decides whether it accepts one.
bool split(const std::string& word, std::string& key, std::string& value)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    key = word.substr(0, eq);
    value = word.substr(eq + 1);
    return true;
}

// The character expected after a number depends on its position: a comma after the first two and
// the terminator after the third. Two numbers or four are therefore refused. The components are
// written as they are read, so a failure can leave v partly filled.
bool toVec3(const std::string& text, QAN::Vec3d& v)
{
    char* end = nullptr;
    const char* at = text.c_str();
    f32* fields[] = {&v.m_x, &v.m_y, &v.m_z};
    for (int i = 0; i < 3; ++i)
    {
        *fields[i] = std::strtof(at, &end);
        if (end == at || *end != (i < 2 ? ',' : 0))
            return false;
        at = end + 1;
    }
    return true;
}

// start<coaches>=x,y,z and shift<coaches>=x,y,z for 1, 2, 3, 4 and 6
// coaches; offset=<beats>; scale=<x>,<y>.
bool pictoOption(const std::string& key, const std::string& value, CookedWidgetBase& w)
{
    // The index is a slot of the two position arrays and not the number of coaches: start4 goes to
    // slot 3 and start6 to slot 4. start5 matches nothing, falls through to the end and comes out
    // as a bad option.
    static const char* const kLayouts[] = {"1", "2", "3", "4", "6"};
    for (int i = 0; i < 5; ++i)
    {
        if (key == std::string("start") + kLayouts[i])
            return toVec3(value, w.m_relativeStartingPosition[i]);
        if (key == std::string("shift") + kLayouts[i])
            return toVec3(value, w.m_shiftingPosition[i]);
    }
    if (key == "offset")
        return toInt(value, -1000, 1000, w.m_pictoTrackOffset);
    if (key == "scale")
        return toVec2(value, w.m_pictoScale.m_x, w.m_pictoScale.m_y);
    return false;
}

// Sorts the options by level with early returns: text and loc first, then the levels with a small
// set of their own, then isMenu and isChangePage as gates for what follows. A key that finds no
// taker returns false, which sceneStatement reports. The "assign, true" lines use the comma
// operator to store a value and report success in one expression.
bool widgetOption(const std::string& key, const std::string& value, CookedWidgetBase& w)
{
    s32 n = 0;
    if (key == "text")
        return w.m_text = spaced(value), true;
    // The assignment after && runs only once the number has been accepted, so loc=abc keeps the
    // old id. 0 is allowed here, while the ids of the news lists start at 1.
    if (key == "loc")
        return toInt(value, 0, 0x7FFFFFFF, n) && (w.m_locId = QAN::LocalisationId(u32(n)), true);
    // Stands after text and loc, which a timeline takes as a widget group. Past this line it knows
    // the lane options alone, so a menu key such as box is refused on it.
    if (w.m_level == kPictoLevel)
        return pictoOption(key, value, w);
    // A help bar's type: 0 none, 1 the main bar, 2 the remote's.
    if (w.m_level == kHelpLevel)
        return key == "type" && toInt(value, 0, 2, w.m_helpType);
    // A life gauge's coach: 0 or 1.
    if (w.m_level == kGaugeLevel)
        return key == "coach" && toInt(value, 0, 1, w.m_coachId);
    // The counted player: 0 to 5, the players a remote's lights can name.
    if (w.m_level == kCounterLevel)
        return key == "player" && toInt(value, 0, 5, w.m_playerID);
    // Plain groups and the gold move effect end here. Without this gate they would accept menu
    // options that their layout never writes, and the mistake in the text would go unnoticed.
    if (!isMenu(w.m_level))
        return false;
    // A checkbox has no Focused state to start in.
    if (key == "state")
        return toInt(value, 0, 6, n) && !(w.m_level == kCheckboxLevel && n == 1) &&
               !(w.m_level == kGvxCheckboxLevel && n == 6) &&
               (w.m_defaultStateID = u32(n), true);
    if (key == "box")
        return toVec2(value, w.m_collisionBox.m_width, w.m_collisionBox.m_height);
    if (key == "boxOffset")
        return toVec2(value, w.m_collisionBox.m_centerOffsetX, w.m_collisionBox.m_centerOffsetY);
    if (key == "cursor")
        return toInt(value, 0, 5, n) && (w.m_isSensibleToCursor = u32(n), true);
    if (key == "dpad")
        return toInt(value, 0, 1, w.m_DPadSensitive);
    if (key == "left")
        return w.m_cursorFlowLeft = QAN::String8(value.c_str()), true;
    if (key == "right")
        return w.m_cursorFlowRight = QAN::String8(value.c_str()), true;
    if (key == "up")
        return w.m_cursorFlowUp = QAN::String8(value.c_str()), true;
    if (key == "down")
        return w.m_cursorFlowDown = QAN::String8(value.c_str()), true;
    if (key == "tag")
        return w.m_tag = QAN::StringID(value.c_str()), true;
    if (key == "userData")
        return w.m_userData = spaced(value), true;
    if (key == "magnetic")
        return toInt(value, 0, 1, w.m_isHandMagnetic);
    if (key == "magnetism")
        return toVec2(value, w.m_magnetismOffset.m_x, w.m_magnetismOffset.m_y);
    if (w.m_level == kCheckboxLevel && key == "radio")
        return !value.empty() && (w.m_radioTag = QAN::String8(value.c_str()), true);
    // Cover types 0..20; 9 was never one.
    if (isCover(w.m_level) && key == "cover")
        return toInt(value, 0, 20, w.m_coverType) && w.m_coverType != 9;
    if ((w.m_level == kAlbumLevel || w.m_level == kVoteCoverLevel) && key == "locked")
        return toInt(value, 0, 1, w.m_locked);
    // A vote cover's candidate 0..3 (4: none) and the song it may name.
    if (w.m_level == kVoteCoverLevel && key == "vote")
        return toInt(value, 0, 4, w.m_voteId);
    if (w.m_level == kVoteCoverLevel && key == "song")
        return w.m_songName = QAN::String8(value.c_str()), w.m_specifySong = 1, true;
    // A pre-lobby cover's slot 0..5, and the song and module it may name.
    if (w.m_level == kPrelobbyLevel && key == "prelobby")
        return toInt(value, 0, 5, w.m_prelobbyId);
    if (w.m_level == kPrelobbyLevel && key == "song")
        return w.m_songName = QAN::String8(value.c_str()), w.m_specifySong = 1, true;
    // The flag is raised only after the number has passed the 0 to 18 check, so a refused module
    // is not marked as given. The song options set their flag at once, since they take any name.
    if (w.m_level == kPrelobbyLevel && key == "module")
        return toInt(value, 0, 18, w.m_gameMode) && (w.m_specifyGameMode = 1, true);
    // A lobby coach 0..5 (and its lock), a lobby player slot 0..3.
    if (w.m_level == kCoachLevel && key == "coach")
        return toInt(value, 0, 5, w.m_lobbyCoach);
    if (w.m_level == kCoachLevel && key == "locked")
        return toInt(value, 0, 1, w.m_locked);
    if (w.m_level == kLobbySlotLevel && key == "slot")
        return toInt(value, 0, 3, w.m_lobbySlot);
    // A floor popup's shown and minimum times in seconds, and its skip flag.
    if (w.m_level == kGvxPopupLevel && (key == "duration" || key == "minDuration"))
    {
        char* end = nullptr;
        const f32 seconds = std::strtof(value.c_str(), &end);
        // Written as a negated in-range test so that NaN, for which both comparisons are false, is
        // refused along with 0, negative numbers and anything from 3600 up. The separate empty
        // test is needed because strtof on an empty text stops at the terminator, as a good number
        // does.
        if (value.empty() || *end != 0 || !(seconds > 0.0f && seconds < 3600.0f))
            return false;
        (key == "duration" ? w.m_defaultDuration : w.m_minDuration) = seconds;
        return true;
    }
    if (w.m_level == kGvxPopupLevel && key == "skippable")
        return toInt(value, 0, 1, w.m_skippable);
    // A purchase button's destinations: after a purchase (the console's one
    // is followed), and after a failure.
    if (w.m_level == kBuyLevel && key == "ok")
        return w.m_destinationOK = QAN::String8(value.c_str()), true;
    if (w.m_level == kBuyLevel && key == "okWii")
        return w.m_destinationOKWii = QAN::String8(value.c_str()), true;
    if (w.m_level == kBuyLevel && key == "failed")
        return w.m_destinationFailed = QAN::String8(value.c_str()), true;
    if (w.m_level == kArrowLevel && key == "arrow")
        return toInt(value, 0, 1, w.m_arrowType);
    // The last gate: connection and back belong to the change-page widgets, covers and purchase
    // button included. For the other menu widgets a key that got this far is unknown.
    if (!isChangePage(w.m_level))
        return false;
    if (key == "connection")
        return !value.empty() && (w.m_connectionID = QAN::String8(value.c_str()), true);
    if (key == "back")
        return toInt(value, 0, 1, w.m_isBack);
    return false;
}

// Stores one option of an element statement. A path must be non-empty and fit the maximum length
// of Path before a Path is built from it; the name and the flag take any text, even an empty one.
bool elementOption(const std::string& key, const std::string& value, CookedElementDesc& e)
{
    if (key == "path")
        return !value.empty() && value.size() <= QAN::Path::MaxTextLength && (e.m_elementPath = QAN::Path(value.c_str()), true);
    if (key == "name")
        return e.m_elementName = QAN::String8(value.c_str()), true;
    if (key == "flag")
    {
        // Words split on blanks, so a blank in a flag ("txt level") is
        // written '+'.
        std::string flag = value;
        std::replace(flag.begin(), flag.end(), '+', ' ');
        return e.m_flag = QAN::String8(flag.c_str()), true;
    }
    if (key == "parent")
        return toInt(value, -1, 255, e.m_parentIndex);
    if (key == "bind")
    {
        // parent, child and combine become 0, 1 and 2, and any other word becomes 3, which the
        // next line refuses. The field already holds 3 by then, but the false result ends the
        // statement with an error.
        e.m_bindMode = value == "parent" ? 0u : value == "child" ? 1u : value == "combine" ? 2u : 3u;
        return e.m_bindMode <= 2;
    }
    return false;
}

} // namespace

using namespace Cooked;

// Every class of a positional table, by its index.
template <template <int> class Class, std::size_t... I>
void registerEach(QAN::ObjectFactory& factory, std::index_sequence<I...>)
{
    (factory.RegisterObject<Class<static_cast<int>(I)>>(), ...);
}

void registerTemplates(QAN::ObjectFactory& factory)
{
    registerEach<CookedWidgetTemplate>(factory, std::make_index_sequence<std::size(kTemplateNames)>());
    // After the positional templates: the ticker's own fields replace its plain widget template.
    factory.RegisterObject<CookedNewsFeedTemplate>();
    // These four depend on the same order as the ticker. Their names also stand at indices 51, 54,
    // 60 and 62 of kTemplateNames, so registered before the positional templates they would be the
    // ones replaced, and their extra fields would be lost.
    factory.RegisterObject<CookedRacelinePlayerTemplate>();
    factory.RegisterObject<CookedPlayerPictoTemplate>();
    factory.RegisterObject<CookedNavigationTemplate>();
    factory.RegisterObject<CookedDancerCardScoreTemplate>();
    factory.RegisterObject<CookedElementTemplate>();
    factory.RegisterObject<CookedPictoTemplate>();
    registerEach<CookedPlainTemplate>(factory, std::make_index_sequence<std::size(kPlainNames)>());
}

// The counterpart of registerTemplates for the components of a scene. No class name occurs twice
// in this list, so its order carries no meaning, unlike that of the templates.
void registerComponents(QAN::ObjectFactory& factory)
{
    registerEach<CookedWidget>(factory, std::make_index_sequence<std::size(kInstanceNames)>());
    factory.RegisterObject<CookedPage>();
    factory.RegisterObject<CookedCarouselPage>();
    registerEach<CookedOwnPage>(factory, std::make_index_sequence<std::size(kOwnPageNames)>());
    factory.RegisterObject<CookedAnchor>();
    factory.RegisterObject<CookedRecapPageData>();
    factory.RegisterObject<CookedRecapWorldPage>();
    factory.RegisterObject<CookedRadioGroup>();
}

namespace
{

// "<id>,<id>,...": localisation ids, at least one.
bool newsIds(const std::string& text, QAN::vector<QAN::LocalisationId>& ids)
{
    // Cleared first, so an option given twice replaces the list and does not add to it. A list
    // that fails half way keeps the ids read up to then, and the false result reports the error.
    ids.clear();
    size_t at = 0;
    // The bound includes the size itself so that an empty piece after a last comma is seen. For
    // 12,34 the pieces start at 0 and 3, then at becomes 6, past the size of 5, and the loop ends.
    // For "12," the second piece starts at 3, is empty and is refused by toInt; an empty text
    // fails on its first piece in the same way.
    while (at <= text.size())
    {
        // Without a further comma find returns npos, the largest size there is; min turns that
        // into the end of the text, so the last number is cut out like the others.
        const size_t comma = std::min(text.find(',', at), text.size());
        s32 id = 0;
        if (!toInt(text.substr(at, comma - at), 1, 0x7FFFFFFF, id))
            return false;
        ids.push_back(QAN::LocalisationId(u32(id)));
        at = comma + 1;
    }
    return !ids.empty();
}

// A navigation tuning field by its name without "m_"; null for none.
f32* navigationField(const std::string& key, QAN::QK_GVX_WorldMapNavigationTuning& t)
{
    // Pairs an option name with an address inside t, which lets the caller parse straight into the
    // field. The table is built anew on each call because the addresses belong to the object
    // passed in; the returned pointer stays good as long as that object does, not just as long as
    // the table.
    const std::pair<const char*, f32*> fields[] = {
        {"offsetMinSpeedToDisplayDancerCard", &t.m_offsetMinSpeedToDisplayDancerCard},
        {"offsetMinSpeed", &t.m_offsetMinSpeed},
        {"offsetMinRelevantSpeed", &t.m_offsetMinRelevantSpeed},
        {"offsetMaxSpeed", &t.m_offsetMaxSpeed},
        {"offsetAcceleration", &t.m_offsetAcceleration},
        {"offsetDeceleration", &t.m_offsetDeceleration},
        {"snapSpeed", &t.m_snapSpeed},
        {"snapHysteresis", &t.m_snapHysteresis},
        {"cursorHysteresis", &t.m_cursorHysteresis},
        {"touchscreenHysteresis", &t.m_touchscreenHysteresis},
        {"dragAndDropAccelBlendCoef", &t.m_dragAndDropAccelBlendCoef},
        {"dragAndDropDecelBlendCoef", &t.m_dragAndDropDecelBlendCoef},
        {"dragAndDropDecelDetectionThreshold", &t.m_dragAndDropDecelDetectionThreshold},
        {"dragAndDropDecelIgnoreTime", &t.m_dragAndDropDecelIgnoreTime},
        {"boundPower", &t.m_boundPower}};
    for (const auto& [name, field] : fields)
        if (key == name)
            return field;
    return nullptr;
}

} // namespace

// Gives two answers: handled says whether the component is a widget template of this module, the
// result whether the option was taken. Handled with a false result is a bad option; not handled
// leaves the component to the caller. The templates with fields of their own are asked for their
// keys first, and mode then works on them as on the plain ones.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled)
{
    // The casts work on the address because a failed pointer cast gives null, where a reference
    // cast would throw.
    auto* widget = dynamic_cast<CookedWidgetTemplateBase*>(&component);
    handled = widget != nullptr;
    if (auto* news = dynamic_cast<CookedNewsFeedTemplate*>(&component); news && (key == "common" || key == "progression"))
        return newsIds(value, key == "common" ? news->m_commonNews : news->m_progressionNews);
    // rows=<x of row 0>,<y of row 0>,<distance between rows>
    if (auto* rows = dynamic_cast<CookedRacelinePlayerTemplate*>(&component); rows && key == "rows")
    {
        // A vector is borrowed just to reuse toVec3: its parts are the x and y of row 0 and the
        // distance between rows, not a point in space. The template is changed once all three have
        // been read, so rows=100,200 fails and leaves it as it was.
        QAN::Vec3d v;
        if (!toVec3(value, v))
            return false;
        rows->m_racelineFirstPosX = v.m_x;
        rows->m_racelineFirstPosY = v.m_y;
        rows->m_racelineOffsetY = v.m_z;
        return true;
    }
    // A key that names no tuning field is not an error yet: it falls through, so that mode still
    // reaches the last line. A field's number has to be finite, which refuses infinities and NaN.
    if (auto* nav = dynamic_cast<CookedNavigationTemplate*>(&component))
        if (f32* field = navigationField(key, nav->m_tuning))
            return QANTools::cookFloat(value, *field) && std::isfinite(*field);
    // offset=<x>,<y>: the score card from its picto
    if (auto* card = dynamic_cast<CookedDancerCardScoreTemplate*>(&component); card && key == "offset")
        return toVec2(value, card->m_offset.m_x, card->m_offset.m_y);
    return widget && key == "mode" && toInt(value, -1, 5, widget->m_modeType);
}

// Returns false only together with an error text. A null component, one that is not an element, an
// empty statement or another first word gives handled false and a true result: nothing went wrong,
// and the statement is still the caller's to deal with.
bool templateStatement(const std::vector<std::string>& words, QAN::ActorComponent_Template* component,
                       bool& handled, std::string& error)
{
    auto* element = dynamic_cast<CookedElementTemplate*>(component);
    handled = element != nullptr && !words.empty() && words[0] == "trigger";
    if (!handled)
        return true;
    if (words.size() != 3)
        return error = "expected 'trigger <trigger id> <animation id>'", false;
    // Added after the word count has been checked, so a malformed statement leaves no half-filled
    // row. The reference is finished with before the list can grow again and move its entries.
    CookedTrigger& entry = element->m_triggerInterface.emplace_back();
    entry.m_UITriggerID = QAN::StringID(words[1].c_str());
    entry.m_animID = QAN::StringID(words[2].c_str());
    return true;
}

namespace
{

// "anchor id=<0..46>".
bool anchorStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error)
{
    // The anchor goes to the actor before its option is checked, so that the error path does not
    // leak it. In the condition below, the size test has to lead, since words[1] exists only in a
    // statement of two words.
    auto* anchor = new (QAN::MemoryId::mId_Serialization) CookedAnchor();
    actor->AddComponent(anchor, 0);
    std::string key, value;
    if (words.size() != 2 || !split(words[1], key, value) || key != "id" || !toInt(value, 0, 46, anchor->m_anchorID))
        return error = "expected 'anchor id=<0..46>'", false;
    return true;
}

// A world recap page's tuning: a field's name without its "m_" and a
// finite number, "curve=<t>:<v>,..." (the flight's easing, linear between
// points given in rising time) or "star=<actor file>".
bool recapWorldOption(const std::string& key, const std::string& value, CookedRecapWorldPage& page)
{
    // Names and addresses are paired as in navigationField, here for the members inherited from
    // the recap data class. A name that matches returns at once, so a bad number for it is an
    // error and is not tried as a star or a curve.
    const std::pair<const char*, f32*> floats[] = {
        {"step_PictoAppear", &page.m_step_PictoAppear},
        {"step_JaugeAppear", &page.m_step_JaugeAppear},
        {"step_StarsAppearLocal", &page.m_step_StarsAppearLocal},
        {"step_StarsAppearOthers", &page.m_step_StarsAppearOthers},
        {"step_StarsPauseLocal", &page.m_step_StarsPauseLocal},
        {"step_StarsPauseOthers", &page.m_step_StarsPauseOthers},
        {"step_JaugeAnim", &page.m_step_JaugeAnim},
        {"startAnimOffset", &page.m_startAnimOffset},
        {"startAnimOffsetLocal", &page.m_startAnimOffsetLocal},
        {"startAnimOffsetLocalCrown", &page.m_startAnimOffsetLocalCrown},
        {"startAnimOffsetCrown", &page.m_startAnimOffsetCrown},
        {"starMoveDelayMin", &page.m_starMoveDelayMin},
        {"starMoveDelayMax", &page.m_starMoveDelayMax},
        {"starLocalScaleFactor", &page.m_starLocalScaleFactor},
        {"starScaleFactor", &page.m_starScaleFactor},
        {"starsSpeedFactor", &page.m_starsSpeedFactor},
        {"starsDestOffsetLeft", &page.m_starsDestOffsetLeft},
        {"starsDestOffsetRight", &page.m_starsDestOffsetRight},
        {"starsDestOffsetY", &page.m_starsDestOffsetY}};
    for (const auto& [name, field] : floats)
        if (key == name)
            return QANTools::cookFloat(value, *field) && std::isfinite(*field);
    if (key == "star")
        return !value.empty() && (page.m_pictoStarActorPath = QAN::Path(value.c_str()), true);
    if (key != "curve" || value.empty())
        return false;
    // The points are gathered in a local list and copied to the page after the loop, so a curve
    // with a bad point leaves the page's curve untouched.
    QAN::vector<QAN::Spline::SplinePoint> points;
    size_t at = 0;
    // The text 0:0,0.5:0.8,1:1 gives three points, at times 0, 0.5 and 1. Each piece is cut at its
    // comma and then at its colon. A trailing comma leaves an empty piece, which has no colon and
    // is refused.
    while (at <= value.size())
    {
        const size_t comma = std::min(value.find(',', at), value.size());
        const std::string pair = value.substr(at, comma - at);
        const size_t colon = pair.find(':');
        f32 t = 0.0f, v = 0.0f;
        // The order of these tests counts: the colon must exist before its position is used to cut
        // the piece, and both numbers must be read before they are checked and compared. Times
        // have to rise strictly, so 0:0,0:1 is refused at its second point; the test for an empty
        // list lets the first one through.
        if (colon == std::string::npos || !QANTools::cookFloat(pair.substr(0, colon), t) ||
            !QANTools::cookFloat(pair.substr(colon + 1), v) || !std::isfinite(t) || !std::isfinite(v) ||
            (!points.empty() && t <= points.back().m_time))
            return false;
        QAN::Spline::SplinePoint& point = points.emplace_back();
        point.m_time = t;
        // The curve has one value per time. It goes into x, and y and z stay at 0.
        point.m_vp = QAN::Vec3d(v, 0.0f, 0.0f);
        at = comma + 1;
    }
    page.m_stars2JaugeTranslationCurve.m_points = points;
    return true;
}

// "page [cursor=0..5] [dpad=0|1] [carousel=<home button> | coach=<child actor> | class=<page class>]"
// (a carousel makes it the song carousel's page, a coach the results page's,
// a class one of the pages of their own class listed above, or the world
// recap page followed by its tuning) and "radiogroup [name=<text>] [forbid=0|1]".
bool pageOrRadioStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error)
{
    // Any other first word is taken as a radio group; sceneStatement lets just these two words
    // through.
    const bool page = words[0] == "page";
    std::string home;
    bool carousel = false;
    bool recap = false;
    std::string ownClass;
    // The first of two passes. The options decide which class is created, so they have to be
    // looked through before an object exists to store the others in. A radio group has one class
    // and skips this pass.
    for (size_t i = 1; page && i < words.size(); ++i)
    {
        if (words[i].rfind("class=", 0) == 0)
            ownClass = words[i].substr(6);
        if (words[i].rfind("carousel=", 0) == 0)
        {
            carousel = true;
            home = words[i].substr(9);
        }
        recap = recap || words[i].rfind("coach=", 0) == 0;
    }
    // Counts the kinds asked for: a carousel with a coach gives 2 and is refused, while a
    // statement with none gives 0 and ends as a plain page. The later branches rely on this, since
    // they test the kinds one after another and would silently drop the second.
    if (int(carousel) + int(recap) + int(!ownClass.empty()) > 1)
        return error = "a page is a carousel's, the results page or of its own class, not two of them", false;
    // The two typed pointers refer to the same object as pageData, and are null unless that kind
    // of page was chosen. The option loop goes through them to reach fields that CookedPage
    // doesn't have.
    CookedRecapPageData* recapData = nullptr;
    CookedRecapWorldPage* recapWorld = nullptr;
    CookedPage* pageData = nullptr;
    if (carousel)
    {
        auto* carouselPage = new (QAN::MemoryId::mId_Serialization) CookedCarouselPage();
        carouselPage->m_homeButtonFriendly = QAN::String8(home.c_str());
        pageData = carouselPage;
    }
    else if (recap)
        pageData = recapData = new (QAN::MemoryId::mId_Serialization) CookedRecapPageData();
    else if (ownClass == "QK_UIPage_GVX_RecapWorld")
        pageData = recapWorld = new (QAN::MemoryId::mId_Serialization) CookedRecapWorldPage();
    else if (!ownClass.empty())
    {
        pageData = newOwnPage(ownClass);
        // Nothing has been allocated or given to the actor at this point, so the early return has
        // nothing to clean up.
        if (pageData == nullptr)
            return error = "no page class '" + ownClass + "'", false;
    }
    else if (page)
        pageData = new (QAN::MemoryId::mId_Serialization) CookedPage();
    // From here exactly one of pageData and radio is set, and page tells which. The loop below
    // tests page or one of the typed pointers before it uses either.
    CookedRadioGroup* radio = page ? nullptr : new (QAN::MemoryId::mId_Serialization) CookedRadioGroup();
    // Owned by the actor from here, so an error below frees it too.
    actor->AddComponent(page ? static_cast<QAN::ActorComponent*>(pageData) : radio, 0);
    // The second pass stores the values. carousel and class did their work in the first, so here
    // they are merely accepted. For a world recap page the remaining keys go to recapWorldOption,
    // which refuses what it doesn't know; its branch must therefore come after cursor, dpad and
    // class.
    for (size_t i = 1; i < words.size(); ++i)
    {
        std::string key, value;
        s32 n = 0;
        bool ok = split(words[i], key, value);
        if (ok && page && key == "cursor")
            ok = toInt(value, 0, 5, n) && (pageData->m_cursorActivationType = u32(n), true);
        else if (ok && page && key == "dpad")
            ok = toInt(value, 0, 1, pageData->m_DPadNavigationAllow);
        else if (ok && page && (key == "carousel" || key == "class"))
            ok = true;
        else if (ok && recapWorld)
            ok = recapWorldOption(key, value, *recapWorld);
        else if (ok && recap && key == "coach")
            ok = !value.empty() && (recapData->m_actorName = QAN::String8(value.c_str()), true);
        else if (ok && !page && key == "name")
            ok = !value.empty() && (radio->m_radioName = QAN::String8(value.c_str()), true);
        else if (ok && !page && key == "forbid")
            ok = toInt(value, 0, 1, radio->m_forbidUnchecked);
        else
            ok = false;
        // The first bad word ends the statement. The component stays on the actor with the options
        // read so far, and the error names the word.
        if (!ok)
            return error = "bad option '" + words[i] + "' for " + words[0], false;
    }
    return true;
}

} // namespace

// Carries out a page, radiogroup, anchor, widget or element statement. words must hold at least
// the statement's name, as words[0] is read at once. A first word that is none of the first four
// is treated as an element, so the caller has to send just these five here. When the result is
// false, error holds the message.
bool sceneStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error)
{
    if (!actor)
        return error = "'" + words[0] + "' follows an actor", false;
    if (words[0] == "page" || words[0] == "radiogroup")
        return pageOrRadioStatement(words, actor, error);
    if (words[0] == "anchor")
        return anchorStatement(words, actor, error);
    CookedWidgetBase* widget = nullptr;
    if (words[0] == "widget")
    {
        // The size is tested first, so words[1] is read only if it exists. A missing class name
        // and an unknown one both leave null and end in the same error, with the actor untouched.
        widget = words.size() >= 2 ? newWidget(words[1]) : nullptr;
        if (!widget)
            return error = "expected 'widget <widget group class> [options]'", false;
        actor->AddComponent(widget, 0);
        // Options start at word 2, behind the class name. Each is applied as it is read, so one
        // given twice keeps its last value.
        for (size_t i = 2; i < words.size(); ++i)
        {
            std::string key, value;
            if (!split(words[i], key, value) || !widgetOption(key, value, *widget))
                return error = "bad option '" + words[i] + "' for " + words[1], false;
        }
        return true;
    }
    // The loop has no break, so the last widget in the actor's component list wins: on an actor
    // with two widgets the elements go to the later one. Casting to the common base finds a widget
    // of any index without knowing its class.
    for (QAN::ActorComponent* component : actor->getComponents())
        if (auto* w = QAN::DynamicCast<CookedWidgetBase>(component))
            widget = w;
    if (!widget)
        return error = "'element' follows a 'widget'", false;
    // Appended before its options are read, so the list keeps the order of the statements. The
    // reference holds through the loop, which adds nothing to the list.
    CookedElementDesc& element = widget->m_elementsList.emplace_back();
    for (size_t i = 1; i < words.size(); ++i)
    {
        std::string key, value;
        if (!split(words[i], key, value) || !elementOption(key, value, element))
            return error = "bad option '" + words[i] + "' for element", false;
    }
    // Tested after the loop because the options may come in any order. The path is the one option
    // an element can't do without; the others have defaults.
    if (element.m_elementPath.isEmpty())
        return error = "an element needs path=<actor file>", false;
    return true;
}

} // namespace WidgetCook
} // namespace QANTools
