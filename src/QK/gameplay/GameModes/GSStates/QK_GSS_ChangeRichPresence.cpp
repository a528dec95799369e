#include "QK/gameplay/GameModes/GSStates/QK_GSS_ChangeRichPresence.h"


namespace QAN
{


} // namespace QAN
