// The icon of an installed program, taken from the file its "DisplayIcon" names and saved as an
// .ico file, so that the uninstall list can show it like any other image.
#pragma once

#include <string>

namespace companion {

// displayIcon is the registry's "path[,index]"; target the .ico file to write. True when the
// file exists afterwards (written now or earlier).
bool SaveProgramIcon(const std::wstring& displayIcon, const std::wstring& target);

}  // namespace companion
