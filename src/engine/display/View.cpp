#include "engine/display/View.h"

#include "core/memory/Memory.h"
#include "engine/display/GFXAdapter.h"

namespace QAN
{

vector<View*> View::m_views;
View* View::m_mainView = nullptr;
View* View::m_currentView = nullptr;

View::View(const String8& name) : m_name(name) {}

View::~View() = default;

View* View::createView(const String8& name, int active, int cameraView)
{
    View* view = new (MemoryId::mId_GfxAdapter) View(name);
    if (!view)
        return nullptr;
    view->m_isActive = active ? 1 : 0;
    view->m_type = cameraView ? viewType_Camera : viewType_ViewportUI;
    m_views.push_back(view);
    return view;
}

void View::deleteView(View* view)
{
    if (!view)
        return;
    for (u32 i = 0; i < m_views.size(); ++i)
    {
        if (m_views[i] == view)
        {
            m_views.removeAt(i);
            break;
        }
    }
    if (m_mainView == view)
        m_mainView = nullptr;
    if (m_currentView == view)
        m_currentView = nullptr;
    deleteCategory(view);
}

void View::deleteAll()
{
    while (m_views.size() != 0)
        deleteView(m_views[m_views.size() - 1]);
}

void View::setViewport(f32 x, f32 y, f32 width, f32 height, f32 minDepth, f32 maxDepth)
{
    m_viewport = Viewport{x, y, width, height, minDepth, maxDepth};
}

void View::apply()
{
    if (GFXAdapter* gfx = GFXAdapter::getptr())
        gfx->applyViewport(*this);
}

void View::setCurrentView()
{
    m_currentView = this;
    m_isActive = 1;
}

} // namespace QAN
