#include "bridge/pagina_sistema.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bridge/ativacao_usuario.h"
#include "bridge/endereco_externo.h"

namespace torvelina {

namespace {

// What the engine loads inside the page itself. Any other scheme (mail, or another program's:
// smb:, search-ms:, ms-msdt:…) the engine would hand to the system, from any frame.
bool carregado_pelo_motor(const QUrl& url) {
    static const QStringList esquemas = {"file", "data", "blob", "about", "http", "https"};
    return esquemas.contains(url.scheme());
}

// The web platform's pickers would let the page write over any file the user points at; the
// page saves through the bridge and reads through <input type=file>. In every frame, before any
// of the page's scripts.
constexpr char SEM_SELETORES[] = R"JS(
(function () {
    "use strict";
    var recusar = function () {
        return Promise.reject(new DOMException(
            "O Torvelina não permite escolher arquivos por esta função.", "SecurityError"));
    };
    ["showOpenFilePicker", "showSaveFilePicker", "showDirectoryPicker"].forEach(function (nome) {
        Object.defineProperty(window, nome,
            { value: recusar, writable: false, configurable: false, enumerable: false });
    });
})();
)JS";

// WebRTC connects to its TURN servers over TCP or TLS without a request the engine lets the
// program check (the network's check sees none): a page would reach any service on this computer
// or the local network with them. The page gets no peer connection at all, in any frame, before
// any of its scripts.
constexpr char SEM_WEBRTC[] = R"JS(
(function () {
    "use strict";
    ["RTCPeerConnection", "webkitRTCPeerConnection"].forEach(function (nome) {
        Object.defineProperty(window, nome,
            { value: undefined, writable: false, configurable: false, enumerable: false });
    });
})();
)JS";

// Qt makes us subclass the page to decide on navigations, new windows and the page's dialogs.
class PaginaSistema : public QWebEnginePage {
  public:
    PaginaSistema(QWebEngineProfile* perfil, const QUrl& endereco)
        : QWebEnginePage(perfil), endereco_(endereco) {
        // A file: page reads no other local file and no folder's listing, as in a browser.
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);

        antes_da_pagina("torvelina-sem-seletores", SEM_SELETORES);
        antes_da_pagina("torvelina-sem-webrtc", SEM_WEBRTC);

