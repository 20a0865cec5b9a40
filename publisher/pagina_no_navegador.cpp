#include "publisher/pagina_no_navegador.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "bridge/api.h"
#include "bridge/pagina_sistema.h"
#include "bridge/transporte.h"
#include "core/pastas.h"
#include "update/script_falha.h"
#include "versions/registro.h"

namespace torvelina {

namespace {

// How long errors raised by `toast` itself, after the call returns, are still its own.
constexpr auto DEPOIS_DO_TOAST = std::chrono::milliseconds(500);
// How long the page has to answer a script once the time watched is over.
constexpr auto ESPERA_RESPOSTA = std::chrono::seconds(10);

// The engine reports an uncaught error (a promise's included) as an error-level console message
// beginning "Uncaught", which the system page hands to ouvir_erros; what the engine itself logs
// goes through the process's message handler. Both are gathered here.
struct ErrosDoConsole {
    std::mutex trava;
    QStringList erros;
    QStringList mensagens;
    QtMessageHandler anterior = nullptr;
};
ErrosDoConsole* coletor = nullptr;

void guardar_mensagem(QtMsgType, const QMessageLogContext&, const QString& texto) {
    if (!coletor) return;
    std::lock_guard t(coletor->trava);
    // The engine's own notes (its graphics offscreen, say) would bury the publisher's lines.
    coletor->mensagens << texto.simplified();
}

// Gathers the page's uncaught errors and the engine's messages while it lives.
struct ColetaDeErros {
    ErrosDoConsole erros;
    ColetaDeErros() {
        coletor = &erros;
        erros.anterior = qInstallMessageHandler(guardar_mensagem);
    }
    ~ColetaDeErros() {
        qInstallMessageHandler(erros.anterior);
        coletor = nullptr;
    }
    // An error-level console message of the page: the page's own console.error is not the
    // publisher's business, its uncaught errors are.
    void da_pagina(const QString& texto, int linha) {
        if (!texto.startsWith(QStringLiteral("Uncaught"))) return;
        std::lock_guard t(erros.trava);
        erros.erros << QStringLiteral("%1 (linha %2)").arg(texto, QString::number(linha));
    }
    QStringList ate_agora() {
        std::lock_guard t(erros.trava);
        return erros.erros;
    }
    QStringList mensagens() {
        std::lock_guard t(erros.trava);
        return erros.mensagens;
    }
};

// Every address the page asks the engine for.
class PedidosDaPagina : public QWebEngineUrlRequestInterceptor {
  public:
    explicit PedidosDaPagina(QUrl pagina) : pagina_(std::move(pagina)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& pedido) override {
        const QUrl url = pedido.requestUrl();
        const QString esquema = url.scheme();
        // The program's page reaches neither the web nor another local file; here the request
        // is let through the engine's own rules only to be seen, and stopped all the same.
        if (esquema == QStringLiteral("file")
                ? !mesmo_documento(url, pagina_)
                : esquema != QStringLiteral("data") && esquema != QStringLiteral("blob") &&
                      esquema != QStringLiteral("qrc"))
            pedido.block(true);
        std::lock_guard t(trava_);
        enderecos_ << url;
    }
    QList<QUrl> enderecos() {
        std::lock_guard t(trava_);
        return enderecos_;
    }

