#pragma once

#include <QString>
#include <QtGlobal>

class QWebEngineView;

namespace torvelina {

// Below this much free space on the data folder's disk the user is told at start: the web
// engine drops what it cannot write.
inline constexpr qint64 LIVRE_MINIMO_AVISO = qint64(300) * 1024 * 1024;

// Measures the disk that holds `pasta` now and, when it has less than LIVRE_MINIMO_AVISO free,
// shows so in the page of `vista` once it has loaded, once, without holding the page up. A disk
// whose free space the system does not give is not reported. Never fails; GUI thread.
void avisar_se_disco_quase_cheio(QWebEngineView& vista, const QString& pasta);

}  // namespace torvelina
