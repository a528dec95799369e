#include "engine/actors/components/VexoComponent.h"

namespace QAN
{

void VexoComponent::Update(f32) {}

} // namespace QAN