  private:
    const QUrl pagina_;
    std::mutex trava_;
    QList<QUrl> enderecos_;
};

// A user who cancels every dialog and is never at the window.
Janela janela_sem_usuario() {
    Janela j;
    j.dialogo_salvar = [](const QString&) { return QString(); };
    j.dialogo_abrir = [](const QStringList&) { return QStringList(); };
    j.confirmar = [](const QString&, const QString&) { return false; };
    j.restaurar_e_mostrar = [] {};
    j.sempre_no_topo = [](bool) {};
    j.chamar_atencao = [] { return false; };
    j.carregar = [](const QUrl&) {};
    j.executar_script = [](const QString&) {};
    j.avisar = [](const QString&) {};
    j.destruir = [] {};
    j.mostrar_progresso = [](std::function<void()>) {};
    j.atualizar_progresso = [](qint64, qint64) {};
    j.fechar_progresso = [] {};
    return j;
}

// Points pastas() at `raiz` and back.
struct PastasDoExame {
    Pastas antes = pastas();
    explicit PastasDoExame(const QString& raiz) {
        const QDir r(raiz);
        fixar_pastas(calcular_pastas(sistema_atual(), r.filePath(QStringLiteral("dados")),
                                     r.filePath(QStringLiteral("casa")),
                                     r.filePath(QStringLiteral("base"))));
    }
    ~PastasDoExame() { fixar_pastas(antes); }
};

const QString SCRIPT_DADOS = QStringLiteral("dados_do_editor");

// The data in place before the page's own scripts read them; taken away at the first load (see
// ExameEmCurso::carregou).
void por_dados(QWebEnginePage& pagina, const Armazenamento& armazenamento) {
    if (armazenamento.empty()) return;
    QJsonArray pares;
    for (const auto& [chave, valor] : armazenamento) pares.append(QJsonArray{chave, valor});
    QWebEngineScript dados;
    dados.setName(SCRIPT_DADOS);
    dados.setInjectionPoint(QWebEngineScript::DocumentCreation);
    dados.setWorldId(QWebEngineScript::MainWorld);
    dados.setSourceCode(
        QStringLiteral("for (const [k, v] of %1) localStorage.setItem(k, v);")
            .arg(QString::fromUtf8(QJsonDocument(pares).toJson(QJsonDocument::Compact))));
    pagina.scripts().insert(dados);
}

// One page watched in the engine, from its load to the end of the toast's call: each event of
// the page's is a method, and what they share is its state. The page must outlive the
// examination's run (rodar) and go before this object: a page going calls back what is pending.
class ExameEmCurso {
  public:
    ExameEmCurso(QWebEnginePage& pagina, ColetaDeErros& coleta, std::chrono::milliseconds observar)
        : pagina_(pagina), coleta_(coleta), observar_(observar) {
        espera_.setSingleShot(true);
        QObject::connect(&espera_, &QTimer::timeout, &laco_, [this] { terminar(); });
        QObject::connect(&pagina_, &QWebEnginePage::renderProcessTerminated, &laco_,
                         [this](QWebEnginePage::RenderProcessTerminationStatus estado, int) {
                             renderizador_terminou(estado);
                         });
        QObject::connect(&pagina_, &QWebEnginePage::loadFinished, &laco_,
                         [this](bool ok) { carregou(ok); });
    }

    // Loads `endereco` and returns once the examination is over: the toast called, the page not
    // loaded after `limite`, not answering, or its renderer gone.
    void rodar(const QUrl& endereco, std::chrono::milliseconds limite) {
        espera_.start(limite);
        pagina_.load(endereco);
        laco_.exec();
    }

    // What was seen, its errors split between the page's and the toast's own.
    ExamePagina resultado() {
        const QStringList erros = coleta_.ate_agora();
        const qsizetype da_pagina =
            erros_antes_do_toast_ < 0 ? erros.size() : erros_antes_do_toast_;
        exame_.erros = erros.mid(0, da_pagina);
        // Errors raised after the call returned are the toast's own (a timer it started).
        if (exame_.erro_toast.isEmpty() && erros.size() > da_pagina)
            exame_.erro_toast = erros[da_pagina];
        exame_.mensagens = coleta_.mensagens();
        return exame_;
    }

  private:
    // Once over, the answers the engine still gives (a page going calls back what is pending,
    // empty) are not the page's.
    void terminar() {
        fim_ = true;
        laco_.quit();
    }

    void renderizador_terminou(QWebEnginePage::RenderProcessTerminationStatus estado) {
        if (fim_) return;
        exame_.renderizador_caiu = estado != QWebEnginePage::NormalTerminationStatus;
        terminar();
    }

    // The first load only: a page that reloads itself is watched as it goes on.
    void carregou(bool ok) {
        if (fim_ || carregou_uma_vez_) return;
        carregou_uma_vez_ = true;
        // A page that reloads itself finds what it stored meanwhile, not the data put in again.
        for (const QWebEngineScript& s : pagina_.scripts().find(SCRIPT_DADOS))
            pagina_.scripts().remove(s);
        exame_.carregou = ok;
        if (!ok) return terminar();
        espera_.stop();
        QTimer::singleShot(observar_, &laco_, [this] { perguntar(); });
    }

    // Once the time watched is over: whether `toast` is there, the encoding, and the body's text.
    void perguntar() {
        espera_.start(ESPERA_RESPOSTA);
        const QString pergunta = QStringLiteral(
            "[typeof toast, document.characterSet,"
            " document.body ? document.body.innerText.trim().length : 0]");
        pagina_.runJavaScript(pergunta, [this](const QVariant& resposta) { respondeu(resposta); });
    }

