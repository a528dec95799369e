#pragma once

// Widget groups, menu widgets and their elements in readable sources.
//
// The cooker writes them through classes of its own with the game's class
// names and the same fields in the same order (the game's classes live in
// the application library, which the cooker does not link; a round-trip
// test holds the two together).
//
// In an actor template:
//   component QK_UIWidgetGroup_Template|QK_UIWidgetGroupHUD_Template|
//             QK_UIWidgetGroupMenu_Template|QK_UIWidgetGroupMenu_ChangePage_Template|
//             QK_UIWidgetGroupMenu_Button_Home_Template|QK_PictoTimeline_Template|
//             QK_UIWidgetGroupHUD_Lyrics_Template|QK_UIWidgetGroupMenu_Checkbox_Template|
//             QK_UIWidgetGroupHUD_Player_Template|QK_UIWidgetGroupMenu_Cover_Template|
//             QK_UIWidgetGroupMenu_CoverSong_Template|QK_UIWidgetGroupMenu_CoverContainer_Template|
//             QK_UIWidgetGroupMenu_CoverAlbum_Template|QK_UIWidgetGroupMenu_CVFArrow_Template|
//             QK_UIWidgetGroupMenu_Button_Extras_Template|
//             QK_UIWidgetGroupMenu_CoverSongVoteGVX_Template [mode=-1..5]
//   component QK_NewsFeedComponent_Template [mode=-1..5] [common=<id>,...]
//             [progression=<id>,...]       the news ticker's localised news
//   component QK_UIPage_Template|QK_UIRadioButton_Template|QK_UIPage_CVF_Main_Template|
//             QK_UIAnchor_Template|QK_UIPage_Extra_Template|QK_UIPage_Shop_Archives_Template|
//             QK_UIPage_Shop_Archives_Action_Template|QK_UIPage_Shop_Archives_Status_Template|
//             QK_UIPage_GVX_VoteSong_Template|QK_UIPage_Shop_Details_Template|
//             QK_UIPage_Shop_BuyConfirmation_Template|QK_UIPage_Shop_Downloading_Template
//   component QK_UIWidgetElement_Template|QK_PictoComponent_Template
//   trigger <trigger id> <animation id>    one entry of the element above
//
// In a scene, after an 'actor' line:
//   widget <QK_UIWidgetGroup|QK_UIWidgetGroupHUD|QK_UIWidgetGroupMenu|
//           QK_UIWidgetGroupMenu_ChangePage|QK_UIWidgetGroupMenu_Button_Home|QK_PictoTimeline|
//           QK_UIWidgetGroupHUD_Lyrics|QK_UIWidgetGroupMenu_Checkbox|QK_UIWidgetGroupHUD_Player|
//           QK_UIWidgetGroupMenu_Cover|QK_UIWidgetGroupMenu_CoverSong|QK_UIWidgetGroupMenu_CoverContainer|
//           QK_UIWidgetGroupMenu_CoverAlbum|QK_UIWidgetGroupMenu_CVFArrow|
//           QK_UIWidgetGroupMenu_Button_Extras|QK_NewsFeedComponent|
//           QK_UIWidgetGroupMenu_CoverSongVoteGVX>
//          [text=<text, '_' for a space>] [loc=<id>]
//          menu widgets: [state=0..6] [box=<w>,<h>] [boxOffset=<x>,<y>]
//          [cursor=0..5] [dpad=0|1] [left=|right=|up=|down=<actor name>]
//          [tag=<text>] [userData=<text>] [magnetic=0|1] [magnetism=<x>,<y>]
//          change-page widgets and covers: [connection=<name>] [back=0|1]
//          covers: [cover=0..20, not 9] (the cover type); the song cover
//          QK_UIWidgetGroupMenu_CoverAlbum: [locked=0|1]
//          QK_UIWidgetGroupMenu_CoverSongVoteGVX: [locked=0|1] [vote=0..4]
//          (the candidate; 4 none) [song=<map name>]
//          QK_UIWidgetGroupMenu_CVFArrow: [arrow=0|1] (left, right)
//          QK_UIWidgetGroupMenu_Checkbox: [radio=<radio group name>]; its
//          state (not 1) is cooked a second time as the box's own
//          QK_PictoTimeline: [start<n>=<x>,<y>,<z>] [shift<n>=<x>,<y>,<z>]
//          for n = 1, 2, 3, 4, 6 coaches; [offset=<beats>] [scale=<x>,<y>]
//          QK_UIWidgetGroupHUD_LifeGauge: [coach=0|1] (the battle coach it
//          shows); QK_UIWidgetGroupHUD_Battle: the group's options only
//          QK_UIWidgetGroupMenu_PartyMasterRemote (a party master's choice
//          panel): the menu widget's options only
//   element path=<actor file> [name=<text>] [flag=<text>] [parent=<index>]
//          [bind=parent|child|combine]     one element of the widget above
//   page [cursor=0..5] [dpad=0|1]          a page's instance data
//        [carousel=<home button>]           the song carousel's page, with
//                                           the friendly name of its home
//                                           button (may be empty)
//   anchor id=<0..46>                      a menu anchor (carousel slots)
//   radiogroup [name=<text>] [forbid=0|1]  a radio group's instance data

#include <string>
#include <vector>

namespace QAN
{
class Actor;
class ActorComponent_Template;
class ObjectFactory;
} // namespace QAN

namespace QANTools
{
namespace WidgetCook
{

// The widget template classes, as the cooker writes them.
void registerTemplates(QAN::ObjectFactory& factory);
// The widget instance classes a placed actor may carry.
void registerComponents(QAN::ObjectFactory& factory);
// A 'trigger' statement for the last component of a template; `handled`
// false when the component is no element template.
bool templateStatement(const std::vector<std::string>& words, QAN::ActorComponent_Template* component,
                       bool& handled, std::string& error);
// An option of a widget template; `handled` false when it is none.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled);
// A 'widget', 'element', 'page' or 'radiogroup' statement of a scene for
// the actor.
bool sceneStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error);

} // namespace WidgetCook
} // namespace QANTools
