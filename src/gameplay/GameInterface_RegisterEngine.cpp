// The engine's own actor components and their templates. Every list keeps
// its order; a name in a comment holds the place of a class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Camera/Camera3dComponent.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/actors/components/Sound/MusicControllerComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"

namespace QAN
{

void GameInterface::fillEngineComponents()
{
    m_ActorComponentsFactory.RegisterObject<AnimLightComponent>();
    m_ActorComponentsFactory.RegisterObject<TextureGraphicComponent>();
    // Their place: AfterFxComponent, AFXPostProcessComponent, MaskResolverComponent.
    m_ActorComponentsFactory.RegisterObject<ClearColorComponent>();
    // Their place: ReflectionComponent, ParticleGeneratorComponent, FxBankComponent.
    m_ActorComponentsFactory.RegisterObject<Mesh3DComponent>();
    // Their place: FogBoxComponent, CameraNearFarFadeComponent, AnimMeshVertexComponent.
    m_ActorComponentsFactory.RegisterObject<MaterialGraphicComponent>();
    // Their place: TexturePatcherComponent, CameraGraphicComponent.
    m_ActorComponentsFactory.RegisterObject<SoundComponent>();
    m_ActorComponentsFactory.RegisterObject<UIMenuSoundComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicTrackComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicControllerComponent>();
    m_ActorComponentsFactory.RegisterObject<VexoComponent>();
    m_ActorComponentsFactory.RegisterObject<VexoTextureGraphicComponent>();
    m_ActorComponentsFactory.RegisterObject<CameraModifierComponent>();
    m_ActorComponentsFactory.RegisterObject<FixedCameraComponent>();
    m_ActorComponentsFactory.RegisterObject<Camera3dComponent>();
    // Their place: AtlasAnimationComponent.
}

void GameInterface::fillEngineTemplateComponents()
{
    // Their place: TextureGraphicComponent_Template, Mesh3DComponent_Template, TextureGraphicComponent2D_Template,
    // AnimMeshVertexComponent_Template, AFXPostProcessComponent_Template, MaterialGraphicComponent_Template,
    // TexturePatcherComponent_Template, ClearColorComponent_Template, ReflectionComponent_Template.
    m_componentsFactory.RegisterObject<Camera3dComponent_Template>();
    m_componentsFactory.RegisterObject<MusicComponent_Template>();
    m_componentsFactory.RegisterObject<MusicTrackComponent_Template>();
    // Their place: MaskResolverComponent_Template, FogBoxComponent_Template, CameraNearFarFadeComponent_Template,
    // FxBankComponent_Template, ParticleGeneratorComponent_Template.
    m_componentsFactory.RegisterObject<VexoComponent_Template>();
    m_componentsFactory.RegisterObject<VexoTextureGraphicComponent_Template>();
    // Their place: AtlasAnimationComponent_Template.
    m_componentsFactory.RegisterObject<CameraModifierComponent_Template>();
    m_componentsFactory.RegisterObject<FixedCameraComponent_Template>();
    m_componentsFactory.RegisterObject<UIMenuSoundComponent_Template>();
    // Their place: CameraGraphicComponent_Template.
}

} // namespace QAN
