#pragma once

#include "core/Types.h"
#include "core/serializer/ObjectFactory.h"

#include <string>
#include <vector>

namespace QAN
{
class Actor_Template;
class QK_Timeline_Template;
} // namespace QAN

// Song timelines from a small text description, written with the engine's own
// serializer as the actor template file the game loads (one timeline
// component template), with or without size words, and read back by the
// engine's own readers.
//
// Source: one statement a line, '#' starts a comment. Fields are key=value;
// a value with spaces is written in double quotes (no quote inside). Fields
// left out keep their defaults.
//   song "<name>"
//   general qkVersion= aepPath= aeComp= firstSignatureBeat=
//   analyser windowSize= windowHop= rmsThreshold= rmsIncrease= rmsDecrease=
//            yinThreshold= pitchLow= pitchHigh= historySpan= meanWindow=
//            meanVariation= noPitchScoring=
//   note start= end= pitch= rms= tolStart= tolEnd= tolPitchLow= tolPitchHigh= tolSemitones=
//   layer id= name= type= position= color=
//   picto start= name= layer= texture=
//   move | kinectmove  name= layer= classifier= start= end= gold= energy= aq= sweat=
//   lyric text= layer= ending= start= end=
//   block id= start= end= layer= model= color=
//     param <int|uint|float|string|bool> value=    (appends to the block, or
//     param beatflag low= medium= high=             sets the default of the
//     param <flag|enum> value= type=                last paramtype)
//     param none                                    (the invalid class id)
//   modelmove | kinectmodelmove  name= length= subdivisions= color= slack=
//            slackPS3= slackWiiU= capacity= stability= golden= aq= sweat= energyEval=
//            (kinect also) scoreOffset= scoreScale= scoreSmoothing= scoringMode=
//            scoreOffsetDurango= scoreScaleDurango= scoreSmoothingDurango=
//            scoringModeDurango= disableEnergy= disableEnergyDurango=
//   modelpicto name=
//   modelblock name= length= subdivisions= sizeInModel=
//     flagtype name= flag=<name> ...
//     enumtype name= value=<name>:<u32> ...
//     paramtype name= display=
// Items keep their order in the source. The dump of a timeline
// (describeTimeline) is a source that cooks to the same bytes.
namespace QANTools
{

enum class TimelineForm
{
    Cooked,            // member by member, no size words
    CookedLoadInPlace, // size word in front of every object
};

// Publishes a component templates factory with the timeline template while
// it lives (the game's registries do it in the game).
class ScopedTimelineFactory
{
public:
    ScopedTimelineFactory();
    ~ScopedTimelineFactory();
    ScopedTimelineFactory(const ScopedTimelineFactory&) = delete;
    ScopedTimelineFactory& operator=(const ScopedTimelineFactory&) = delete;

private:
    QAN::ObjectFactory m_factory{"TimelineCookTemplates"};
    QAN::ObjectFactory* m_previous;
};

// A read timeline file: the actor template and its timeline component.
struct TimelineFile
{
    QAN::Actor_Template* actorTemplate = nullptr;
    QAN::QK_Timeline_Template* timeline = nullptr;
};

// A new timeline from the source (free with destroyTimeline); null with the reason.
QAN::QK_Timeline_Template* parseTimeline(const std::string& source, std::string& error);
void destroyTimeline(QAN::QK_Timeline_Template* timeline);
// The actor template file holding the timeline.
bool writeTimeline(QAN::QK_Timeline_Template& timeline, TimelineForm form, std::vector<u8>& out, std::string& error);
// The engine's reader of that form over the bytes, then the load steps the
// actor template runs (sorting and coach caching); empty when the bytes are
// damaged or hold no timeline.
TimelineFile readTimeline(const u8* data, u32 size, TimelineForm form);
// Runs the timeline's delete step and frees the file.
void destroyTimelineFile(TimelineFile& file);
// The source form of the timeline.
std::string describeTimeline(const QAN::QK_Timeline_Template& timeline);
bool cookTimeline(const std::string& source, TimelineForm form, std::vector<u8>& out, std::string& error);

} // namespace QANTools
