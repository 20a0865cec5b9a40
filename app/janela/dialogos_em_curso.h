#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

class QDialog;
class QWidget;

namespace torvelina {

// Every dialog of the program runs through here. A dialog runs an event loop of its own, and
// whatever ends the program (the window's close button, SIGTERM, the end of the session, the
// updater) may arrive inside that loop: tearing the window down there would free the dialog and
// the page under the code that waits for its answer. So the program closes in order: the open
// dialogs are cancelled first, and the closing runs once the last of their loops has returned.

// A dialog made on the heap, deleted when this goes unless its parent (the window, torn down
// meanwhile) deleted it first. GUI thread.
template <class D>
class NoHeap {
  public:
    template <class... A>
    explicit NoHeap(A&&... argumentos) : d_(new D(std::forward<A>(argumentos)...)) {}
    ~NoHeap() { delete d_.data(); }
    NoHeap(const NoHeap&) = delete;
    NoHeap& operator=(const NoHeap&) = delete;
    D* get() const { return d_.data(); }
    D* operator->() const { return d_.data(); }
    explicit operator bool() const { return !d_.isNull(); }
    // Gives the dialog up, to be deleted by its parent or by its own closing
    // (Qt::WA_DeleteOnClose) instead; null when it has gone already.
    D* soltar() { return std::exchange(d_, nullptr).data(); }

  private:
    QPointer<D> d_;
};

// Who waits for a dialog's answer: our own code, or the web engine, inside a call of its own (a
// dialog of the page's, a file choice, a download's question). The engine cannot have the page
// torn down under such a call.
enum class Chamador { Programa, Motor };

// Runs `dialogo` modal over its parent, fitted to its screen (caber_na_tela), until it is
// answered. Its result code, or nothing when it was not answered: the program is closing (it is
// then not even shown, or it is cancelled), or the dialog was destroyed meanwhile (read nothing
// of it then). GUI thread.
std::optional<int> executar_dialogo(QDialog* dialogo, Chamador chamador = Chamador::Programa);

// The same for a dialog of the page's, which must never hold the program: `janela` takes no
// input while it is open (a click there brings the dialog back to the front), but its close
// button works (see fechar_em_ordem_ao_fechar). The engine waits for it, unless `chamador` says
// otherwise (a question about a page that crashed or does not answer). GUI thread.
std::optional<int> executar_dialogo_da_pagina(QDialog* dialogo, QWidget* janela,
                                              Chamador chamador = Chamador::Motor);

// How many dialogs of ours are open now. GUI thread.
int dialogos_abertos();

// Whether the engine waits inside a call of its own for one of them. GUI thread.
bool dialogo_aberto_pelo_motor();

// Whether the program is closing in order: no dialog opens any more. GUI thread.
bool fechando_em_ordem();

// Closes the program in order: every open dialog is cancelled and, once the last of their loops
// has returned (at once when none is open), `fechar` runs from the event loop that remains. A
// call made while closing only cancels what opened since. GUI thread.
void fechar_em_ordem(std::function<void()> fechar);

// fechar_em_ordem with the usual end: `janela` closes (when it still exists) and the event loop
// quits. GUI thread.
void fechar_janela_em_ordem(QWidget* janela);

// From now on `janela`, closed while a dialog is open (its close button, which a dialog of the
// page's leaves working, or the system), closes in order instead. GUI thread.
void fechar_em_ordem_ao_fechar(QWidget& janela);

// Lets dialogs open again after a closing that did not end the program (a test's run that goes
// on with another window). GUI thread.
void reiniciar_fechamento_em_ordem();

}  // namespace torvelina
