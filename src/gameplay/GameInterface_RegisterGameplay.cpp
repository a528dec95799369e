// The generic gameplay layer's components and templates, tween instructions,
// game-mode parameters and Bezier-branch parts. A name in a comment holds the
// place of a class not built yet.
#include "gameplay/GameInterface.h"

#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/actors/components/animLightComponent.h"
#include "engine/actors/components/animatedcomponent.h"
#include "engine/tapes/components/MasterTape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/Misc/FXControllerComponent.h"
#include "gameplay/Components/Common/LinkComponent.h"
#include "gameplay/Components/Common/MoveChildrenComponent.h"
#include "gameplay/Components/Common/VirtualLinkComponent.h"
#include "gameplay/Components/Misc/BezierBranchFxComponent.h"
#include "gameplay/Components/Misc/BezierCurveComponent.h"
#include "gameplay/Components/Misc/BezierTreeComponent.h"
#include "gameplay/Components/Tweening/TweenLine.h"
#include "gameplay/Components/Tweening/TweenLine_Template.h"
#include "gameplay/Components/Tweening/TweenWait.h"
#include "gameplay/Components/Tweening/TweenWait_Template.h"
#include "gameplay/Components/UI/MultiTextBoxComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent.h"
#include "gameplay/Components/UI/SimpleTextComponent_Template.h"
#include "gameplay/Components/UI/TODOComponent.h"
#include "gameplay/Components/Misc/SaveNotificationComponent.h"
#include "gameplay/Components/UI/ViewportUIComponent.h"
#include "gameplay/Components/UI/TextBoxComponent.h"
#include "gameplay/Components/UI/UIComponent.h"
#include "gameplay/Components/UI/UIComponent_Template.h"
#include "gameplay/Components/UI/UIItemBasic.h"
#include "gameplay/Components/UI/UIItemBasic_Template.h"
#include "gameplay/Components/Dialog/BalloonComponent_Template.h"
#include "gameplay/Components/Dialog/DialogActorComponent_Template.h"
#include "gameplay/Components/UI/UIControllerComponent.h"
#include "gameplay/Components/UI/UIControllerComponent_Template.h"
#include "gameplay/Components/UI/UIItemCheck.h"
#include "gameplay/Components/UI/UIItemTextField.h"
#include "gameplay/Components/UI/UIItemDropdown.h"
#include "gameplay/Components/UI/UIMenuBasic.h"
#include "gameplay/Components/UI/UIMenuControllers.h"
#include "gameplay/Components/UI/UIMenuScroll.h"
#include "gameplay/Components/UI/UIScrollbar.h"
#include "gameplay/Components/UI/RenderBoxComponent.h"
#include "gameplay/Components/UI/RenderBoxComponent_Template.h"
#include "gameplay/Components/UI/TextAnimScaleComponent.h"
#include "gameplay/Components/UI/TextAnimScaleComponent_Template.h"
#include "gameplay/Components/UI/TextCounterComponent.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"
#include "gameplay/Managers/GameModeParameters.h"