        // Pop-ups never open inside the program; web and mail ones go out only after a click.
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& pedido) {
                    if (pedido.isUserInitiated()) sair_com_clique(pedido.requestedUrl());
                });

        // Every permission is refused at once: a promise left pending would stop the page.
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origem, Feature recurso) {
                    setFeaturePermission(origem, recurso, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest pedido) { pedido.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest pedido) { pedido.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest pedido) { pedido.reject(); });
        connect(this, &QWebEnginePage::quotaRequested, this,
                [](QWebEngineQuotaRequest pedido) { pedido.reject(); });

        // The engine loads some addresses in the main frame without asking (about:blank,
        // about:srcdoc, its own pages, its error page): the page comes back at once.
        connect(this, &QWebEnginePage::urlChanged, this, [this] { voltar_ao_documento(); });
        connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (ok && mesmo_documento(url(), endereco_)) voltas_seguidas_ = 0;
            voltar_ao_documento();
        });
        // A new renderer may come with a new frame in the engine, which has shown nothing yet.
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [this] { origem_no_quadro_ = false; });
        preparo_.setInterval(10);
        connect(&preparo_, &QTimer::timeout, this, [this] { olhar_preparo(); });
    }

    void carregar(const QUrl& alvo, CargaPrograma carga) {
        // Whatever load of the page's was waiting, this one is the program's.
        carga_pela_pagina_ = false;
        ++cargas_pedidas_;
        if (carga == CargaPrograma::PaginaNova) {
            const auto copia = ao_carregar_;
            for (const auto& f : copia) f();
        }
        // The frame is being prepared: the page follows, this address in place of the earlier.
        if (!alvo_pendente_.isEmpty()) {
            alvo_pendente_ = alvo;
            return;
        }
        if (!origem_no_quadro_ && preparar_quadro(alvo)) return;
        load(alvo);
    }

    DialogosPagina dialogos_;
    AtivacaoUsuario ativacao_;
    std::vector<std::function<void()>> ao_carregar_;
    std::function<void(const QString&, int)> erros_;
    // Loads the program asked for, and how many of them the engine had begun by the time its load
    // signals now being delivered were sent.
    unsigned cargas_pedidas_ = 0;
    unsigned cargas_comecadas_ = 0;

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType tipo, bool principal) override {
        // The blank document the program loads before the page (typed: never the page's own).
        if (principal && tipo == NavigationTypeTyped && !alvo_pendente_.isEmpty() &&
            url == documento_vazio_)
            return true;
        // A frame's address for the system leaves as the main frame's do, or not at all.
        if (!principal) {
            if (carregado_pelo_motor(url)) return true;
            sair_com_clique(url);
            return false;
        }
        if (mesmo_documento(url, endereco_)) {
            // Loads made by load() arrive as typed addresses, the page's own never do; what a
            // load of the program's resets was reset when the program asked for it.
            if (tipo == NavigationTypeTyped) {
                carga_pela_pagina_ = false;
                marcar_comeco();
                return true;
            }
            // A page that may read no other local file may not load a file: address either, not
            // even its own (a reload, another query): the engine would leave it blank. So the
            // page's own loads are made here, and still count as the page's.
            if (vindo_da_pagina(tipo) && !so_o_fragmento(url, tipo)) {
                QTimer::singleShot(0, this, [this, url] {
                    carga_pela_pagina_ = true;
                    load(url);
                });
                return false;
            }
            // Going back or forward in the page's history loads the document as well.
            if (!so_o_fragmento(url, tipo)) marcar_comeco();
            return true;
        }
        sair_com_clique(url);
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    // The page may be torn down while a dialog is open (the end of the session): nothing of it is
    // touched once the dialog has returned, so each operation is copied before it runs.

    // The engine's own dialogs carry the page's address in their title and English buttons.
    void javaScriptAlert(const QUrl&, const QString& mensagem) override {
        const auto alerta = dialogos_.alerta;
        if (alerta) alerta(mensagem);
    }

    bool javaScriptConfirm(const QUrl&, const QString& mensagem) override {
        // The leave-page question reaches us as a confirm with the engine's English text.
        if (mensagem == QCoreApplication::translate("QWebEnginePage", PERGUNTA_ORIGINAL)) {
            // The user already agreed to leave for the load we make in the page's place.
            if (carga_pela_pagina_) return true;
            const auto sair = dialogos_.sair_da_pagina;
            return sair ? sair() : true;
        }
        const auto confirmar = dialogos_.confirmar;
        return confirmar ? confirmar(mensagem) : false;
    }

    bool javaScriptPrompt(const QUrl&, const QString& mensagem, const QString& padrao,
                          QString* resultado) override {
        const auto pedir_texto = dialogos_.pedir_texto;
        if (!pedir_texto) return false;
        const std::optional<QString> resposta = pedir_texto(mensagem, padrao);
        if (!resposta) return false;
        *resultado = *resposta;
        return true;
    }

    // What the page writes to its console may be a patient's data: it is written nowhere, and
    // only its errors reach who asked for them (ouvir_erros).
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel nivel, const QString& texto,
                                  int linha, const QString&) override {
        if (nivel == ErrorMessageLevel && erros_) erros_(texto, linha);
    }

    QStringList chooseFiles(FileSelectionMode modo, const QStringList&,
                            const QStringList& tipos) override {
        // Only the web platform's save picker asks for a file to save: refused before any dialog,
        // so no file is ever created or emptied through it.
        const auto escolher = dialogos_.escolher_arquivos;
        if (modo == FileSelectSave || !escolher) return {};
        return escolher(modo == FileSelectOpenMultiple, modo == FileSelectUploadFolder, tipos);
    }

  private:
    // `fonte` runs in every frame of every document, in the page's own world, before the page's
    // scripts.
    void antes_da_pagina(const char* nome, const char* fonte) {
        QWebEngineScript script;
        script.setName(QString::fromUtf8(nome));
        script.setSourceCode(QString::fromUtf8(fonte));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(true);
        scripts().insert(script);
    }

    // The engine begins a load of the document, which takes the place of any load asked for
    // before it. Its load signals reach the page later, queued as events: this mark is queued
    // behind those already sent, so what is delivered after it is about this load or a later one.
    void marcar_comeco() {
        QMetaObject::invokeMethod(
            this,
            [this, n = cargas_pedidas_] { cargas_comecadas_ = std::max(cargas_comecadas_, n); },
            Qt::QueuedConnection);
    }

    // The main frame shows one of the engine's own pages (a blank one, a frame's source, its
    // internal pages, its error page): the document is loaded again, as a load of the page's
    // own, unless that already failed several times in a row (the installed page gone: no loop
    // of loads). Only those: the address a download passes through (blob:) is shown for a
    // moment too, and the page must stay.
    void voltar_ao_documento() {
        static const QStringList do_motor = {"about", "chrome", "chrome-error"};
        const QUrl atual = url();
        if (!do_motor.contains(atual.scheme()) || volta_pendente_ ||
            voltas_seguidas_ >= VOLTAS_SEGUIDAS)
            return;
        volta_pendente_ = true;
        ++voltas_seguidas_;
        QTimer::singleShot(0, this, [this] {
            volta_pendente_ = false;
            carga_pela_pagina_ = true;
            load(endereco_);
        });
    }

    // The engine binds a document's local storage only when the frame it asks from shows that
    // document's origin by then; asked before the engine has taken in that the document is there
    // (a race its renderer wins on a busy computer), it refuses without a word, and the page
    // reads an empty storage and writes nowhere for as long as its renderer lives. A frame whose
    // last document was already of the page's origin (file:) cannot lose that race: so, before
    // the page's first load in a frame, a blank document beside the page is loaded, and the page
    // once that one has loaded. False, and nothing done, when it cannot be written.
    bool preparar_quadro(const QUrl& alvo) {
        if (!alvo.isLocalFile()) return false;
        const QString caminho = QFileInfo(alvo.toLocalFile()).dir().filePath(DOCUMENTO_VAZIO);
        // A link, a pipe or a device under its name is removed, never opened: writing through a
        // link would empty the file elsewhere it points at, and opening a pipe waits for a writer
        // for ever. A folder stays, and nothing is loaded before the page.
        const QFileInfo achado(caminho);
        if ((achado.isSymLink() || (achado.exists() && !achado.isFile() && !achado.isDir())) &&
            !QFile::remove(caminho))
            return false;
        // Anything else found under its name would run with the page's storage: written anew.
        const QByteArray conteudo(CONTEUDO_VAZIO);
        QFile vazio(caminho);
        const bool pronto = vazio.open(QIODevice::ReadOnly) && vazio.readAll() == conteudo;
        vazio.close();
        if (!pronto && (!vazio.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                        vazio.write(conteudo) != conteudo.size() || !vazio.flush()))
            return false;
        documento_vazio_ = QUrl::fromLocalFile(caminho);
        alvo_pendente_ = alvo;
        // No one else hears of this load (the page's is the first they see): its signals are held
        // back, and its end is looked for in the page's state instead.
        blockSignals(true);
        prazo_preparo_ = QDeadlineTimer(PRAZO_PREPARO);
        preparo_.start();
        load(documento_vazio_);
        return true;
    }

    // The engine has taken the blank document in and ended its load (or a renderer that went
    // meanwhile left it undone, and time is up: the page loads all the same).
    void olhar_preparo() {
        const bool dentro = !isLoading() && history()->currentItem().url() == documento_vazio_;
        if (!dentro && !prazo_preparo_.hasExpired()) return;
        preparo_.stop();
        origem_no_quadro_ = dentro;
        // Behind the load signals the engine has already queued for the blank document.
        QMetaObject::invokeMethod(
            this,
            [this] {
                blockSignals(false);
                const QUrl alvo = std::exchange(alvo_pendente_, {});
                if (!alvo.isEmpty()) load(alvo);
            },
            Qt::QueuedConnection);
    }

    static constexpr std::chrono::seconds PRAZO_PREPARO{10};
    static constexpr char DOCUMENTO_VAZIO[] = "torvelina-em-branco.html";
    static constexpr char CONTEUDO_VAZIO[] =
        "<!doctype html><meta charset=\"utf-8\"><title></title>";

    // Navigations the page's script or a click in it starts; going back and forward in its
    // history is the engine's own.
    static bool vindo_da_pagina(NavigationType tipo) {
        return tipo == NavigationTypeReload || tipo == NavigationTypeLinkClicked ||
               tipo == NavigationTypeFormSubmitted || tipo == NavigationTypeOther ||
               tipo == NavigationTypeRedirect;
    }

    // An address that only moves within the document shown (a fragment): no load at all. A
    // reload (which the engine reports as a redirect here) loads whatever the address.
    bool so_o_fragmento(const QUrl& alvo, NavigationType tipo) const {
        return tipo != NavigationTypeReload && tipo != NavigationTypeRedirect &&
               alvo.hasFragment() &&
               alvo.adjusted(QUrl::RemoveFragment) == url().adjusted(QUrl::RemoveFragment);
    }

    static constexpr char PERGUNTA_ORIGINAL[] =
        "Are you sure you want to leave this page? Changes that you made may not be saved.";

    // Web and mail addresses leave the program only right after the user's own click, and
    // cleaned as abrir_link cleans them: a link may be the page's hostile text as well.
    void sair_com_clique(const QUrl& url) {
        const std::optional<QUrl> externo = endereco_externo(url.toString(QUrl::FullyEncoded));
        if (!externo || !ativacao_.consumir(AtivacaoUsuario::Relogio::now())) return;
        QDesktopServices::openUrl(*externo);
    }

    QUrl endereco_;
    // Whether the frame's last document is of the page's origin (preparar_quadro); the address
    // the program loads once the blank document has, and that document's.
    bool origem_no_quadro_ = false;
    QUrl alvo_pendente_;
    QUrl documento_vazio_;
    QTimer preparo_;
    QDeadlineTimer prazo_preparo_;
    // The next typed load of the document is one made for the page, not the program's own.
    bool carga_pela_pagina_ = false;
    // Loads of the document made since it last loaded well, to bring the main frame back.
    static constexpr int VOLTAS_SEGUIDAS = 3;
    int voltas_seguidas_ = 0;
    bool volta_pendente_ = false;
};

