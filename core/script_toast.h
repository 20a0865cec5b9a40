#pragma once

#include <QString>
#include <string>

namespace torvelina {

// The script that shows `texto` (UTF-8) in the page's own notice: toast("...") with a pure-ASCII
// literal, so no encoding on the way can spoil it; bytes that are not UTF-8 are replaced. Every
// notice of the program to the user goes through it. Never fails; any thread may call it.
QString script_toast(const std::string& texto);

}  // namespace torvelina
