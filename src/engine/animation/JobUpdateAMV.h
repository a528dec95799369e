#pragma once

#include "core/Types.h"
#include "engine/scheduler/Job.h"

namespace QAN
{

class AMVInfo;

struct JobUpdateAMVContext
{
    AMVInfo* m_pAMVInfo = nullptr;
    u32 m_index = 0;
};

// Fills one chunk of a baked-mesh batch; kept by its batch from frame to
// frame.
class JobUpdateAMV : public Job
{
public:
    static constexpr s32 _jobTag_UpdateAMV = -1;

    JobUpdateAMV() { m_bmanaged = 1; }
    s32 getTag() const override { return _jobTag_UpdateAMV; }
    void execute(int) override;
    void synchronize() override {}

    JobUpdateAMVContext m_context;
};

} // namespace QAN
