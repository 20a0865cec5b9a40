#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/janela.h"

namespace torvelina::teste {

// A main window whose dialogs answer what the test says and which records what it was asked.
// Its operations may be called from any thread; read what it recorded once they are done.
struct JanelaRoteirizada {
    std::mutex trava;
    // The user's answers, given in advance.
    QString resposta_salvar;
    QStringList resposta_abrir;
    bool resposta_confirmar = true;
    bool falhar_pergunta = false;     // the question raises instead, as a window that cannot ask
    bool cancelar_ao_fechar = false;  // the user cancels the download just as it ends

    // What it was asked.
    QStringList nomes_sugeridos;
    std::vector<QStringList> filtros;
    std::vector<std::pair<QString, QString>> perguntas;  // title, message
    std::vector<QUrl> carregados;
    std::vector<QString> scripts;
    std::vector<QString> avisos;  // the program's own notices, read and closed
    int destruicoes = 0;
    // The progress window: what it was told, and how to cancel it once it is shown.
    std::vector<std::pair<qint64, qint64>> progresso;
    std::function<void()> cancelar;
    // The window's operations, and the test's own marks, in order.
    QStringList eventos;

    torvelina::Janela janela() {
        torvelina::Janela j;
        j.dialogo_salvar = [this](const QString& nome) {
            std::lock_guard t(trava);
            nomes_sugeridos << nome;
            return resposta_salvar;
        };
        j.dialogo_abrir = [this](const QStringList& f) {
            std::lock_guard t(trava);
            filtros.push_back(f);
            return resposta_abrir;
        };
        j.confirmar = [this](const QString& titulo, const QString& mensagem) {
            std::lock_guard t(trava);
            eventos << "pergunta";
            perguntas.emplace_back(titulo, mensagem);
            if (falhar_pergunta) throw std::runtime_error("a janela não respondeu");
            return resposta_confirmar;
        };
        j.restaurar_e_mostrar = [this] { registrar("restaurar"); };
        j.sempre_no_topo = [this](bool ligado) { registrar(ligado ? "topo" : "normal"); };
        j.chamar_atencao = [this] {
            registrar("atencao");
            return true;
        };
        j.carregar = [this](const QUrl& u) {
            std::lock_guard t(trava);
            eventos << "carregar";
            carregados.push_back(u);
        };
        j.executar_script = [this](const QString& s) {
            std::lock_guard t(trava);
            eventos << "script";
            scripts.push_back(s);
        };
        j.avisar = [this](const QString& texto) {
            std::lock_guard t(trava);
            eventos << "aviso";
            avisos.push_back(texto);
        };
        j.destruir = [this] {
            std::lock_guard t(trava);
            eventos << "destruir";
            ++destruicoes;
        };
        j.mostrar_progresso = [this](std::function<void()> ao_cancelar) {
            std::lock_guard t(trava);
            eventos << "mostrar progresso";
            cancelar = std::move(ao_cancelar);
        };
        j.atualizar_progresso = [this](qint64 recebidos, qint64 total) {
            std::lock_guard t(trava);
            progresso.emplace_back(recebidos, total);
        };
        j.fechar_progresso = [this] {
            std::lock_guard t(trava);
            if (cancelar_ao_fechar) cancelar();
            eventos << "fechar progresso";
        };
        return j;
    }

    void registrar(const QString& evento) {
        std::lock_guard t(trava);
        eventos << evento;
    }
};

}  // namespace torvelina::teste
