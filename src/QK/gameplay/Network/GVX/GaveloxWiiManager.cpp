#include "QK/gameplay/Network/GVX/GaveloxWiiManager.h"

namespace QAN
{

// A static object, as the service's client lives from program start to exit.
GaveloxWiiManager GaveloxWiiManager::s_instance;

} // namespace QAN
