#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"

#include "core/Log.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <utility>

namespace QAN
{

namespace
{
// The frame the message screen uses, by the console's aspect setting.
constexpr u32 MSGBOX_WIDE_WIDTH = 812;
constexpr u32 MSGBOX_NARROW_WIDTH = 608;
constexpr u32 MSGBOX_HEIGHT = 456;

s32 msgboxAdvance(const char* text)
{
    const u8* sheet = nullptr;
    s32 cellX = 0;
    s32 cellY = 0;
    s32 width = 0;
    os::getFontTexture(text, &sheet, &cellX, &cellY, &width);
    return width;
}

bool msgboxIsBreak(char c)
{
    return c == ' ' || c == '\t' || c == '(' || c == ',' || c == '.' || c == ':' || c == '[';
}

// Where a line broken at `c` ends: before the character for the openers,
// after it for the punctuation.
bool msgboxBreaksAfter(char c) { return c == ',' || c == '.' || c == ':'; }

// The line table is full: what follows is not shown.
u32 msgboxCut(u32 last)
{
    QAN_LOG_WARNING("message screen: more than %u lines, the rest is cut", GFXAdapter_WII::MESSAGE_MAX_LINES);
    return last + 1;
}
} // namespace

u32 GFXAdapter_WII::LayoutMessage(const char* text, u32 limit, s32 screenWidth, MessageLine* lines)
{
    for (u32 i = 0; i < MESSAGE_MAX_LINES; ++i)
        lines[i] = MessageLine{text, text, 0, 0};
    u32 n = 0;
    const char* breakAt = nullptr;
    s32 breakWidth = 0;
    s32 width = 0;
    s32 tabs = 0;
    const char* p = text;
    while (*p != '\0' && u32(p - text) < limit)
    {
        const char c = *p;
        if (c == '\r' || c == '\n')
        {
            lines[n].end = p;
            lines[n].width = s16(width);
            lines[n].tabs = s16(tabs);
            ++p;
            if (n + 1 >= MESSAGE_MAX_LINES)
                return msgboxCut(n);
            ++n;
            lines[n].start = p;
            width = 0;
            tabs = 0;
            breakAt = nullptr;
            continue;
        }
        if (c == '\t')
            ++tabs;
        // A break at the very start of a line would wrap to an empty line forever.
        if (msgboxIsBreak(c) && p > lines[n].start)
        {
            breakAt = p;
            breakWidth = width;
        }
        width += msgboxAdvance(p);
        if (breakAt && width > screenWidth)
        {
            const char b = *breakAt;
            const char* next = breakAt;
            if (msgboxBreaksAfter(b))
            {
                ++next;
                breakWidth += msgboxAdvance(breakAt);
            }
            else if (b == '\t')
                --tabs;
            lines[n].end = next;
            lines[n].width = s16(breakWidth);
            // The tabs behind the break belong to the next line.
            s32 lineTabs = 0;
            for (const char* q = lines[n].start; q < next; ++q)
                lineTabs += *q == '\t' ? 1 : 0;
            lines[n].tabs = s16(lineTabs);
            if (n + 1 >= MESSAGE_MAX_LINES)
                return msgboxCut(n);
            ++n;
            lines[n].start = next;
            width = 0;
            tabs = 0;
            breakAt = nullptr;
            // The rest is measured again from the new line's start.
            p = next;
            continue;
        }
        const u8* sheet = nullptr;
        s32 cellX = 0;
        s32 cellY = 0;
        s32 advance = 0;
        p = os::getFontTexture(p, &sheet, &cellX, &cellY, &advance);
    }
    lines[n].end = p;
    lines[n].width = s16(width);
    lines[n].tabs = s16(tabs);
    return n + 1;
}

void GFXAdapter_WII::LoadSheet(const void* image)
{
    const os::FontHeader& font = os::getFontHeader();
    gx::TexObject sheet;
    gx::initTexObject(sheet, image, os::getFontSheetSize(), font.sheetWidth, font.sheetHeight, gx::TexFmt_I8,
                      gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::initTexObjectLod(sheet, gx::Filter_Linear, gx::Filter_Linear, 0.0f, 0.0f, 0.0f);
    gx::loadTexObject(sheet, 0);
    // Texel coordinates in, 0..1 of the sheet out.
    f32 scale[3][4] = {};
    scale[0][0] = 1.0f / f32(font.sheetWidth);
    scale[1][1] = 1.0f / f32(font.sheetHeight);
    scale[2][2] = 1.0f;
    gx::loadTextureMatrix(scale, 0);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, 0);
}

void GFXAdapter_WII::setShaderForFont(int, int, GFX_Vector4&, const Color&, int, const Color&)
{
    setGlobalColor(Color::white());
    disableFog();
    setTev(TEV_TC);
    setTextureAdressingMode(0, GFX_TEXADRESSMODE_WRAP, GFX_TEXADRESSMODE_WRAP);
}

void GFXAdapter_WII::DrawCell(s16 x, s16 y, s16 cellX, s16 cellY, u32 colour, f32 scale)
{
    const os::FontHeader& font = os::getFontHeader();
    const s16 x1 = s16(f32(x) + f32(font.cellWidth) * scale);
    const s16 y1 = s16(f32(y) + f32(font.cellHeight) * scale);
    const s16 u1 = s16(cellX + font.cellWidth);
    const s16 v1 = s16(cellY + font.cellHeight);
    gx::begin(gx::Primitive_Quads, 4);
    gx::vertexPosition(x, y, s16(0));
    gx::vertexColor(colour);
    gx::vertexTexCoord(cellX, cellY);
    gx::vertexPosition(x1, y, s16(0));
    gx::vertexColor(colour);
    gx::vertexTexCoord(u1, cellY);
    gx::vertexPosition(x1, y1, s16(0));
    gx::vertexColor(colour);
    gx::vertexTexCoord(u1, v1);
    gx::vertexPosition(x, y1, s16(0));
    gx::vertexColor(colour);
    gx::vertexTexCoord(cellX, v1);
    gx::end();
}

void GFXAdapter_WII::DisplayMessageBox(const String8& text, u32 maxChars)
{
    if (!Rmode)
        return;
    // Frame set-up: the whole EFB cleared, no fog, y downwards from the top
    // edge, glyphs modulating the vertex colour, alpha-blended.
    clear(1, 0.0f, 0.0f, 0.0f, 0.0f);
    // A whole frame of the usual display path: the caller's rendering lock
    // is recursive, so the frame takes and gives it back as any other.
    beginDisplay();
    disableFog();
    const u8 aspect = u8(sysconfig::aspectRatio());
    setResolution_WII(aspect == sysconfig::AspectRatio_16x9 ? MSGBOX_WIDE_WIDTH : MSGBOX_NARROW_WIDTH, MSGBOX_HEIGHT,
                      aspect);
    const f32 W = f32(m_screenWidth);
    const f32 H = f32(m_screenHeight);
    gx::setViewport(0.0f, 0.0f, f32(Rmode->fbWidth), f32(Rmode->efbHeight), 0.0f, 1.0f);
    gx::setScissor(0, 0, Rmode->fbWidth, Rmode->efbHeight);
    setOrthoView(0.0f, W, H, 0.0f);
    // After the view: the position matrix is world x view, and the game's
    // camera view must not stay in it.
    const Matrix44 identity = Matrix44::identity();
    setMatrixTransform(MATRIXMODE(3), &identity);
    renderContext_SetDefault();
    resetUVAnim(0);
    gx::setCullMode(gx::Cull_None);
    // The engine's text set-up (white, no fog, texture x colour), reduced to
    // its one modulating stage with an unlit vertex colour.
    GFX_Vector4 noGradient;
    setShaderForFont(0, 0, noGradient, Color::white(), 0, Color::white());
    gx::setTevStageCount(1);
    gx::setTevOp(0, gx::Tev_Modulate);
    gx::setTevOrder(0, 0, 0, gx::Channel_Color0);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
    setAlphaBlend(GFX_BLEND_ALPHA);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_TexCoord0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_S16, 0);
    gx::setVertexFormat(gx::Attribute_TexCoord0, 2, gx::Component_S16, 0);

