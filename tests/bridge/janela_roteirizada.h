/*
 * Stands in for the real window by filling a torvelina::Janela with closures that return preset
 * answers and log each request under one mutex. A test sets the answers, hands over the result of
 * janela(), then compares the logs.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <mutex>
#include <utility>
#include <vector>

#include "app/janela.h"

// A main window whose dialogs answer what the test says and which records what it was asked.
struct JanelaRoteirizada {
    std::mutex trava;
    QStringList resposta_salvar;
    QStringList resposta_abrir;
    bool resposta_confirmar = true;

    QStringList nomes_sugeridos;
    std::vector<QStringList> filtros;
    std::vector<std::pair<QString, QString>> perguntas;  // title, message
    QStringList eventos;                                 // window operations in order

    // The closures keep this object's address, so it must outlive the returned Janela and its
    // copies.
    torvelina::Janela janela() {
        torvelina::Janela j;
        j.dialogo_salvar = [this](const QString& nome) {
            std::lock_guard t(trava);
            nomes_sugeridos << nome;
            // Returned by value, copied before the lock is released.
            return resposta_salvar;
        };
        j.dialogo_abrir = [this](const QStringList& f) {
            std::lock_guard t(trava);
            filtros.push_back(f);
            return resposta_abrir;
        };
        j.confirmar = [this](const QString& titulo, const QString& mensagem) {
            std::lock_guard t(trava);
            perguntas.emplace_back(titulo, mensagem);
            return resposta_confirmar;
        };
        j.restaurar_e_mostrar = [this] { registrar("restaurar"); };
        j.sempre_no_topo = [this](bool ligado) { registrar(ligado ? "topo" : "normal"); };
        // The address, like the script's text below, is dropped; only the operation's name is
        // logged.
        j.carregar = [this](const QUrl&) { registrar("carregar"); };
        j.executar_script = [this](const QString&) { registrar("script"); };
        j.destruir = [this] { registrar("destruir"); };
        return j;
    }

    // Takes trava itself, and std::mutex is not recursive, so the caller must not already hold it.
    void registrar(const QString& evento) {
        std::lock_guard t(trava);
        eventos << evento;
    }
};
