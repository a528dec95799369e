#include "appFramework/StartMapTapeInputs.h"

#include "core/Log.h"
#include "engine/actors/Actor.h"
#include "engine/events/EngineEvents.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "gameplay/Events/GameplayEvents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace QAN
{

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
    if (std::strncmp(s, "say ", 4) != 0 || s[4] == 0)
        return false;
    line.setText(s + 4);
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
