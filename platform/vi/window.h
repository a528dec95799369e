#pragma once

// The host window back end of the video output: the picture on display,
// scaled to the console's aspect setting (4:3 or 16:9), in an SDL window.
// Closing the window presses the console's power button. Main thread only.

#include <string>

namespace vi
{

// Opens the window; false, with the reason, when there is no display.
bool openWindow(const char* title, std::string& error);
// Shows the picture on display and handles the window's events.
void presentWindow();
void closeWindow();

} // namespace vi
