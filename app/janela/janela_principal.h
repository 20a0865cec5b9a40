#pragma once

#include <QString>
#include <QStringList>

#include "core/janela.h"

class QWebEngineView;

namespace torvelina {

// The window operations over `vista`, callable from any thread: each runs on the GUI thread
// and the caller waits for it. Once the view is gone they raise std::runtime_error.
Janela criar_janela(QWebEngineView* vista);

// File-dialog filters like "Planilhas (*.xlsx;*.csv)" in Qt's form ("Planilhas (*.xlsx *.csv)"),
// joined with ";;"; "*.*" becomes "*" so that it also matches names without a dot.
QString filtros_para_qt(const QStringList& filtros);

}  // namespace torvelina
