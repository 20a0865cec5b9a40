#pragma once

#include <QString>

class QWebEngineProfile;

namespace torvelina {

// The program speaks Brazilian Portuguese whatever the system's locale.

// Where Qt's own translations are read from: beside the program in a packaged build, Qt's
// translations folder otherwise. Any thread.
QString pasta_traducoes();

// Makes pt-BR the default locale (which also sets the web engine's language, read when the
// engine starts) and installs Qt's Portuguese texts for its dialogs. Call on the GUI thread with
// the QApplication made, before any web profile or page exists. A missing translation file is
// reported on stderr and Qt's texts stay English: the program still opens.
void falar_portugues();

// The engine's language for pages in `perfil`: navigator.language and Accept-Language "pt-BR".
// GUI thread.
void portugues_no_perfil(QWebEngineProfile& perfil);

}  // namespace torvelina
