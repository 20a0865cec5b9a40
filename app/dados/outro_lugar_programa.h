#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <thread>

class QWebEngineView;

namespace torvelina {

// The copies kept in the second place while the program runs (backup/outro_lugar.h): once the
// copy at start has ended (`copia_pronta` says so), then every `intervalo` and whenever `pedir`
// is called (after a copy is made), the newest copy is written there on a thread of its own,
// never holding the page. After the first attempt, when the place has not been reached for 7
// days, the user is told once, in the program's own notice, once the page has loaded; a notice
// the program's end closed is given again at the next start. `relogio`
// gives the time of each attempt. Lives as long as `vista` (its child); its going stops a writing
// in progress (the partial file goes) and waits for its thread. GUI thread only.
class CopiasOutroLugar : public QObject {
  public:
    CopiasOutroLugar(QWebEngineView& vista, std::function<bool()> copia_pronta,
                     std::function<QDateTime()> relogio,
                     std::chrono::milliseconds intervalo = std::chrono::minutes(30));
    ~CopiasOutroLugar() override;

    // Asks for an attempt now (after the one running, if any). GUI thread.
    void pedir();

  private:
    void comecar();
    void terminou(const QString& aviso, const QDateTime& quando);
    void mostrar_aviso_pendente();

    QPointer<QWebEngineView> vista_;
    std::function<bool()> copia_pronta_;
    std::function<QDateTime()> relogio_;
    QTimer espera_inicio_, periodico_;
    bool primeira_ = true, rodando_ = false, de_novo_ = false, pagina_pronta_ = false;
    QString aviso_;
    // When the notice shown was due: marked told by the next attempt's thread once the user has
    // closed it (the place's state is written by one attempt at a time).
    QDateTime aviso_em_, marcar_avisado_;
    // Last: stopped and joined before the rest goes.
    std::jthread fio_;
};

}  // namespace torvelina
