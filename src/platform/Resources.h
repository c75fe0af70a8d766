#pragma once

// The icon of the application and of every window.
inline constexpr char MainIconPath[] = ":/icon/MAINICON.png";

// Registers the compiled-in resources (the icon, the About picture). They live in a static
// library, whose registration the linker would otherwise drop; safe to call
// more than once.
void InitResources();
