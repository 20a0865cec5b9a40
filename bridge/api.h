#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <functional>
#include <mutex>

#include "app/janela.h"

namespace torvelina {

// The one object whose operations the system page may call. Each operation may run on any thread
// but the GUI thread (its dialogs wait for the GUI thread); failures raise std::runtime_error with
// a description for the page.
class Api : public QObject {
    Q_OBJECT
  public:
    explicit Api(Janela janela, QObject* parent = nullptr);
    // Waits for the calls still running; they end promptly once the program is closing.
    ~Api() override;

    // Save dialog, a warning before a file of another name is replaced, then the decoded bytes
    // written through a temporary file. The path written, or "" when nothing was written.
    QString salvar_arquivo(const QJsonValue& nome, const QJsonValue& conteudo_base64);
    // Open dialog for spreadsheets; [{"nome", "tamanho"}] of the chosen files, [] when cancelled
    // (the earlier choice then stays).
    QJsonArray escolher_planilhas();
    // The chosen file at `indice` (negative counts from the end), whole, in base64 (ASCII).
    QByteArray ler_planilha(const QJsonValue& indice);
    // Brings the window to the front for 1.5 s; never fails.
    void chamar_atencao();
    // Opens web and mail addresses in the system's handler; ignores any other address.
    void abrir_link(const QJsonValue& url);
    // {"app": the effective version, "programa": the program's version}.
    QJsonObject versao();

    // Runs `operacao` with `argumentos` on a worker thread when `segredo` passes the guard; the
    // outcome arrives through `resposta`. Called by the page through the web channel.
    Q_INVOKABLE void chamar(const QString& segredo, double id, const QString& operacao,
                            const QJsonArray& argumentos);
    // Which callers `chamar` answers; until this is set, none.
    void definir_guarda(std::function<bool(const QString& segredo)> guarda);

  signals:
    // The end of call `id`: ok with its result, or not ok with the failure's description.
    void resposta(double id, bool ok, const QVariant& valor);

  private:
    QVariant executar(const QString& operacao, const QJsonArray& argumentos);

    Janela janela_;
    std::function<bool(const QString&)> guarda_;
    std::mutex trava_planilhas_;
    QStringList _planilhas;  // the files of the last non-empty answer of the open dialog
    QThreadPool trabalhadores_;
};

}  // namespace torvelina
