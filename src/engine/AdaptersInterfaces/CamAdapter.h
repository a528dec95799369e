#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"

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

protected:
    virtual void startCamera() {}
    virtual void stopCamera() {}

private:
    u32 m_numClients = 0;
};

} // namespace QAN
