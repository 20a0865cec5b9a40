#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "bridge/endereco_externo.h"
#include "bridge/fila_dialogos.h"
#include "core/janela.h"

namespace torvelina {

// What the page may hand the bridge to save: a clinic's largest backup (the page's whole storage
// as JSON) is a few tens of MB, so each file has ample room; the contents held by calls not
// finished yet (waiting for their dialog, or being received) have a ceiling altogether, so a page
// cannot exhaust the computer's memory through the bridge.
struct LimitesPonte {
    // The most bytes one saved file may have.
    qint64 arquivo = qint64(256) * 1024 * 1024;
    // The most characters the unfinished calls may hold together: the saves' contents in base64
    // and every other argument.
    qint64 em_espera = qint64(768) * 1024 * 1024;
};

// The one object whose operations the system page may call. Each operation may run on any thread
// but the GUI thread (its dialogs wait for the GUI thread); failures raise std::runtime_error with
// a description for the page. Its dialogs open one at a time, in the order the calls came.
class Api : public QObject {
    Q_OBJECT
  public:
    explicit Api(Janela janela, QObject* parent = nullptr, LimitesPonte limites = {});
    // Waits for the calls still running; they end promptly once the program is closing.
    ~Api() override;

    // Save dialog, a warning before a file of another name is replaced, then the decoded bytes
    // written through a temporary file. The dialog is offered `nome` as a plain file name
    // (nome_arquivo_simples), without its extension when that would run a program, and never in
    // a folder the page names. A content above LimitesPonte::arquivo fails before any dialog. The
    // path written (the system's separators), or "" when nothing was written.
    QString salvar_arquivo(const QJsonValue& nome, const QJsonValue& conteudo_base64);
    // Open dialog for spreadsheets; [{"nome", "tamanho"}] of the chosen files, [] when cancelled
    // (the earlier choice then stays). The choice belongs to the page that made it: it is
    // forgotten whenever the page loads again (esquecer_planilhas).
    QJsonArray escolher_planilhas();
    // The chosen file at `indice` (negative counts from the end), whole, in base64 (ASCII).
    QByteArray ler_planilha(const QJsonValue& indice);
    // Asks for the user's attention (Janela::chamar_atencao) and returns 1.5 s later, the window
    // no longer kept on top: a page that asks in a loop brings the window forward once a
    // minute at most. Never fails.
    void chamar_atencao();
    // Opens web and mail addresses in the system's handler; ignores any other address, an http
    // or https one without a host, and any longer than MAXIMO_ENDERECO. A mail address keeps only
    // its recipients and its subject, body, cc and bcc (a mail program may attach the files other
    // parameters name). The user is asked, titled "Torvelina", before the next address opens once
    // the page, since it was put in place (nova_carga) or since the user last said yes, has opened
    // LINKS_SEGUIDOS addresses without a click (`clicado`: the call came right after the user's
    // click or key press in the page, which it spends), however slowly, or LINKS_POR_CARGA in
    // all; after a no, none opens until a page is put in place. No address is written to any
    // output.
    void abrir_link(const QJsonValue& url, bool clicado = false);
    // {"app": the effective version, "programa": the program's version}.
    QJsonObject versao();

    // Texts longer than this cross the web channel in pieces of this many characters: the
    // channel's JSON handling of one huge message costs several times its size in memory.
    static constexpr qsizetype PEDACO = 512 * 1024;
    static constexpr std::size_t LINKS_SEGUIDOS = 5;
    static constexpr std::size_t LINKS_POR_CARGA = 20;
    static constexpr qsizetype MAXIMO_ENDERECO = MAXIMO_ENDERECO_EXTERNO;

    // The program has put a page in place: what the user decided for the page that was there
    // goes. Any thread.
    void nova_carga();
    // A page loads (a reload, after a crash, after an update): the spreadsheets chosen for the
    // page that was there are no longer readable, also when its open dialog is answered later.
    // Any thread.
    void esquecer_planilhas();