    void respondeu(const QVariant& resposta) {
        if (fim_) return;
        const QVariantList partes = resposta.toList();
        exame_.respondeu = true;
        exame_.define_toast = partes.value(0).toString() == QStringLiteral("function");
        exame_.codificacao = partes.value(1).toString();
        exame_.corpo_vazio = partes.value(2).toInt() == 0;
        if (!exame_.define_toast) return terminar();
        // The very script the updater runs to tell of a failure, inside a try.
        pagina_.runJavaScript(
            QStringLiteral("(function () { try { ") +
                script_falha("o torvelina-publicar está conferindo esta página") +
                QStringLiteral("; return ''; } catch (e) { return String(e); } })()"),
            [this](const QVariant& resultado) { toast_voltou(resultado); });
    }

    // What the call raised, if anything; errors a little later are still the toast's.
    void toast_voltou(const QVariant& resultado) {
        if (fim_) return;
        exame_.erro_toast = resultado.toString();
        erros_antes_do_toast_ = coleta_.ate_agora().size();
        espera_.start(DEPOIS_DO_TOAST);
    }

    QWebEnginePage& pagina_;
    ColetaDeErros& coleta_;
    const std::chrono::milliseconds observar_;
    QEventLoop laco_;
    QTimer espera_;
    bool fim_ = false;
    bool carregou_uma_vez_ = false;
    qsizetype erros_antes_do_toast_ = -1;
    ExamePagina exame_;
};

// What the page asked for beyond itself, in `exame`: the page alone goes to the clients, and
// the program lets a page opened from a file fetch nothing from the web, so whatever else it
// asks for is not there for them.
void anotar_pedidos(const QList<QUrl>& enderecos, const QUrl& endereco, ExamePagina& exame) {
    const QDir pasta_da_pagina(pastas().PASTA_APP);
    for (const QUrl& url : enderecos) {
        const QString esquema = url.scheme();
        if (mesmo_documento(url, endereco) || esquema == QStringLiteral("data") ||
            esquema == QStringLiteral("blob") || esquema == QStringLiteral("qrc") ||
            esquema == QStringLiteral("about"))
            continue;
        if (url.isLocalFile()) {
            const QString nome = pasta_da_pagina.relativeFilePath(url.toLocalFile());
            if (!exame.arquivos.contains(nome)) exame.arquivos << nome;
        } else if (!exame.web.contains(url.toDisplayString())) {
            exame.web << url.toDisplayString();
        }
    }
}

}  // namespace

ExamePagina examinar_pagina(const QString& arquivo, const QString& versao,
                            std::chrono::milliseconds observar, std::chrono::milliseconds limite,
                            const Armazenamento& armazenamento) {
    QTemporaryDir raiz;
    if (!raiz.isValid())
        throw std::runtime_error("não foi possível criar uma pasta temporária para abrir a página");
    const PastasDoExame pastas_do_exame(raiz.path());
    const QString instalada = caminho_pagina_instalada();
    if (!QDir().mkpath(pastas().PASTA_APP) || !QFile::copy(arquivo, instalada))
        throw std::runtime_error("não foi possível copiar a página para " +
                                 QDir::toNativeSeparators(instalada).toStdString());
    definir_versao_html(versao);
    const QUrl endereco = QUrl::fromLocalFile(instalada);

    // The program's language (its start sets the same): dates, form messages, Accept-Language.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ColetaDeErros coleta;
    ExamePagina exame;
    {
        // Off the record, unlike the program's: the page stores in memory the same way, and the
        // engine, which writes its files until the process ends, leaves nothing behind.
        QWebEngineProfile perfil;
        perfil.setHttpAcceptLanguage(QStringLiteral("pt-BR"));
        // Declared so that they go in reverse: the Api, then the page, then its profile.
        std::unique_ptr<QWebEnginePage> pagina(criar_pagina_sistema(&perfil, endereco));
        ouvir_erros(*pagina,
                    [&coleta](const QString& texto, int linha) { coleta.da_pagina(texto, linha); });
        auto api = std::make_unique<Api>(janela_sem_usuario());
        ligar_ponte(*pagina, *api, endereco);
        por_dados(*pagina, armazenamento);
        PedidosDaPagina pedidos(endereco);
        pagina->setUrlRequestInterceptor(&pedidos);
        // Without these the engine refuses such requests before anyone sees them.
        pagina->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        pagina->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

        ExameEmCurso em_curso(*pagina, coleta, observar);
        em_curso.rodar(endereco, limite);
        exame = em_curso.resultado();
        anotar_pedidos(pedidos.enderecos(), endereco, exame);
        api.reset();
        pagina.reset();
    }
    return exame;
}

}  // namespace torvelina
