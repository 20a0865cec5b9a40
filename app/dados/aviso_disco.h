#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>

#include "app/dados/decisoes_disco.h"

class QMessageBox;
class QWebEngineView;

namespace torvelina {

// The disks of the data, watched while the program runs: the web engine drops, without a word,
// what it cannot write. From the first load of the page on, and then every `intervalo` (one
// free-space figure from the system per disk, under a millisecond), the disks that hold `pastas`
// are measured, the one with the least room counting, and as it comes under each level of
// `avisar_disco` the user is told, once, in the program's own notice, what is happening and what
// to do (at the margin: that what is typed now may not be kept); a worse level reached while a
// notice is still open is told in that notice. A disk whose free space the system does not give
// is never reported. Lives as long as `vista` (its child). GUI thread only.
class VigiaDisco : public QObject {
  public:
    VigiaDisco(QWebEngineView& vista, QStringList pastas,
               std::chrono::milliseconds intervalo = std::chrono::seconds(2));

  private:
    void medir();

    QPointer<QWebEngineView> vista_;
    QStringList pastas_;
    QTimer relogio_;
    NivelDisco avisado_ = NivelDisco::Folgado;
    bool mostrando_ = false;
    QPointer<QMessageBox> aberto_;  // the notice shown now
};

// The folders whose disks the engine's storage `navegador` of the data folder `pasta_dados` writes
// to: `pasta_dados`, and one folder for each other file system a link below `navegador` leads
// to (a folder of the storage moved to a second disk and linked back). Looks only at folders,
// once. GUI thread.
QStringList pastas_dos_discos(const QString& pasta_dados, const QString& navegador);

// The notice for level `nivel` with `livre` bytes free.
QString aviso_disco(NivelDisco nivel, qint64 livre);

}  // namespace torvelina
