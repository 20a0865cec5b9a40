#include "app/janela/dialogos_em_curso.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/janela/dialogo_na_tela.h"

namespace torvelina {

namespace {

struct Estado {
    std::vector<QPointer<QDialog>> abertos;
    // Dialog loops on the stack now; the closing waits for them to return.
    int lacos = 0;
    // Those of them that the engine waits for.
    int lacos_do_motor = 0;
    bool fechando = false;
    std::function<void()> fechar;
};

Estado& estado() {
    static Estado e;
    return e;
}

void cancelar_abertos() {
    // A copy: cancelling may run code that opens or closes others.
    const std::vector<QPointer<QDialog>> abertos = estado().abertos;
    for (const QPointer<QDialog>& d : abertos)
        if (d) d->reject();
}

void fechar_se_nada_aberto() {
    Estado& e = estado();
    if (!e.fechando || e.lacos > 0 || !e.fechar) return;
    // From the loop that remains once the dialog's caller has returned, not from inside it.
    QTimer::singleShot(0, qApp, std::exchange(e.fechar, nullptr));
}

// One dialog's loop on the stack, counted while it runs.
class Laco {
  public:
    Laco(QDialog* dialogo, Chamador chamador) : dialogo_(dialogo), chamador_(chamador) {
        estado().abertos.push_back(dialogo_);
        ++estado().lacos;
        if (chamador_ == Chamador::Motor) ++estado().lacos_do_motor;
    }
    ~Laco() {
        Estado& e = estado();
        --e.lacos;
        if (chamador_ == Chamador::Motor) --e.lacos_do_motor;
        std::erase_if(e.abertos, [&](const QPointer<QDialog>& d) { return !d || d == dialogo_; });
        fechar_se_nada_aberto();
    }
    Laco(const Laco&) = delete;
    Laco& operator=(const Laco&) = delete;

  private:
    QPointer<QDialog> dialogo_;
    Chamador chamador_;
};

// Input to a window under a dialog of the page's goes nowhere (its close button still works).
class Bloqueio : public QObject {
  public:
    Bloqueio(QWidget* janela, QDialog* dialogo) : janela_(janela), dialogo_(dialogo) {
        qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        auto* widget = qobject_cast<QWidget*>(alvo);
        if (!widget || !janela_ || (widget != janela_ && !janela_->isAncestorOf(widget)))
            return false;
        switch (evento->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
                if (dialogo_) {
                    dialogo_->raise();
                    dialogo_->activateWindow();
                }
                return true;
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::ContextMenu:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            default:
                return false;
        }
    }

  private:
    QPointer<QWidget> janela_;
    QPointer<QDialog> dialogo_;
};

// A window closed (its close button, the system) while a dialog is open closes in order.
class VigiaFechamento : public QObject {
  public:
    explicit VigiaFechamento(QWidget& janela) : QObject(&janela) {
        janela.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (evento->type() != QEvent::Close || estado().lacos == 0) return false;
        evento->ignore();
        fechar_janela_em_ordem(static_cast<QWidget*>(alvo));
        return true;
    }
};

std::optional<int> resultado(const QPointer<QDialog>& vivo, int codigo) {
    if (!vivo || estado().fechando) return std::nullopt;
    return codigo;
}

}  // namespace

std::optional<int> executar_dialogo(QDialog* dialogo, Chamador chamador) {
    if (estado().fechando) return std::nullopt;
    caber_na_tela(*dialogo);
    const QPointer<QDialog> vivo(dialogo);
    int codigo;
    {
        const Laco laco(dialogo, chamador);
        codigo = dialogo->exec();
    }
    return resultado(vivo, codigo);
}

std::optional<int> executar_dialogo_da_pagina(QDialog* dialogo, QWidget* janela,
                                              Chamador chamador) {
    if (estado().fechando) return std::nullopt;
    caber_na_tela(*dialogo);
    const QPointer<QDialog> vivo(dialogo);
    {
        const Laco laco(dialogo, chamador);
        const Bloqueio bloqueio(janela, dialogo);
        QEventLoop espera;
        QObject::connect(dialogo, &QDialog::finished, &espera, &QEventLoop::quit);
        QObject::connect(dialogo, &QObject::destroyed, &espera, &QEventLoop::quit);
        dialogo->setWindowModality(Qt::NonModal);
        dialogo->show();
        dialogo->raise();
        dialogo->activateWindow();
        espera.exec(QEventLoop::DialogExec);
    }
    return resultado(vivo, vivo ? vivo->result() : QDialog::Rejected);
}

int dialogos_abertos() {
    return estado().lacos;
}

bool dialogo_aberto_pelo_motor() {
    return estado().lacos_do_motor > 0;
}

bool fechando_em_ordem() {
    return estado().fechando;
}

void fechar_em_ordem(std::function<void()> fechar) {
    Estado& e = estado();
    if (!e.fechando) {
        e.fechando = true;
        e.fechar = std::move(fechar);
    }
    cancelar_abertos();
    fechar_se_nada_aberto();
}

void fechar_janela_em_ordem(QWidget* janela) {
    fechar_em_ordem([janela = QPointer<QWidget>(janela)] {
        if (janela) janela->close();
        // Closing the last window ends the loop; quitting as well makes sure of it.
        QCoreApplication::quit();
    });
}

void fechar_em_ordem_ao_fechar(QWidget& janela) {
    new VigiaFechamento(janela);
}

void reiniciar_fechamento_em_ordem() {
    estado() = Estado();
}

}  // namespace torvelina
