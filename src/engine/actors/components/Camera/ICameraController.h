#pragma once

#include "core/Types.h"
#include "core/math/vec3d.h"

namespace QAN
{

class Actor;
class Event;

// A camera as a plain value: what a controller asks for and what the manager
// blends and hands to the render camera.
struct CameraData
{
    Vec3d m_pos = Vec3d(0.0f, 0.0f, 10.0f);
    Vec3d m_lookAtDir = Vec3d(0.0f, 0.0f, -1.0f);
    Vec3d m_upDir = Vec3d(0.0f, 1.0f, 0.0f);
    f32 m_focale = 0.43633f; // full vertical angle, radians (25 degrees)
    f32 m_depth = 13.0f;     // camera to the plane of play
    f32 m_deltaFogZ = 0.0f;
    u32 m_flagMirror = 0;
};

// Something that wants the camera somewhere: registered with a camera
// controller manager, asked each frame for its camera and blended with the
// others by weight.
class ICameraController
{
public:
    virtual ~ICameraController() = default;
    // Writes only the fields this controller controls; the others keep what
    // the buffer held, which is how fields pass on through the blend.
    virtual void getCameraData(CameraData& data) const = 0;
    virtual void onCameraTeleported(const CameraData& /*data*/) {}
    virtual Actor* getControllerActor() const { return nullptr; }
    virtual void onCameraEvent(Event* /*event*/) {}
    virtual void updateController(f32 /*dt*/) {}
    // True keeps the controller active whatever its actor's world.
    virtual bool isForcedActive() const { return false; }
};

} // namespace QAN
