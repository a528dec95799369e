// The tape clip kinds and the data-template
// classes the template database loads (by their static type: nothing looks
// them up by CRC). A name in a comment holds the place of a class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/actors/Actor_Template.h"
#include "engine/actors/components/Camera/CameraShake.h"
#include "engine/actors/managers/ContextIconsManager_Template.h"
#include "engine/actors/managers/FeedbackFXManager_Template.h"
#include "engine/actors/managers/UITextManager_Template.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/MetaFrieze/MetaFriezeConfig.h"
#include "engine/display/FontEffectList_Template.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/rewards/RewardContainer_Template.h"
#include "engine/sound/MetronomeManager.h"
#include "engine/sound/SoundConfig_Template.h"
#include "engine/tapes/ClipFactory.h"
#include "engine/tapes/Tape.h"
#include "engine/tracking/QK_TrackingStatsData_Template.h"
#include "engine/trc/TRCLocalisation_Template.h"
#include "engine/zinput/ZInputConfig_Template.h"
#include "engine/zinput/ZInputManager_Template.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/Managers/PadRumbleManager.h"

namespace QAN
{

// The clip list itself lives in registerTapeClips, so this method only hands over the factory to
// fill; a new clip kind is added in that function, not here.
void GameInterface::fillSequenceComponents()
{
    registerTapeClips(m_tapeClipFactory);
}

// Fills m_classTemplateFactory and no other factory. RegisterObject gets nothing but the class as
// its template argument, so the header defining a class has to be included above before the class
// can be listed.
void GameInterface::fillClassComponents()
{
    // For the managers in this list only the data class goes in, never the manager itself: the
    // entry is FactionManager_Template, not FactionManager.
    m_classTemplateFactory.RegisterObject<GameManagerConfig_Template>();
    m_classTemplateFactory.RegisterObject<FactionManager_Template>();
    m_classTemplateFactory.RegisterObject<FeedbackFXManager_Template>();
    // The template of a whole actor belongs here; the templates of its components go to
    // m_componentsFactory in fillGameplayTemplateComponents.
    m_classTemplateFactory.RegisterObject<Actor_Template>();
    // The two frieze configurations are registered like the rest although their names lack the
    // _Template ending, as are FontTemplate and Tape below.
    m_classTemplateFactory.RegisterObject<FriseConfig>();
    m_classTemplateFactory.RegisterObject<MetaFriezeConfig>();
    m_classTemplateFactory.RegisterObject<CameraShakeConfig_Template>();
    m_classTemplateFactory.RegisterObject<SoundConfig_Template>();
    m_classTemplateFactory.RegisterObject<PadRumbleManager_Template>();
    m_classTemplateFactory.RegisterObject<MetronomeManager_Template>();
    m_classTemplateFactory.RegisterObject<ZInputManager_Template>();
    m_classTemplateFactory.RegisterObject<ZInputConfig_Template>();
    m_classTemplateFactory.RegisterObject<UITextManager_Template>();
    m_classTemplateFactory.RegisterObject<ContextIconsManager_Template>();
    m_classTemplateFactory.RegisterObject<GFXMaterialShader_Template>();
    m_classTemplateFactory.RegisterObject<FontTemplate>();
    m_classTemplateFactory.RegisterObject<FontEffectList_Template>();
    m_classTemplateFactory.RegisterObject<RewardContainer_Template>();
    m_classTemplateFactory.RegisterObject<TRCLocalisation_Template>();
    m_classTemplateFactory.RegisterObject<QK_TrackingStatsData_Template>();
    // The tape as a loadable piece of data. The clip kinds are registered apart from it, in
    // m_tapeClipFactory through fillSequenceComponents.
    m_classTemplateFactory.RegisterObject<Tape>();
}

} // namespace QAN
