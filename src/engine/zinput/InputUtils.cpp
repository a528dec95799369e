#include "engine/zinput/InputUtils.h"

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "engine/zinput/InputDeviceTypes.h"
#include "engine/zinput/ZInput.h"

namespace QAN
{

namespace
{
EInputQuery inputTranslateQuery(const StringID& query)
{
    static const StringID s_axis("AXIS");
    static const StringID s_hold("HOLD");
    static const StringID s_press("PRESS");
    static const StringID s_release("RELEASE");
    static const StringID s_acc("ACC");
    if (query == s_axis)
        return QUERY_AXIS;
    if (query == s_hold)
        return QUERY_HOLD;
    if (query == s_press)
        return QUERY_PRESS;
    if (query == s_release)
        return QUERY_RELEASE;
    if (query == s_acc)
        return QUERY_ACC;
    return QUERY_MAX;
}

bool inputSameSign(f32 a, f32 b)
{
    return (a > 0.0f && b > 0.0f) || (a < 0.0f && b < 0.0f);
}
} // namespace

f64 InputUtils::now()
{
    SystemAdapter* system = SystemAdapter::getptr();
    return system ? system->getTime() : 0.0;
}

void InputUtils::ProcessAxis(SInputInfo& cur, const SInputInfo& raw)
{
    const f32 was = cur.m_axisInfo.m_axis;
    const f32 is = raw.m_axisInfo.m_axis;
    if (was == 0.0f && is != 0.0f)
    {
        cur.m_axisInfo.m_status = BUTTONSTATUS_PRESS;
        cur.m_pressTime = now();
        cur.m_dirty = 1;
    }
    else if (was != 0.0f && is == 0.0f)
    {
        cur.m_axisInfo.m_status = BUTTONSTATUS_NONE;
        cur.m_dirty = 1;
    }
    else if (was != 0.0f && is != 0.0f)
    {
        cur.m_axisInfo.m_status = BUTTONSTATUS_HOLD;
        cur.m_dirty = 1;
    }
    if (is != was)
    {
        cur.m_axisInfo.m_axis = is;
        cur.m_dirty = 1;
    }
}

void InputUtils::ProcessButton(SInputInfo& cur, const SInputInfo& raw)
{
    const bool down = raw.m_buttonInfo.m_status != BUTTONSTATUS_NONE;
    const EButtonStatus status = cur.m_buttonInfo.m_status;
    if (status == BUTTONSTATUS_NONE && down)
    {
        cur.m_buttonInfo.m_status = BUTTONSTATUS_PRESS;
        cur.m_pressTime = now();
        cur.m_dirty = 1;
    }
    else if (status != BUTTONSTATUS_NONE && !down)
    {
        cur.m_buttonInfo.m_status = BUTTONSTATUS_NONE;
        cur.m_dirty = 1;
    }
    else if (status == BUTTONSTATUS_PRESS && down)
    {
        cur.m_buttonInfo.m_status = BUTTONSTATUS_HOLD;
        cur.m_dirty = 1;
    }
}

void InputUtils::UpdateActionInput(ZInput& input, const SInputInfo& info, u32 pad, u32 frame)
{
    if (pad >= input.m_player.size())
        return;
    ZInput::PlayerStruct& player = input.m_player[pad];
    const bool isAxis = info.m_type == INPUTTYPE_AXIS;
    if (isAxis && (input.m_axisRange.m_x != 0.0f || input.m_axisRange.m_y != 0.0f))
    {
        const f32 v = info.m_axisInfo.m_axis;
        if (!(input.m_axisRange.m_x < v && v < input.m_axisRange.m_y))
            return;
    }
    input.m_translatedQuery = inputTranslateQuery(input.m_query);
    const EButtonStatus status = isAxis ? info.m_axisInfo.m_status : info.m_buttonInfo.m_status;
    bool match = false;
    switch (input.m_translatedQuery)
    {
    case QUERY_AXIS:
        match = isAxis ? (info.m_axisInfo.m_axis != 0.0f || info.m_dirty) : (info.firstWord() != 0 || info.m_dirty);
        break;
    case QUERY_ACC:
    {
        const f32 y = info.m_accelerometerInfo.m_acc.y;
        const f32 rise = y - info.m_accelerometerInfo.m_prevAcc.y;
        const f32 threshold = input.m_threshold;
        const f64 t = now();
        // The swing must move away from rest in the threshold's direction, so
        // a negative threshold fires on the way down, not on the return.
        match = inputSameSign(y, threshold) && inputSameSign(rise, threshold) &&
                (y < 0.0f ? -y : y) > (threshold < 0.0f ? -threshold : threshold) &&
                t > player.m_timer + f64(input.m_delay);
        if (match)
            player.m_timer = t;
        break;
    }
    case QUERY_PRESS: match = status == BUTTONSTATUS_PRESS; break;
    case QUERY_RELEASE: match = status == BUTTONSTATUS_NONE && info.m_dirty; break;
    case QUERY_HOLD: match = status == BUTTONSTATUS_HOLD; break;
    default: break;
    }
    if (match)
        player.m_matchFrameID = frame;
}

} // namespace QAN
