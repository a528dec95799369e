#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class CamUser;

// Counts the users of the camera: the first one starts it, the last one to
// leave stops it. Platforms with a camera override the two hooks.
class CamAdapter : public TemplateSingleton<CamAdapter>
{
public:
    CamAdapter() = default;
    ~CamAdapter() override = default;

    // The user is only counted, not kept.
    void registerAsCameraUser(const CamUser* user);
    void unregisterAsCameraUser(const CamUser* user);
    u32 getNumClients() const { return m_numClients; }
    // The texture holding the camera's latest image; invalid while there is
    // none (a console without a camera never has one).
    virtual ResourceID getCameraTexture() const { return ResourceID::Invalid; }

protected:
    virtual void startCamera() {}
    virtual void stopCamera() {}

private:
    u32 m_numClients = 0;
};

} // namespace QAN
