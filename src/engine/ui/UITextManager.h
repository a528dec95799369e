#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "core/strings/StringID.h"
#include "engine/ui/UITextManager_Template.h"

namespace QAN
{

class FontEffectList_Template;
struct FontEffect_Template;

// Text presentation shared by every text of the game: the actor icons that
// texts show inline and the font-effect presets that texts play, both by
// name; the presets are loaded once at start-up through the
// "fonteffectpreset" alias.
class UITextManager : public TemplateSingleton<UITextManager>
{
public:
    UITextManager() = default;
    // Releases the preset list.
    ~UITextManager() override;

    // Loads the tables the aliases name; an absent alias or a list that does
    // not load leaves that table absent.
    void init();
    bool isInitialised() const { return m_initialised != 0; }

    // The preset of that name, or null (also when no list is loaded).
    const FontEffect_Template* getFontEffect(StringID name) const;
    const FontEffectList_Template* getFontEffectList() const { return m_fontEffects; }
    // The inline actor icon of that name, or null (also when no icon table
    // is loaded).
    const UITextManager_Template::ActorIcon* getActorIcon(StringID name) const;

private:
    const UITextManager_Template* m_template = nullptr;
    const FontEffectList_Template* m_fontEffects = nullptr;
    Path m_fontEffectsPath;
    int m_initialised = 0;
};

} // namespace QAN
