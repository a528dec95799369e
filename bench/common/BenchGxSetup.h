#pragma once

// Set-up shared by the graphics stand-in's benchmarks.

#include "platform/gx/gx.h"

namespace gxbench
{
// Draws in EFB pixels (an orthographic projection over 640 x 456, y down)
// from vertices of a position and a colour, the one channel taking the
// vertex colour.
inline void screenColourVertices()
{
    const f32 proj[4][4] = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 456, 0, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}};
    gx::setProjection(proj, gx::Projection_Orthographic);
    gx::clearVertexDescriptors();
    gx::setVertexDescriptor(gx::Attribute_Position, gx::Input_Direct);
    gx::setVertexDescriptor(gx::Attribute_Color0, gx::Input_Direct);
    gx::setVertexFormat(gx::Attribute_Position, 3, gx::Component_F32, 0);
    gx::setChannelCount(1);
    gx::setChannelControl(false, gx::Source_Register, gx::Source_Vertex);
}
} // namespace gxbench
