// The engine's own actor components and their templates. Every list keeps
// its order; a name in a comment holds the place of a class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/actors/components/Camera/BaseCameraComponent.h"
#include "engine/actors/components/Camera/Camera3dComponent.h"
#include "engine/actors/components/Camera/CameraModifierComponent.h"
#include "engine/actors/components/AFXPostProcessComponent.h"
#include "engine/actors/components/AfterFxComponent.h"
#include "engine/actors/components/CameraNearFarFadeComponent.h"
#include "engine/actors/components/ClearColorComponent.h"
#include "engine/actors/components/MaskResolverComponent.h"
#include "engine/actors/components/FxBankComponent.h"
#include "engine/actors/components/ParticleGeneratorComponent.h"
#include "engine/actors/components/fogBoxComponent.h"
#include "engine/actors/components/reflectionComponent.h"
#include "engine/actors/components/AnimMeshVertexComponent.h"
#include "engine/actors/components/AtlasAnimationComponent.h"
#include "engine/actors/components/CameraGraphicComponent.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/TexturePatcherComponent.h"
#include "engine/actors/components/Sound/MusicComponent.h"
#include "engine/actors/components/Sound/MusicControllerComponent.h"
#include "engine/actors/components/Sound/MusicTrackComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/Sound/UIMenuSoundComponent.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/mesh3DComponent.h"
#include "engine/actors/components/Mesh3DReachComponent.h"
#include "engine/actors/components/texturegraphiccomponent.h"
#include "engine/actors/components/texturegraphiccomponent2D.h"