PaginaSistema& propria(QWebEnginePage& pagina) {
    auto* p = dynamic_cast<PaginaSistema*>(&pagina);
    if (!p) throw std::invalid_argument("a página não é a página do sistema");
    return *p;
}

}  // namespace

bool mesmo_documento(const QUrl& url, const QUrl& endereco) {
    const auto sem_extras = QUrl::RemoveQuery | QUrl::RemoveFragment;
    return url.adjusted(sem_extras) == endereco.adjusted(sem_extras);
}

QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl& endereco) {
    return new PaginaSistema(perfil, endereco);
}

void definir_dialogos(QWebEnginePage& pagina, DialogosPagina dialogos) {
    propria(pagina).dialogos_ = std::move(dialogos);
}

void registrar_ativacao(QWebEnginePage& pagina) {
    propria(pagina).ativacao_.registrar(AtivacaoUsuario::Relogio::now());
}

bool consumir_ativacao(QWebEnginePage& pagina) {
    return propria(pagina).ativacao_.consumir(AtivacaoUsuario::Relogio::now());
}

void ouvir_erros(QWebEnginePage& pagina, std::function<void(const QString&, int)> f) {
    propria(pagina).erros_ = std::move(f);
}

void carregar_pelo_programa(QWebEnginePage& pagina, const QUrl& url, CargaPrograma carga) {
    // Another page class keeps no decisions to reset.
    if (auto* p = dynamic_cast<PaginaSistema*>(&pagina))
        p->carregar(url, carga);
    else
        pagina.load(url);
}

bool carga_do_programa_comecou(const QWebEnginePage& pagina) {
    const auto* p = dynamic_cast<const PaginaSistema*>(&pagina);
    return !p || p->cargas_comecadas_ == p->cargas_pedidas_;
}

bool ao_carregar_pelo_programa(QWebEnginePage& pagina, std::function<void()> f) {
    auto* p = dynamic_cast<PaginaSistema*>(&pagina);
    if (!p) return false;
    p->ao_carregar_.push_back(std::move(f));
    return true;
}

}  // namespace torvelina