    // Layout.
    char buffer[MESSAGE_BUFFER_SIZE];
    text.charCopyToBuffer(buffer, MESSAGE_BUFFER_SIZE);
    MessageLine lines[MESSAGE_MAX_LINES];
    const u32 count = LayoutMessage(buffer, maxChars & 0xFFFFu, s32(W), lines);
    const s32 spaceWidth = msgboxAdvance(" ");
    const s32 tabWidth = msgboxAdvance("\t");
    const os::FontHeader& font = os::getFontHeader();

    // Drawing: every line, an empty one only moving down, so a blank line
    // in the message keeps what follows it.
    s32 y = s32((H - f32(count) * f32(font.cellHeight)) * 0.5f);
    LoadSheet(os::getFontSheet());
    for (u32 i = 0; i < count; ++i)
    {
        const char* start = lines[i].start;
        const char* end = lines[i].end;
        s32 width = lines[i].width;
        while (end > start && end[-1] == ' ')
        {
            --end;
            width -= spaceWidth;
        }
        while (start < end && *start == ' ')
        {
            ++start;
            width -= spaceWidth;
        }
        s32 x = s32((W - f32(width)) * 0.5f);
        s32 tabStep = tabWidth;
        if (lines[i].tabs > 0)
        {
            tabStep = tabWidth + (2 * x) / lines[i].tabs;
            x = 0;
        }
        for (const char* c = start; c < end;)
        {
            if (*c == '\t')
            {
                x += tabStep;
                ++c;
                continue;
            }
            const u8* sheet = nullptr;
            s32 cellX = 0;
            s32 cellY = 0;
            s32 advance = 0;
            const char* next = os::getFontTexture(c, &sheet, &cellX, &cellY, &advance);
            DrawCell(s16(x), s16(y), s16(cellX), s16(cellY), 0xFFFFFFFFu, 1.0f);
            x += advance;
            c = next > c ? next : c + 1;
        }
        y += font.cellHeight;
    }

    endDisplay();
    present();
    setResolution_WII(m_screenWidth, m_screenHeight, 1);
}

} // namespace QAN
