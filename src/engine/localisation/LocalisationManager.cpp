#include "engine/localisation/LocalisationManager.h"

namespace QAN
{

void LocalisationManager::init(QAN_LANGUAGE language, int dropOthers)
{
    m_language = (language >= 0 && language < QAN_LANGUAGE_UNKNOWN) ? language : QAN_LANGUAGE_UNKNOWN;
    m_dropOthers = dropOthers ? 1 : 0;
    m_initialised = 1;
}

} // namespace QAN
