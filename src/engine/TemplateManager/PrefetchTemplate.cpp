#include "engine/TemplateManager/PrefetchTemplate.h"

#include "engine/TemplateManager/TemplatePickable.h"

namespace QAN
{

bool PrefetchAct(const Path& path, PrefetchFactory::Params& params)
{
    // Actor templates derive from the placed-object template; until the
    // actor classes exist, an actor file is taken as that base class.
    return PrefetchTemplate<TemplatePickable>(path, params);
}

} // namespace QAN
