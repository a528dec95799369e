/*
 * Turns the text of a tape's gameplay event clips into engine events. onGameplayEventStart() tries
 * the say, swim or leave, and input forms in turn; their first words differ, so a text fits one at
 * most, and a text that fits none is ignored. The parsers are static and keep no state, and they
 * write their results only when the whole text is accepted. m_sent counts the events handed out,
 * one for each actor and clip start.
 */
#include "appFramework/StartMapTapeInputs.h"

#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/events/EngineEvents.h"
#include "engine/scene/Scene.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace QAN
{

// "input speed 0.5" is accepted. "input speed 0.5x" fails because strtof stops at the x, "input
// speed 0.5 1" because of the extra word, and "input speed nan" because strtof reads it but it is
// not finite.
bool StartMapTapeInputs::parse(const String8& text, StringID& name, f32& value)
{
    std::istringstream in(text.cStr() ? text.cStr() : "");
    std::string word, inputName, number, extra;
    if (!(in >> word >> inputName >> number) || word != "input" || (in >> extra))
        return false;
    char* end = nullptr;
    const f32 parsed = std::strtof(number.c_str(), &end);
    if (!end || *end != '\0' || !std::isfinite(parsed))
        return false;
    name = StringID(inputName.c_str());
    value = parsed;
    return true;
}

bool StartMapTapeInputs::parseSay(const String8& text, String8& line)
{
    const char* s = text.cStr();
    // The fifth character is looked at only after four have matched, so a shorter text is not read
    // past its end. Only one space is taken off: a second one becomes part of the line.
    if (std::strncmp(s, "say ", 4) != 0 || s[4] == 0)
        return false;
    line.setText(s + 4);
    return true;
}

bool StartMapTapeInputs::parseSwim(const String8& text, StringID& frieze, bool& entering, Vec2d& speed, f32& radius)
{
    std::istringstream in(text.cStr() ? text.cStr() : "");
    std::string word, name, extra;
    if (!(in >> word >> name) || (word != "swim" && word != "leave"))
        return false;
    if (word == "leave")
    {
        if (in >> extra)
            return false;
        frieze = StringID(name.c_str());
        entering = false;
        return true;
    }
    f32 values[3] = {};
    for (f32& v : values)
    {
        std::string number;
        char* end = nullptr;
        // The comma expression stores the number first and then tests it, so the finite check sees
        // the parsed value. Reading into a string first lets "1x" be refused whole.
        if (!(in >> number) || (v = std::strtof(number.c_str(), &end), !end || *end != '\0') || !std::isfinite(v))
            return false;
    }
    // "swim lake 1 -2 0.5" gives the speed (1, -2) and the radius 0.5; a radius of 0 is refused,
    // while a speed may be zero or negative.
    if ((in >> extra) || values[2] <= 0.f)
        return false;
    frieze = StringID(name.c_str());
    entering = true;
    speed = Vec2d(values[0], values[1]);
    radius = values[2];
    return true;
}

void StartMapTapeInputs::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor* actor)
{
    if (!clip || !actor)
        return;
    String8 line;
    if (parseSay(clip->m_customParam, line))
    {
        // The tape has no actor of its own to answer: the instruction's end
        // goes to nobody.
        EventInstructionDialog instruction;
        instruction.setText(line);
        instruction.setMood(1);
        actor->onEvent(&instruction);
        ++m_sent;
        QAN_LOG_INFO("Start map: '%s' says \"%s\"", actor->getUserFriendly().cStr(), line.cStr());
        return;
    }
    StringID frieze;
    bool entering = false;
    Vec2d speed(0.f, 0.f);
    f32 radius = 0.f;
    if (parseSwim(clip->m_customParam, frieze, entering, speed, radius))
    {
        Scene* scene = actor->getScene();
        Pickable* water = nullptr;
        // The search runs to the end of the list, so among several objects of that name the last
        // one is taken. The actor itself is passed over even if it bears the name.
        if (scene)
            for (Pickable* pickable : scene->m_PickableList)
                if (pickable != actor && pickable->getUserFriendlyID() == frieze)
                    water = pickable;
        if (!water)
        {
            QAN_LOG_WARNING("Start map: no water for '%s' beside '%s'", clip->m_customParam.cStr(),
                            actor->getUserFriendly().cStr());
            return;
        }
        EventSwiming swim;
        swim.m_actor = actor->getRef();
        swim.m_swiming = entering ? 1 : 0;
        // For "leave" the parser does not touch these two, so the zeros set above are sent.
        swim.m_speed = speed;
        swim.m_radius = radius;
        swim.m_weight = 1.f;
        // This event goes to the water and carries the actor as a reference, whereas the other two
        // forms go to the actor itself.
        water->onPickableEvent(&swim);
        ++m_sent;
        QAN_LOG_INFO("Start map: '%s' %s '%s'", actor->getUserFriendly().cStr(), entering ? "swims in" : "leaves",
                     water->getUserFriendly().cStr());
        return;
    }
    StringID name;
    f32 value = 0.0f;
    if (!parse(clip->m_customParam, name, value))
        return;
    EventSetFloatInput input;
    input.m_inputName = name;
    input.m_inputValue = value;
    actor->broadcastEvent(&input);
    ++m_sent;
    QAN_LOG_INFO("Start map: '%s' takes %s", actor->getUserFriendly().cStr(), clip->m_customParam.cStr());
}

} // namespace QAN
