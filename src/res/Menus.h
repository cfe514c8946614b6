// The program's menus, registered with the shell layer by resource id.
#pragma once

namespace res {
// Registers every menu once; later calls do nothing.
void RegisterMenus();
} // namespace res
