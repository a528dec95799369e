#pragma once

namespace QAN
{

// Where an archived song lies: the console's internal memory or the SD card.
enum eArchivePageLocation : int
{
    eNAND = 0,
    eSD = 1,
};

} // namespace QAN
