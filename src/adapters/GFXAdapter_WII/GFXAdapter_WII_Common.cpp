// The console family's common drawing layer, compiled for this back end.

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "engine/display/GFXAdapter_Common_Shader_impl.h"
#include "engine/display/GFXAdapter_Common_impl.h"

namespace QAN
{

template class GFXAdapter_Common<GFXAdapter_WII>;

} // namespace QAN
