#pragma once

// Counts the times the shop front holds and frees the HOME button, through
// the storage layer's console hooks, for as long as the object lives.

#include "online/shop/Wii/DLC_Storage.h"

namespace QANTest
{

struct ShopButtonHolds
{
    static int& off()
    {
        static int n = 0;
        return n;
    }
    static int& on()
    {
        static int n = 0;
        return n;
    }
    ShopButtonHolds()
    {
        off() = on() = 0;
        QAN::DLC_ConsoleHooks hooks;
        hooks.disableHomeButton = [] { ++off(); };
        hooks.enableHomeButton = [] { ++on(); };
        QAN::DLC_SetConsoleHooks(hooks);
    }
    ~ShopButtonHolds() { QAN::DLC_SetConsoleHooks(QAN::DLC_ConsoleHooks()); }
    ShopButtonHolds(const ShopButtonHolds&) = delete;
    ShopButtonHolds& operator=(const ShopButtonHolds&) = delete;
};

} // namespace QANTest
