#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace torvelina {

// The file the user chose in the save dialog: empty when cancelled. A path alone says that
// nothing was confirmed.
struct ArquivoEscolhido {
    ArquivoEscolhido(QString caminho_escolhido = {}, bool confirmado = false)
        : caminho(std::move(caminho_escolhido)), substituicao_confirmada(confirmado) {}
    QString caminho;
    // The file exists and the dialog itself asked the user, who agreed to replace it.
    bool substituicao_confirmada;
};

// What the bridge and the updater may ask of the main window. The real window (app/) runs each
// operation on the GUI thread and makes the calling thread wait for the answer; tests give
// scripted answers instead. Every operation may be called from any thread.
struct Janela {
    // Save dialog over the window with a suggested plain file name, opened where the user saved
    // last (else the documents folder); the chosen file. The dialog asks, as the system's dialogs
    // do, before an existing file of the suggested name is replaced; before one of another name
    // only where the system's dialog always asks (then it says so), the caller asking otherwise.
    std::function<ArquivoEscolhido(const QString& nome_sugerido)> dialogo_salvar;
    // Open dialog allowing several files, with filters like "Descrição (*.a;*.b)" in order;
    // the chosen paths in the dialog's order, empty when cancelled.
    std::function<QStringList(const QStringList& filtros)> dialogo_abrir;
    // Yes/no question, its message shown as plain text (it may carry outside text); true for
    // yes.
    std::function<bool(const QString& titulo, const QString& mensagem)> confirmar;
    // The same question for an answer that must be the user's own: true for yes, false for the
    // "Não" button (clicked, or pressed from the keyboard), null when the question was closed
    // any other way (its window's close button, the program's end).
    std::function<std::optional<bool>(const QString& titulo, const QString& mensagem)> responder;
    // Restores the window from minimized and shows it.
    std::function<void()> restaurar_e_mostrar;
    std::function<void(bool ligado)> sempre_no_topo;
    // The page asks for the user's attention: the window is restored, shown and kept on top,
    // unless the user put it away (minimized it, moved to another program) or it was brought
    // forward within the last minute; then its taskbar entry only flashes. Whether it was
    // brought forward (sempre_no_topo(false) is then the caller's, once the moment is over).
    std::function<bool()> chamar_atencao;
    // Loads the page put in place at `endereco`: what the user decided for the page that was
    // there goes with it.
    std::function<void(const QUrl& endereco)> carregar;
    std::function<void(const QString& script)> executar_script;
    // The program's own notice over the window, as plain text with OK, which stays until the
    // person has read it (the page cannot hide it); returns once it is closed, or at once when
    // the program is closing.
    std::function<void(const QString& texto)> avisar;
    // Closes the window for good, which ends the event loop and the program.
    std::function<void()> destruir;

    // The update download's progress window over this one: "Baixando a atualização…", its
    // figures and "Cancelar". Shows it and returns; `ao_cancelar` runs on the GUI thread, once,
    // when the user cancels or closes it. A window already shown is replaced.
    std::function<void(std::function<void()> ao_cancelar)> mostrar_progresso;
    // Shows `recebidos` bytes of `total` (negative: size unknown, a moving bar). Returns at once,
    // the window catches up a moment later: a few calls a second are plenty.
    std::function<void(qint64 recebidos, qint64 total)> atualizar_progresso;
    // Takes the progress window away, if there is one, and returns once it is gone.
    std::function<void()> fechar_progresso;
};

}  // namespace torvelina
