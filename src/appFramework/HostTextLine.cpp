/*
 * Shows one text over the picture until its object is destroyed. start() requests the font from
 * the template database, styles the text area and, when an effect is named, links its preset to a
 * one-effect chain. draw() must then run once per frame, since it advances the effect, lays the
 * text out again and hands it to that frame's views. Both draw() and the destructor test the font
 * pointer, so without a font neither has anything to do.
 */
#include "appFramework/HostTextLine.h"

#include "core/Log.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/FontTemplate.h"
#include "engine/display/View.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/singleton/Singletons.h"
#include "engine/actors/managers/UITextManager.h"

namespace QAN
{

HostTextLine::~HostTextLine()
{
    // The release goes by path, not by pointer, so m_fontPath has to stay the one start()
    // requested with.
    if (m_font)
        if (TemplateDatabase* database = TemplateDatabase::getptr())
            database->releaseTemplate(m_fontPath);
}

bool HostTextLine::start(const std::string& text, const std::string& effect, bool plain)
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    m_fontPath = Path(FONT_PATH);
    m_font = database ? database->requestTemplate<FontTemplate>(m_fontPath) : nullptr;
    if (!m_font)
    {
        QAN_LOG_ERROR("--text: the default font %s cannot be loaded", FONT_PATH);
        return false;
    }
    m_text.setFont(m_font);
    m_text.setText(String8(text.c_str()), plain);
    m_text.setSize(28.0f);
    m_text.setIs2D(true);
    m_text.setAnchor(AREA_ANCHOR_BOTTOM_LEFT);
    m_text.setShadowOffset(Vec2d(2.0f, 2.0f));
    m_text.setShadowColor(Color(0.75f, 0.0f, 0.0f, 0.0f));
    m_text.setColor(Color(1.0f, 1.0f, 0.85f, 0.3f));
    if (!effect.empty())
    {
        const UITextManager* manager = Singletons::get()->m_UITextManager;
        const FontEffect_Template* preset = manager ? manager->getFontEffect(StringID(effect.c_str())) : nullptr;
        if (!preset)
        {
            QAN_LOG_ERROR("--text-effect: no font-effect preset is named '%s'", effect.c_str());
            // The font stays held on this exit, and the destructor gives it back.
            return false;
        }
        m_effect.m_params = preset;
        m_effect.m_active = true;
        m_chain.m_fontEffect = &m_effect;
    }
    return true;
}

void HostTextLine::draw()
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!m_font || !gfx)
        return;
    if (m_effect.m_active)
        m_effect.update(Singletons::get()->m_logicDT);
    // The text's bottom edge lies above the screen's; its lines wrap inside
    // the picture's width less the margins. The 2D layers span a 4:3 frame
    // of the screen's height, stretched to the picture, whatever the wide
    // screen's own width.
    const f32 height = f32(gfx->getScreenHeight());
    // With a height of 480 the frame is 640 wide: lines wrap at 576, start at 32 and so keep 32
    // free on the right, and the anchor sits at 456.
    const f32 width = height * 4.0f / 3.0f;
    m_text.setArea(Vec2d(width - 64.0f, -1.0f));
    m_text.setPosition(Vec3d(32.0f, height - 24.0f, 0.0f));
    m_text.Update(Singletons::get()->m_logicDT);
    // The chain belongs to the single font texts, not to the area, so each one gets it between the
    // layout and the drawing.
    if (m_effect.m_active)
        for (u32 i = 0; i < m_text.getFontTextCount(); ++i)
            m_text.getFontTextAt(i)->setEffectChain(&m_chain);
    vector<View*> views;
    for (View* view : View::m_views)
        if (view->m_isActive && view->m_type == viewType_Camera)
            views.push_back(view);
    m_text.Draw(views, ObjectRef());
}

} // namespace QAN
