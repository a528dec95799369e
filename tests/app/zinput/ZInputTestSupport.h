#pragma once

#include "core/AdaptersInterfaces/SystemAdapter.h"
#include "core/math/vec3d.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/zinput/IInputListener.h"
#include "engine/zinput/ZInputManager_Template.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace zinputtest
{

using namespace QAN;

// Four pads whose buttons and acceleration the test sets; counts reads.
class FakePads : public InputAdapter
{
public:
    FakePads();
    u32 getMaxPadCount() override { return 4; }
    void getGamePadButtons(u32 environment, u32 pad, PressStatus* out, u32 count) override;
    void getPadAcc(u32 pad, Vec3d& acc) override;

    bool down[4][JOY_MAX_BUT] = {};
    Vec3d acc[4] = {};
    u32 reads[4] = {};
};

// A console clock the test sets by hand.
class ManualClock : public SystemAdapter
{
public:
    f64 getTime() override { return now; }
    f64 now = 10.0;
};

struct Received
{
    u32 frame;
    u32 pad;
    f32 value;
    u32 action;
    bool operator==(const Received&) const = default;
};

// Records what it receives, tagged with the frame the test says it is.
class TraceListener : public IInputListener
{
public:
    TraceListener(std::vector<Received>& out, const u32& frame) : m_out(out), m_frame(frame) {}
    void Receive(u32 player, f32 value, const StringID& action) override;
    std::function<void()> onReceive;

private:
    std::vector<Received>& m_out;
    const u32& m_frame;
};

struct InputSpec
{
    const char* control;
    const char* query;
    f32 threshold = 0.0f;
    f32 delay = 0.0f;
    f32 low = 0.0f;
    f32 high = 0.0f;
};

ZAction makeAction(const char* name, std::initializer_list<InputSpec> inputs, s32 inverted = 0, f32 scale = 1.0f);
ZInputManager_Template makeMap(const char* name, u32 category, std::initializer_list<ZAction> actions);
u32 id(const char* name);

} // namespace zinputtest
