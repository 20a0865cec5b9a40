#pragma once

#include <functional>
#include <string>

namespace torvelina {

// Makes this process, and every process it starts (the web engine's own among them), read and
// write names in UTF-8 whatever locale the environment gives it: the web engine converts file
// names through the locale, and without a UTF-8 one it cannot open its storage under a folder
// whose name has accents (the page's data are then lost at every restart, without a word). When
// the environment's locale is not UTF-8, the environment is changed to the same language in
// UTF-8, else to "C.UTF-8": LC_ALL when it is set, LC_CTYPE otherwise, so the other categories
// stay as the user set them. Raises std::runtime_error in Portuguese when the system has no UTF-8
// locale at all: the program must not open then. Call first in main, before Qt and before any
// thread starts (it changes the environment).
void usar_localidade_utf8();

// The locale to use instead of `atual` (the environment's for characters, "" when it names
// none), which is not UTF-8: the same language in UTF-8 ("pt_BR.ISO-8859-1" → "pt_BR.UTF-8"),
// else "C.UTF-8" and its spellings, the first that `existe_utf8` says the system has; empty when
// it has none. Pure.
std::string localidade_utf8(const std::string& atual,
                            const std::function<bool(const std::string&)>& existe_utf8);

}  // namespace torvelina
