#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace torvelina {

// The questions the page itself asks (alert, confirm, prompt, the leave-page question and the
// file choice of <input type=file>), as the window shows them. The engine calls each on the GUI
// thread and waits for the answer.
struct DialogosPagina {
    std::function<void(const QString& mensagem)> alerta;
    // True for OK.
    std::function<bool(const QString& mensagem)> confirmar;
    // The text given, or nothing when cancelled.
    std::function<std::optional<QString>(const QString& mensagem, const QString& padrao)>
        pedir_texto;
    // The leave-page question, before the page is loaded again; true to leave.
    std::function<bool()> sair_da_pagina;
    // The user's choice of files for the page: several when `varios`, a folder when `pasta`;
    // `tipos` are what the page accepts (MIME types or extensions). Empty when cancelled.
    std::function<QStringList(bool varios, bool pasta, const QStringList& tipos)> escolher_arquivos;
};

// The leave-page question as the program asks it.
inline constexpr char PERGUNTA_SAIR_DA_PAGINA[] =
    "Deseja sair desta página? As alterações que você fez podem não ter sido salvas.";

}  // namespace torvelina