namespace QAN
{

void GameInterface::fillGameplayComponents()
{
    m_ActorComponentsFactory.RegisterObject<FXControllerComponent>();
    m_ActorComponentsFactory.RegisterObject<LinkComponent>();
    m_ActorComponentsFactory.RegisterObject<TODOComponent>();
    m_ActorComponentsFactory.RegisterObject<VirtualLinkComponent>();
    m_ActorComponentsFactory.RegisterObject<BezierCurveComponent>();
    m_ActorComponentsFactory.RegisterObject<MoveChildrenComponent>();
    m_ActorComponentsFactory.RegisterObject<ViewportUIComponent>();
    m_ActorComponentsFactory.RegisterObject<BezierTreeComponent>();
    m_ActorComponentsFactory.RegisterObject<TapeCase_Component>();
    m_ActorComponentsFactory.RegisterObject<MasterTape>();
    m_ActorComponentsFactory.RegisterObject<UIComponent>();
    m_ActorComponentsFactory.RegisterObject<UITextBox>();
    m_ActorComponentsFactory.RegisterObject<UIScrollbar>();
    m_ActorComponentsFactory.RegisterObject<UIItemDropdown>();
    m_ActorComponentsFactory.RegisterObject<UIMenuBasic>();
    m_ActorComponentsFactory.RegisterObject<UIMenuControllers>();
    m_ActorComponentsFactory.RegisterObject<UIMenuScroll>();
    m_ActorComponentsFactory.RegisterObject<UIItemBasic>();
    m_ActorComponentsFactory.RegisterObject<UIItemCheck>();
    m_ActorComponentsFactory.RegisterObject<UIItemTextField>();
    m_ActorComponentsFactory.RegisterObject<UIControllerComponent>();
    m_ActorComponentsFactory.RegisterObject<SimpleTextComponent>();
    m_ActorComponentsFactory.RegisterObject<TextBoxComponent>();
    m_ActorComponentsFactory.RegisterObject<MultiTextBoxComponent>();
    m_ActorComponentsFactory.RegisterObject<TextAnimScaleComponent>();
    m_ActorComponentsFactory.RegisterObject<RenderBoxComponent>();
    // Not in the game's own list: a counter writing fixed-width numbers into
    // a text box.
    m_ActorComponentsFactory.RegisterObject<TextCounterComponent>();
    m_ActorComponentsFactory.RegisterObject<DialogActorComponent>();
    // Not in the game's own list: the balloon's side of a dialog, without
    // which no balloon would show its speaker's text.
    m_ActorComponentsFactory.RegisterObject<BalloonComponent>();
}

void GameInterface::fillGameplayTemplateComponents()
{
    m_componentsFactory.RegisterObject<AnimLightComponent_Template>();
    m_componentsFactory.RegisterObject<AnimatedComponent_Template>();
    m_componentsFactory.RegisterObject<LinkComponent_Template>();
    m_componentsFactory.RegisterObject<TODOComponent_Template>();
    m_componentsFactory.RegisterObject<SaveNotificationComponent_Template>();
    m_componentsFactory.RegisterObject<UIComponent_Template>();
    m_componentsFactory.RegisterObject<UITextBox_Template>();
    // Not in the game's own list: the render box and the text fit keep
    // their cooked data in templates of their own.
    m_componentsFactory.RegisterObject<RenderBoxComponent_Template>();
    m_componentsFactory.RegisterObject<TextAnimScaleComponent_Template>();
    m_componentsFactory.RegisterObject<TextCounterComponent_Template>();
    m_componentsFactory.RegisterObject<DialogActorComponent_Template>();
    m_componentsFactory.RegisterObject<BalloonComponent_Template>();
    m_componentsFactory.RegisterObject<UIMenuBasic_Template>();
    m_componentsFactory.RegisterObject<UIMenuControllers_Template>();
    m_componentsFactory.RegisterObject<UIMenuScroll_Template>();
    // Not in the game's own list: the dropdown's entry of the scrolling
    // menu's data (an actor keeps only the classes its template lists).
    m_componentsFactory.RegisterObject<UIItemDropdown_Template>();
    // Not in the game's own list either: the scrollbar's entry (its data sits
    // in its instance).
    m_componentsFactory.RegisterObject<UIScrollbar_Template>();
    m_componentsFactory.RegisterObject<UIItemBasic_Template>();
    m_componentsFactory.RegisterObject<UIItemCheck_Template>();
    m_componentsFactory.RegisterObject<UIItemTextField_Template>();
    m_componentsFactory.RegisterObject<UIControllerComponent_Template>();
    m_componentsFactory.RegisterObject<TextBoxComponent_Template>();
    // The multi text box's own template (its style list is the text box's).
    m_componentsFactory.RegisterObject<MultiTextBoxComponent_Template>();
    m_componentsFactory.RegisterObject<VirtualLinkComponent_Template>();
    m_componentsFactory.RegisterObject<FXControllerComponent_Template>();
    m_componentsFactory.RegisterObject<SoundComponent_Template>();
    m_componentsFactory.RegisterObject<TapeCase_Template>();
    m_componentsFactory.RegisterObject<MasterTape_Template>();
    m_componentsFactory.RegisterObject<ViewportUIComponent_Template>();
    m_componentsFactory.RegisterObject<BezierTreeComponent_Template>();
    m_componentsFactory.RegisterObject<MoveChildrenComponent_Template>();
    // Not in the game's own list: without a template entry an actor would
    // drop its curve component when it loads.
    m_componentsFactory.RegisterObject<BezierCurveComponent_Template>();
    // Not in the game's own list either: the simple text's empty template,
    // without which an actor would drop the component.
    m_componentsFactory.RegisterObject<SimpleTextComponent_Template>();
}

void GameInterface::fillTweenInstructions()
{
    m_tweenInstructionTemplateFactory.RegisterObject<TweenLine_Template>();
    m_tweenInstructionTemplateFactory.RegisterObject<TweenWait_Template>();
    m_tweenInstructionFactory.RegisterObject<TweenLine>();
    m_tweenInstructionFactory.RegisterObject<TweenWait>();
    // A set read with a step of an unknown kind loses that step, not the set.
    m_tweenInstructionTemplateFactory.setDropsUnknownClasses(true);
}

void GameInterface::fillGameModeParameters()
{
    m_gameModeParametersFactory.RegisterObject<GameModeParameters>();
}

void GameInterface::fillBezierBranchCoreComponentFactory()
{
    m_BezierBranchCoreComponentTemplateFactory.RegisterObject<BezierBranchFxComponent_Template>();
    m_BezierBranchCoreComponentFactory.RegisterObject<BezierBranchFxComponent>();
}

} // namespace QAN
