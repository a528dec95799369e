#pragma once

namespace QAN
{

class ActorComponent_Template;
struct GFXMaterialSerializable;

// Resolves a drawable template's material into its owning actor template's
// resource container (load) or releases it (!load), when the material names
// a diffuse texture; a material without one is left alone.
void resolveTemplateMaterial(const ActorComponent_Template& owner, GFXMaterialSerializable& material, bool load);

} // namespace QAN
