#include "bridge/pagina_sistema.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <stdexcept>

namespace torvelina {

namespace {

bool externo(const QUrl& url) {
    const QString esquema = url.scheme();
    return esquema == "https" || esquema == "http" || esquema == "mailto";
}

// Qt makes us subclass the page to decide on navigations and new windows.
class PaginaSistema : public QWebEnginePage {
  public:
    PaginaSistema(QWebEngineProfile* perfil, const QUrl& endereco)
        : QWebEnginePage(perfil), endereco_(endereco) {
        // Pop-ups never open inside the program; web and mail ones go to the system's handler.
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [](QWebEngineNewWindowRequest& pedido) {
                    if (externo(pedido.requestedUrl()))
                        QDesktopServices::openUrl(pedido.requestedUrl());
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType tipo, bool principal) override {
        if (!principal || mesmo_documento(url, endereco_)) return true;
        if (tipo == NavigationTypeLinkClicked && externo(url)) QDesktopServices::openUrl(url);
        return false;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

    // The engine's own dialogs carry the page's address in their title and English buttons.
    void javaScriptAlert(const QUrl&, const QString& mensagem) override {
        if (dialogos_.alerta) dialogos_.alerta(mensagem);
    }

    bool javaScriptConfirm(const QUrl&, const QString& mensagem) override {
        if (!dialogos_.confirmar) return false;
        // The leave-page question reaches us as a confirm with the engine's English text.
        if (mensagem == QCoreApplication::translate("QWebEnginePage", PERGUNTA_ORIGINAL))
            return dialogos_.confirmar(QString::fromUtf8(PERGUNTA_SAIR_DA_PAGINA));
        return dialogos_.confirmar(mensagem);
    }

    bool javaScriptPrompt(const QUrl&, const QString& mensagem, const QString& padrao,
                          QString* resultado) override {
        if (!dialogos_.pedir_texto) return false;
        const std::optional<QString> resposta = dialogos_.pedir_texto(mensagem, padrao);
        if (!resposta) return false;
        *resultado = *resposta;
        return true;
    }

  public:
    DialogosPagina dialogos_;

  private:
    static constexpr char PERGUNTA_ORIGINAL[] =
        "Are you sure you want to leave this page? Changes that you made may not be saved.";
    QUrl endereco_;
};

}  // namespace

bool mesmo_documento(const QUrl& url, const QUrl& endereco) {
    const auto sem_extras = QUrl::RemoveQuery | QUrl::RemoveFragment;
    return url.adjusted(sem_extras) == endereco.adjusted(sem_extras);
}

QWebEnginePage* criar_pagina_sistema(QWebEngineProfile* perfil, const QUrl& endereco) {
    return new PaginaSistema(perfil, endereco);
}

void definir_dialogos(QWebEnginePage& pagina, DialogosPagina dialogos) {
    auto* propria = dynamic_cast<PaginaSistema*>(&pagina);
    if (!propria) throw std::invalid_argument("a página não é a página do sistema");
    propria->dialogos_ = std::move(dialogos);
}

}  // namespace torvelina
