#pragma once

#include <string>

namespace tavi {

// Lets GTK's default icon theme find the icons of `folder` (a folder laid out as share/icons is),
// after the system's own; a folder it already searches is not added twice.
void addIconFolder(const std::string& folder);

}  // namespace tavi
