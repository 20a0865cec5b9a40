#include "core/localidade_utf8.h"

namespace torvelina {

// Windows names files in UTF-16 and macOS in UTF-8 whatever the locale: nothing to change.
void usar_localidade_utf8() {}

}  // namespace torvelina
