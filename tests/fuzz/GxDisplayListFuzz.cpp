// Fuzz entry point of display-list replay: a list is bytes in memory that the
// stand-in decodes against the vertex description current at the call, so a
// damaged or mismatched list must be refused without reading past its size
// or past the vertex arrays.
// Input: 1 byte choosing the vertex description (mod 4: direct f32 position
// and colour; 8-bit indices; 16-bit indices with a matrix index; direct s16
// positions), then the list (its exact length is the size given).
// Seeds in corpus/gx_display_list were written by printf, e.g. one indexed
// triangle: printf '\x01\x83\x00\x03\x00\x00\x01\x01\x02\x02' > index8_triangle

#include "platform/gx/gx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const f32 positions[] = {10, 10, 0, 200, 30, 0, 60, 300, 0, 400, 200, 0};
    static const u32 colors[] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
    // The frame buffer is cleared once: clearing it for every input was most
    // of an input's time. The state goes back to power-on for each.
    static const bool s_framebufferReady = (gx::init(), true);
    (void)s_framebufferReady;
    gx::resetState();
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::setZMode(false, gx::Compare_Always, false);
    gx::setChannelCount(1);
    gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
    gx::setTevOp(0, gx::Tev_PassColor);
    gx::clearVertexDescriptors();
    const u32 mode = data[0] % 4;
    const gx::InputType input = mode == 1 ? gx::Input_Index8 : (mode == 2 ? gx::Input_Index16 : gx::Input_Direct);
    if (mode == 2)
        gx::setVertexDescriptor(gx::Attribute_MatrixIndex, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Position, input);
    gx::setVertexDescriptor(gx::Attribute_Color0, input);
    gx::setVertexFormat(gx::Attribute_Position, mode == 3 ? 2 : 3, mode == 3 ? gx::Component_S16 : gx::Component_F32, 0);
    gx::setArray(gx::Attribute_Position, positions, 12, sizeof(positions));
    gx::setArray(gx::Attribute_Color0, colors, 4, sizeof(colors));
    const std::vector<u8> list(data + 1, data + size);
    gx::callDisplayList(list.empty() ? data : list.data(), u32(list.size()));
    return 0;
}
