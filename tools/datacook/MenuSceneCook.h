#pragma once

// The components a menu scene is set up with, in readable sources.
//
// In an actor template:
//   component QK_FixedCameraComponent_Template [focale=<radians>] [main=0|1]
//   component QK_AutoStartMusicComponent_Template [delay=<seconds>]
//     (its music parts and tree as for MusicComponent_Template; a
//     'musicevent' line after it is the event it sends)
//   component ViewportUIComponent_Template
//   component TODOComponent_Template
//   component SaveNotificationComponent_Template [registered=0|1]
//   component QK_RegistrationComponent_Template
//
// In a scene, after an 'actor' line:
//   with QK_FixedCameraComponent [offset=<x>,<y>,<z>] [main=0|1]
//   with ViewportUIComponent [mask=0|1|2|-1] [on=0|1] [focale=<radians>]
//        [far=<distance>] [pos=<x>,<y>] [size=<x>,<y>]
//   with QK_DebugTriggerUIComponent [button<0..17>=<tape label>:<trigger>:<actor>] ...
//   with QK_RegistrationComponent tag=<tag> [userData=<text>]
//
// The game's own classes of the camera, the music and the debug triggers
// live in the application library, which the cooker does not link: the
// cooker writes them through classes of its own with the game's class names
// and the same fields in the same order (a round-trip test holds the two
// together).

#include <string>

namespace QAN
{
class ActorComponent;
class ActorComponent_Template;
class EventPlayMusic;
class ObjectFactory;
} // namespace QAN

namespace QANTools
{

namespace MenuSceneCook
{

void registerTemplates(QAN::ObjectFactory& factory);
void registerComponents(QAN::ObjectFactory& factory);
// handled: the template is one of these; the result: the option is good.
bool templateOption(const std::string& key, const std::string& value, QAN::ActorComponent_Template& t, bool& handled);
bool isAutoStartMusic(const QAN::ActorComponent_Template& t);
// The auto-start template takes the event over, replacing any earlier one;
// false (the event not taken) for another template.
bool setAutoStartEvent(QAN::ActorComponent_Template& t, QAN::EventPlayMusic* event);
// A new instance of that component class, or null for another name.
QAN::ActorComponent* newComponent(const std::string& className);
bool componentOption(const std::string& key, const std::string& value, QAN::ActorComponent& c);

} // namespace MenuSceneCook

} // namespace QANTools
