#pragma once

#include <QIcon>

namespace torvelina {

// The program's icon in every size a desktop asks a window for (16 to 256 pixels), drawn from
// packaging/torvelina.svg when the program was built and carried inside it. For
// QGuiApplication::setWindowIcon, so that every window of the program shows it. GUI thread,
// once the application object exists; never fails (the images are part of the program).
QIcon icone_programa();

}  // namespace torvelina
