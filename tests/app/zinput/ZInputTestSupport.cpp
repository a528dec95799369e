#include "ZInputTestSupport.h"

namespace zinputtest
{

FakePads::FakePads()
{
    initialize();
}

void FakePads::getGamePadButtons(u32, u32 pad, PressStatus* out, u32 count)
{
    // Counts calls, not buttons. Pads from 4 up have no array entry and read as released.
    if (pad < 4)
        ++reads[pad];
    for (u32 i = 0; i < count; ++i)
        out[i] = (pad < 4 && i < JOY_MAX_BUT && down[pad][i]) ? Pressed : Released;
}

void FakePads::getPadAcc(u32 pad, Vec3d& out)
{
    // For other pads the output is left untouched.
    if (pad < 4)
        out = acc[pad];
}

void TraceListener::Receive(u32 player, f32 value, const StringID& action)
{
    m_out.push_back(Received{m_frame, player, value, action.getId()});
    // Runs after the entry is stored, so the callback can already see it.
    if (onReceive)
        onReceive();
}

ZAction makeAction(const char* name, std::initializer_list<InputSpec> inputs, s32 inverted, f32 scale)
{
    ZAction action;
    action.m_action = StringID(name);
    action.m_inverted = inverted;
    action.m_scale = scale;
    for (const InputSpec& spec : inputs)
    {
        ZInput input;
        input.m_control = StringID(spec.control);
        input.m_query = StringID(spec.query);
        input.m_threshold = spec.threshold;
        input.m_delay = spec.delay;
        input.m_axisRange = Vec2d(spec.low, spec.high);
        action.m_inputs.push_back(input);
    }
    return action;
}

ZInputManager_Template makeMap(const char* name, u32 category, std::initializer_list<ZAction> actions)
{
    ZInputManager_Template t;
    t.m_name = StringID(name);
    t.m_config = StringID("SIDEWAY");
    t.m_category = category;
    for (const ZAction& action : actions)
        t.m_actionMap.push_back(action);
    return t;
}

u32 id(const char* name)
{
    return StringID(name).getId();
}

} // namespace zinputtest
