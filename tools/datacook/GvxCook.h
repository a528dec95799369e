#pragma once

// The online dance floor's world map in readable sources.
//
// In an actor template:
//   component QK_GVX_WorldMapComponent_Template [center=<x>,<y>,<z>]
//             [appear=<chance>] [activeBlink=<s>] [inactiveBlink=<s>]
//             [extra=<band>] [circleScale=<k>] [scrollSpeed=<units/s>]
//             [waves=<n>] [waveRange=<units>] [waveSlope=<k>]
//             [waveSpeed=<units/s>] [waveGrowth=<chance>]
//   theme [radius=<r>] [exp=<e>] [axis=<x>,<y>,<z>]      opens a theme
//   date day=<1..31> [month=<1..12>] [year=<full year>]  a day of that theme
//   colors active|inactive|low|medium|happy|wave|white <RRGGBBAA> ...
//   point <x>,<y>[,<z>] <activity 0..3>
//   grid <x>,<y> <dx>,<dy>      where the next 'row' lines start, their step
//   row <cells>                 one line of points going right from the grid's
//                               x: '0'..'3' a point of that activity, '.' none;
//                               each row is one step below the previous one
//
// The player pictos of a world-map page:
//   component QK_GVX_PlayerPictoComponent_Template [fake=0|1] [preview=<map kind 0..4>]
//             [youhouMin=<s>] [youhouMax=<s>] [scaleClassic=<k>] [scaleWorld=<k>]
//             [scaleLocalWorld=<k>] [scaleTop3=<k>] [centerRange=<units>]
//   slot world|session <x>,<y>[,<z>] [<rank type 0..2>]   a ranking slot, best first

#include <string>
#include <vector>

namespace QAN
{
class ActorComponent_Template;
class ObjectFactory;
} // namespace QAN

namespace QANTools
{
namespace GvxCook
{

void registerTemplates(QAN::ObjectFactory& factory);
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& component,
                    bool& handled);
bool templateStatement(const std::vector<std::string>& words, QAN::ActorComponent_Template* component, bool& handled,
                       std::string& error);

} // namespace GvxCook
} // namespace QANTools