    // The page's side of the channel. `chamar` runs `operacao` with `argumentos` on a worker
    // thread when `segredo` passes the guard; the outcome arrives through `resposta`, a long
    // text result first in `parte`s. A long file content for salvar_arquivo comes before its
    // call through `receber_parte`, under the same id, and is left out of `argumentos`.
    Q_INVOKABLE void chamar(const QString& segredo, double id, const QString& operacao,
                            const QJsonArray& argumentos);
    Q_INVOKABLE void receber_parte(const QString& segredo, double id, const QString& texto);
    // Frees the pieces of an unfinished long content: the document that sent them is gone, so
    // its call never comes (should it still arrive, it fails). GUI thread only.
    void descartar_partes();
    // How many bytes the pieces of an unfinished long content hold now. GUI thread only.
    qsizetype bytes_em_espera() const;
    // How many characters the calls not finished yet hold altogether (contents and other
    // arguments). Any thread.
    qint64 conteudo_em_espera() const { return em_espera_; }
    // Which callers the channel's side answers; until this is set, none.
    void definir_guarda(std::function<bool(const QString& segredo)> guarda);
    // Spends the user's last click in the page, when recent and not spent (consumir_ativacao):
    // whether there was one. Asked on the GUI thread as an abrir_link call arrives; until this
    // is set, no call is clicked.
    void definir_clique(std::function<bool()> clique);

  signals:
    // The end of call `id`: ok with its result, or not ok with the failure's description.
    void resposta(double id, bool ok, const QVariant& valor);
    // A piece of the text result of call `id`, in order, before its `resposta`.
    void parte(double id, const QString& texto);

  private:
    // A file content received in pieces, kept as ASCII.
    struct Carga {
        double id = 0;
        QByteArray ascii;
        bool fora_do_ascii = false;
        bool interrompida = false;  // pieces were dropped: the content can never be whole
        bool sem_lugar = false;     // dropped, the contents held leaving it no room
        qint64 tamanho = 0;         // characters received, kept or not
    };
    // What a call brings from the GUI thread to its worker: the pieces of its content, its place
    // in the line of dialogs, and its share of the contents held.
    struct Chamada {
        std::optional<Carga> carga;
        FilaDialogos::Senha vez;
        std::shared_ptr<const void> reserva;
        bool clicada = false;
    };

    QString salvar(const QJsonValue& nome, qint64 tamanho_base64,
                   const std::function<QByteArray()>& decodificar, const FilaDialogos::Senha& vez);
    QJsonArray escolher_planilhas(const FilaDialogos::Senha& vez);
    QVariant executar(double id, const QString& operacao, const QJsonArray& argumentos,
                      const Chamada& chamada);
    // Holds `tamanho` base64 characters for a save until the returned share goes; fails at once
    // when the contents held would pass the ceiling.
    std::shared_ptr<const void> reservar(qint64 tamanho);
    // Raises the ceiling's failure, `total` base64 characters being what would be held.
    [[noreturn]] void falhar_sem_lugar(qint64 total) const;
    qint64 maximo_base64() const;
    // The page sends each content's pieces and then its call in one go, so pieces of one call
    // at most are pending; those of another call are never completed. GUI thread only.
    std::optional<Carga> carga_;

    Janela janela_;
    LimitesPonte limites_;
    FilaDialogos fila_;
    std::atomic<qint64> em_espera_{0};
    std::function<bool(const QString&)> guarda_;
    std::function<bool()> clique_;
    std::mutex trava_planilhas_;
    // Counts the page's loads: a choice answered after a load belongs to no page.
    std::uint64_t carga_das_planilhas_ = 0;
    // The addresses opened since the page was put in place or the user last said yes, those
    // without a click among them, and whether the user refused more; one question at a time.
    std::mutex trava_links_;
    std::size_t links_abertos_ = 0;
    std::size_t links_sem_clique_ = 0;
    bool links_recusados_ = false;
    std::atomic<bool> links_da_carga_anterior_{false};
    // The files of the last non-empty answer of the open dialog. Named as the product's own
    // documents name it, hence its odd form beside the other members.
    QStringList _planilhas;
    QThreadPool trabalhadores_;
};

}  // namespace torvelina
