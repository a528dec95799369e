#pragma once

// The text box components in readable sources.
//
// In an actor template, after 'component TextBoxComponent_Template' or
// 'component MultiTextBoxComponent_Template':
//   style [font=<path>] [size=<f>] [color=<AARRGGBB>] [shadow=<x>,<y>]
//         [shadowColor=<AARRGGBB>] [halign=<-1..3>] [valign=<-1..3>]
//         [anchor=<-1..8>] [lineSpacing=<f>]
//                         one style of the list, in order (the first one
//                         replaces the template's default style)
//
// In a scene, after an 'actor' line:
//   text [options]        the actor's text box instance
//   multitext             the actor's multi text box (its entries follow)
//   entry [options]       one entry of the multi text box above
// options: style=<n> offset=<x>,<y>[,<z> for entries] scale=<x>,<y>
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

// True when the component template holds a style list.
bool hasStyles(const QAN::ActorComponent_Template* component);
// A 'style' statement (its words after "style") for that component;
// `first` clears the default style before the new one is added.
bool styleStatement(const std::vector<std::string>& options, QAN::ActorComponent_Template& component, bool first,
                    std::string& error);
// A 'text', 'multitext' or 'entry' statement of a scene for the actor.
bool sceneStatement(const std::vector<std::string>& words, QAN::Actor* actor, std::string& error);

} // namespace TextBoxCook
} // namespace QANTools
