// Whether this copy of the program came with korvax-helper, the root service that carries out the
// card's writes for an ordinary user (an installed package does; a build folder does not).
#pragma once

#include <string>

namespace os {

// True when the system bus can start the helper for the program in `programFolder`: its activation
// file lies in the share/ folder of the same prefix (<prefix>/lib/korvax -> <prefix>/share/dbus-1).
bool PrivilegedHelperInstalled(const std::string& programFolder);

} // namespace os
