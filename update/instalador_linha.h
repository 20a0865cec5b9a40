#pragma once

#include <string>
#include <vector>

namespace torvelina {

// A Windows command line that the C runtime's parser (CommandLineToArgvW) splits back into
// exactly `exe` and `args`. The program's path is always quoted; it cannot contain a quote.
std::wstring linha_de_comando(const std::wstring& exe, const std::vector<std::wstring>& args);

}  // namespace torvelina
