/*
 * Runs a small on-screen menu held in one shared state object. create fills that state, init
 * centres the cursors, calc takes in the pads once a frame and answers a selection, and draw
 * paints from the cursors and hover that calc left behind. Without a created menu, calc answers
 * Select_Null and draw paints nothing. The same rectangles serve hit testing and drawing, so the
 * area that lights up is the area a press chooses.
 */
#include "platform/hbm/hbm.h"

#include "platform/gx/gx.h"

#include <atomic>

namespace hbm
{

namespace
{
struct Rect
{
    f32 left, top, right, bottom; // cursor space: -1..1, y downwards
};

// The close bar across the top, then buttons 1 to 4.
constexpr Rect kCloseBar = {-1.0f, -1.0f, 1.0f, -0.75f};
constexpr Rect kButtons[4] = {
    {-0.8f, -0.25f, -0.1f, 0.25f}, // 1: console menu
    {0.1f, -0.25f, 0.8f, 0.25f},   // 2: reset
    {-0.8f, 0.45f, -0.1f, 0.75f},  // 3
    {0.1f, 0.45f, 0.8f, 0.75f},    // 4: manual
};
constexpr u32 kPadColours[PAD_COUNT] = {0x40A0FFFFu, 0xFF4040FFu, 0x40FF40FFu, 0xFFFF40FFu};

struct Menu
{
    bool created = false;
    DataInfo info;
    bool wide = true;
    f32 cursorX[PAD_COUNT] = {};
    f32 cursorY[PAD_COUNT] = {};
    bool present[PAD_COUNT] = {};
    Select hovered = Select_Null;
    // Counts the draw calls that got past the created check; create and destroy set it back to 0,
    // init does not.
    u32 draws = 0;
};

Menu& menu()
{
    static Menu s_menu;
    return s_menu;
}

bool inside(const Rect& r, f32 x, f32 y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

void quad(f32 l, f32 t, f32 r, f32 b, u32 rgba)
{
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(l, t, 0.0f);
    gx::vertexColor(rgba);
    gx::vertexPosition(r, t, 0.0f);
    gx::vertexColor(rgba);
    gx::vertexPosition(r, b, 0.0f);
    gx::vertexColor(rgba);
    gx::vertexPosition(l, b, 0.0f);
    gx::vertexColor(rgba);
    gx::end();
}

// Cursor space to the menu's drawing frame (y upwards).
void drawRect(const Rect& r, f32 halfWidth, u32 rgba)
{
    // Negating y turns the frame over: the close bar's top of -1 lands at 228 and its bottom of
    // -0.75 at 171.
    const f32 halfHeight = 228.0f;
    quad(r.left * halfWidth, -r.top * halfHeight, r.right * halfWidth, -r.bottom * halfHeight, rgba);
}
} // namespace

bool create(const DataInfo& info)
{
    Menu& m = menu();
    // Checked before the state is touched, so a refused call leaves an earlier menu as it was.
    if (!info.mem || info.memSize < WORK_MEMORY_SIZE)
        return false;
    m = Menu();
    m.info = info;
    m.created = true;
    return true;
}

void destroy() { menu() = Menu(); }

bool isCreated() { return menu().created; }

void init()
{
    Menu& m = menu();
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        m.cursorX[i] = m.cursorY[i] = 0.0f;
        m.present[i] = false;
    }
    m.hovered = Select_Null;
}

Select hitTest(f32 x, f32 y)
{
    if (inside(kCloseBar, x, y))
        return Select_HomeButton;
    // Entry i answers Select_Button1 + i, so kButtons must keep the order of the enum: (0.5, 0.6)
    // lies in entry 3 and gives Select_Button4.
    for (u32 i = 0; i < 4; ++i)
        if (inside(kButtons[i], x, y))
            return Select(Select_Button1 + s32(i));
    return Select_Null;
}

Select calc(const ControllerData& data)
{
    Menu& m = menu();
    if (!m.created)
        return Select_Null;
    Select chosen = Select_Null;
    m.hovered = Select_Null;
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        const PadData& pad = data.pads[i];
        m.present[i] = pad.hasStatus && pad.deviceType != DEVICE_NONE;
        if (!m.present[i])
            continue;
        m.cursorX[i] = pad.x;
        m.cursorY[i] = pad.y;
        const Select under = hitTest(pad.x, pad.y);
        // With several cursors on targets, the highest-numbered pad decides which one is lit.
        if (under != Select_Null)
            m.hovered = under;
        // The lowest-numbered pad with a valid press wins; the loop still runs on so that later
        // pads get their cursor and hover updated.
        if (chosen != Select_Null)
            continue;
        if (pad.trigger & BUTTON_HOME)
            chosen = Select_HomeButton;
        else if ((pad.trigger & BUTTON_A) && under != Select_Null)
            chosen = under;
    }
    return chosen;
}

void setAdjustFlag(bool wide) { menu().wide = wide; }

void draw(bool wide)
{
    Menu& m = menu();
    if (!m.created)
        return;
    const f32 halfWidth = wide ? 406.0f : 304.0f;
    // The game dimmed behind the menu.
    quad(-halfWidth, 228.0f, halfWidth, -228.0f, 0x101828FFu);
    drawRect(kCloseBar, halfWidth, m.hovered == Select_HomeButton ? 0x7080A0FFu : 0x405070FFu);
    for (u32 i = 0; i < 4; ++i)
    {
        const bool lit = m.hovered == Select(Select_Button1 + s32(i));
        drawRect(kButtons[i], halfWidth, lit ? 0xE0E8F0FFu : 0x8090A8FFu);
    }
    for (u32 i = 0; i < PAD_COUNT; ++i)
    {
        if (!m.present[i])
            continue;
        // At a half width of 406 this is 8.12 by 7.98 units each way from the centre, nearly
        // square; at 304 it narrows to 6.08.
        const Rect cursor = {m.cursorX[i] - 0.02f, m.cursorY[i] - 0.035f, m.cursorX[i] + 0.02f, m.cursorY[i] + 0.035f};
        drawRect(cursor, halfWidth, kPadColours[i]);
    }
    ++m.draws;
}

bool hasReassignedControllers() { return false; }

u32 getDrawCount() { return menu().draws; }

} // namespace hbm