namespace QAN
{

// Registers the engine's runtime component classes in m_ActorComponentsFactory, the factory
// published to ActorComponent. initFactories calls it before the other fills. A new class has to
// be added here or in another fill, because init closes the factories right after initFactories
// returns and loader threads then read them without a lock. The matching template class is
// registered separately, in fillEngineTemplateComponents.
void GameInterface::fillEngineComponents()
{
    // Three classes of this list have no counterpart in the engine's template list: this one,
    // SoundComponent and MusicControllerComponent. The other 25 each have their _Template class
    // there.
    m_ActorComponentsFactory.RegisterObject<AnimLightComponent>();
    m_ActorComponentsFactory.RegisterObject<TextureGraphicComponent>();
    m_ActorComponentsFactory.RegisterObject<AfterFxComponent>();
    m_ActorComponentsFactory.RegisterObject<AFXPostProcessComponent>();
    m_ActorComponentsFactory.RegisterObject<MaskResolverComponent>();
    m_ActorComponentsFactory.RegisterObject<ClearColorComponent>();
    m_ActorComponentsFactory.RegisterObject<ReflectionComponent>();
    // The two lists order the same classes differently: the particle generator comes just before
    // the effect bank here, but just after it among the templates.
    m_ActorComponentsFactory.RegisterObject<ParticleGeneratorComponent>();
    m_ActorComponentsFactory.RegisterObject<FxBankComponent>();
    m_ActorComponentsFactory.RegisterObject<Mesh3DComponent>();
    m_ActorComponentsFactory.RegisterObject<Mesh3DReachComponent>();
    m_ActorComponentsFactory.RegisterObject<FogBoxComponent>();
    m_ActorComponentsFactory.RegisterObject<CameraNearFarFadeComponent>();
    m_ActorComponentsFactory.RegisterObject<AnimMeshVertexComponent>();
    m_ActorComponentsFactory.RegisterObject<MaterialGraphicComponent>();
    m_ActorComponentsFactory.RegisterObject<TexturePatcherComponent>();
    m_ActorComponentsFactory.RegisterObject<CameraGraphicComponent>();
    m_ActorComponentsFactory.RegisterObject<SoundComponent>();
    m_ActorComponentsFactory.RegisterObject<UIMenuSoundComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicComponent>();
    m_ActorComponentsFactory.RegisterObject<MusicTrackComponent>();
    // Its neighbours MusicComponent and MusicTrackComponent have templates in the engine's
    // template list, while this class is registered as a component alone.
    m_ActorComponentsFactory.RegisterObject<MusicControllerComponent>();
    m_ActorComponentsFactory.RegisterObject<VexoComponent>();
    m_ActorComponentsFactory.RegisterObject<VexoTextureGraphicComponent>();
    m_ActorComponentsFactory.RegisterObject<CameraModifierComponent>();
    m_ActorComponentsFactory.RegisterObject<FixedCameraComponent>();
    m_ActorComponentsFactory.RegisterObject<Camera3dComponent>();
    m_ActorComponentsFactory.RegisterObject<AtlasAnimationComponent>();
}

// Registers the template classes in m_componentsFactory, which is published to
// ActorComponent_Template. A component class added here, or a template added to
// m_ActorComponentsFactory, would be offered to the wrong reader. initFactories calls this third,
// after both component fills and before the gameplay templates. Entries cannot be paired with the
// component list by position: TextureGraphicComponent is second there and its template is first
// here.
void GameInterface::fillEngineTemplateComponents()
{
    m_componentsFactory.RegisterObject<TextureGraphicComponent_Template>();
    m_componentsFactory.RegisterObject<Mesh3DComponent_Template>();
    m_componentsFactory.RegisterObject<Mesh3DReachComponent_Template>();
    // The only template here without a component of the same base name in fillEngineComponents,
    // which registers TextureGraphicComponent but no 2D class.
    m_componentsFactory.RegisterObject<TextureGraphicComponent2D_Template>();
    m_componentsFactory.RegisterObject<AnimMeshVertexComponent_Template>();
    m_componentsFactory.RegisterObject<AFXPostProcessComponent_Template>();
    m_componentsFactory.RegisterObject<MaterialGraphicComponent_Template>();
    m_componentsFactory.RegisterObject<TexturePatcherComponent_Template>();
    m_componentsFactory.RegisterObject<ClearColorComponent_Template>();
    m_componentsFactory.RegisterObject<ReflectionComponent_Template>();
    // Stands well ahead of the fixed camera's template, whereas in the component list
    // Camera3dComponent directly follows FixedCameraComponent.
    m_componentsFactory.RegisterObject<Camera3dComponent_Template>();
    m_componentsFactory.RegisterObject<MusicComponent_Template>();
    m_componentsFactory.RegisterObject<MusicTrackComponent_Template>();
    m_componentsFactory.RegisterObject<MaskResolverComponent_Template>();
    m_componentsFactory.RegisterObject<FogBoxComponent_Template>();
    m_componentsFactory.RegisterObject<CameraNearFarFadeComponent_Template>();
    m_componentsFactory.RegisterObject<FxBankComponent_Template>();
    m_componentsFactory.RegisterObject<ParticleGeneratorComponent_Template>();
    m_componentsFactory.RegisterObject<VexoComponent_Template>();
    m_componentsFactory.RegisterObject<VexoTextureGraphicComponent_Template>();
    m_componentsFactory.RegisterObject<AtlasAnimationComponent_Template>();
    m_componentsFactory.RegisterObject<CameraModifierComponent_Template>();
    m_componentsFactory.RegisterObject<FixedCameraComponent_Template>();
    // Of the two sound components registered by fillEngineComponents, only the menu one has its
    // template in this list.
    m_componentsFactory.RegisterObject<UIMenuSoundComponent_Template>();
    // The 25th entry; the after-effect template below makes 26, although AfterFxComponent itself
    // is third in the component list.
    m_componentsFactory.RegisterObject<CameraGraphicComponent_Template>();
    // Beyond the list: the after-effect template had no cooked form until
    // the data cooker gave it one, so it takes the end of the list.
    m_componentsFactory.RegisterObject<AfterFxComponent_Template>();
}

} // namespace QAN
