#pragma once

#include <QString>

namespace torvelina {

// Installs the system page into PASTA_APP, or refreshes it from the program's own copy in BASE
// when the program is newer than the installed page, and returns the installed page's path.
QString preparar_html();

}  // namespace torvelina
