#pragma once

// The text box components in readable sources.
//
// The UI components in readable sources.
//
// In an actor template:
//   component UIComponent_Template|UITextBox_Template [is2D=0|1]
//         [showFade=<s>] [hideFade=<s>]
//
// UI items and menus: in an actor template
//   component UIItemBasic_Template|UIItemCheck_Template|UIItemTextField_Template
//         [blinkScale=<f>] [blinkPeriod=<s>] [ignoreBlink=0|1]
//         [animSelected=<name>] [animUnselected=<name>]
//         [colorSelected=<AARRGGBB>] [colorUnselected=<AARRGGBB>]
//         check items also [colorSelectedChecked=..] [colorUnselectedChecked=..]
//   component UIMenuBasic_Template
// and in a scene, for the actor (UI options as for 'ui'):
//   uimenu [type=<menu type>] [default=<friendly name>] [back=<friendly name>]
//   uiitem [style=<selected text style>]
//   uicheck [style=..] [checked=0|1] [checkbox=0|1]
//   uifield [style=..] [password=0|1] [maxchar=<n>] [dialog=<title_with_underscores>]
//         [keyboard=0|1|2]
//
// In an actor template, after 'component TextBoxComponent_Template',
// 'component MultiTextBoxComponent_Template' or 'component UITextBox_Template':
//   style [font=<path>] [size=<f>] [color=<AARRGGBB>] [shadow=<x>,<y>]
//         [shadowColor=<AARRGGBB>] [halign=<-1..3>] [valign=<-1..3>]
//         [anchor=<-1..8>] [lineSpacing=<f>]
//                         one style of the list, in order (the first one
//                         replaces the template's default style)
//
// The render box and the text fit in readable sources.
//
// In an actor template:
//   component RenderBoxComponent_Template [is2D=0|1] [borders=<l>,<r>,<t>,<b>]
//         [atlas=<9 indices>] [rotate=<9 degrees>] [tile=<top>,<bottom>,<left>,<right>]
//         [uvToDistance=<x>,<y>] [zOffset=<f>] [shadow=<x>,<y>,<z>] [shadowAlpha=<f>]
//         [shadowFront=0|1] [invertShadow=0|1] [addBorders=0|1] [anchored=0|1]
//         [back=<texture>] [backAlpha=<texture>] [front=<texture>]
//                         (lists are comma-separated; parts in the order
//                         top-left to bottom-right, row by row)
//   component TextAnimScaleComponent_Template [baseSize=<x>,<y>]
//         [baseAnchor=<x>,<y>] [margins=<horizontal>,<vertical>]
//         [inputX=<name>] [inputY=<name>]
//
// In a scene, after an 'actor' line:
//   box [size=<x>,<y>] [offset=<x>,<y>] [uvRatio=<x>,<y>] [uvTranslation=<x>,<y>]
//       [uvSpeed=<x>,<y>] [uvRotation=<rad>] [uvRotationSpeed=<rad/s>]
//       [uvPivot=<x>,<y>] [color=<AARRGGBB>]     the actor's render box
//   fit [active=0|1] [margins=<top>,<left>,<right>,<bottom>] [scale=0..3]
//       [minimum=<x>,<y>] [autoFill=0|1] [autoFillRepositioned=0|1]
//       [contained=<path>;<path>...] [repositioned=<path>;...]
//                         the actor's text fit
//
// In a scene, after an 'actor' line:
//   text [options]        the actor's text box instance
//   multitext             the actor's multi text box (its entries follow)
//   entry [options]       one entry of the multi text box above
//   ui [ui options]       the actor's UI component instance
//   uitext [ui options] [uitext options]   the actor's UI text box
//   simpletext [text=] [loc=] [box=<w>,<h>] [size=] [color=<AARRGGBB>]
//         [background=<AARRGGBB>] [center=0|1]    the actor's simple text
//   bind <parent name> [offset=<x>,<y>[,<z>]] [scale=parent|child|combine]
//                         the actor's initial bind to an actor of the scene
//                         listed before it (the UI hierarchy)
// ui options: transition=0|1 display=0|1 mask=0..3 screen=<w>,<h>
// uitext options: style=<n> size=<f> offset=<x>,<y> scale=<x>,<y>
//   maxWidth=<f> area=<x>,<y> text=<text, '_' for a space> lines=<n>
//   loc=<id> scrollSpeed=<f> scrollWait=<s> scrollEffect=<name>
//   scrollOnce=0|1 scrollType=<-1..2> color=<AARRGGBB>
//   shadowColor=<AARRGGBB> shadow=<x>,<y> lineSpacing=<f> fit=0|1
//   sizeMin=<f> dots=0|1 halign=<-1..2> valign=<-1..2> anchor=<-1..8>
// text box options: style=<n> offset=<x>,<y>[,<z> for entries] scale=<x>,<y>
//   area=<x>,<y> maxWidth=<f> text=<text, '_' for a space> loc=<id>
//   fit=<0|1> scrollSpeed=<f> scrollWait=<s> scrollEffect=<name>
//   scrollType=<-1..2> color=<AARRGGBB> halign=<-1..2> valign=<-1..2>
//   anchor=<-1..8> (entries only)

#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{
class Actor;
class ActorComponent_Template;
} // namespace QAN

namespace QANTools
{
namespace TextBoxCook
{

// A text written with '_' for each space, with its spaces back. Inside a
// markup tag ("[icon:button_a]", "[fx:name]") the underscores stay: they
// belong to the names the tag gives.
std::string withSpaces(std::string text);

// True when the component template holds a style list.
bool hasStyles(const QAN::ActorComponent_Template* component);
// A 'style' statement (its words after "style") for that component;
// `first` clears the default style before the new one is added.
bool styleStatement(const std::vector<std::string>& options, QAN::ActorComponent_Template& component, bool first,
                    std::string& error);
// An option of a UI component template; `handled` false when the component
// is no UI component template.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled);
// A 'text', 'multitext', 'entry', 'ui', 'uitext', 'simpletext', 'bind',
// 'uimenu', 'uiitem', 'uicheck' or 'uifield' statement of a scene for the
// actor.
bool sceneStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error);

} // namespace TextBoxCook
} // namespace QANTools
