#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace torvelina {

// The page a page-only update replaced, kept beside the new one so that the clinic can go back to
// it: PASTA_APP/"vandrelia-gestao.anterior.html", described by PASTA_APP/"pagina-anterior.json"
// (its version, the version that replaced it, both pages' SHA-256, and whether the new page is
// still on trial). The version record's format is not touched. Only the update thread writes the
// kept page; the GUI thread reads it and goes back with it, never at the same time.

// The kept page, as the window may offer it.
struct PaginaAnterior {
    QString versao;           // the kept page's version
    QString substituida_por;  // the version installed over it, now installed
    bool em_prova = false;    // that version has not yet proved itself here
};

// Keeps the page installed now, of version `versao_instalada`, as the page to go back to, before
// `novo` (a finished download of version `versao_nova`) replaces it, and marks the new page as on
// trial. Replaces any older kept page, except while the installed page is itself still on trial:
// the kept page then stays, the last one that proved itself. Call it right before the new page goes
// in place. Raises std::runtime_error when the page cannot be kept (nothing is replaced then). Any
// thread.
void guardar_pagina_anterior(const QString& versao_instalada, const QString& novo,
                             const QString& versao_nova);

// Brings the kept page, the installed page and the version record back into agreement at start,
// whatever cut the program off: an update that stopped before the new page went in place leaves
// nothing behind; one that stopped after gets its version recorded; a way back that stopped
// half-way is finished; a page that is neither (the program's own copy, put in place at start)
// leaves no kept page and no trial. Call after the page is installed, before the window loads it.
// Never fails: what cannot be done is left for the next start.
void conciliar_pagina_anterior();

// The kept page, when there is one to go back to: its file is whole, and the page that replaced
// it is still the installed one. Never fails; any thread.
std::optional<PaginaAnterior> pagina_anterior();

// The page of version `versao` on trial has proved itself: it stays, and the kept page stays as
// the way back. Nothing changes when another page is on trial by now (an update put it in place
// meanwhile). Never fails; any thread.
void aprovar_pagina_nova(const QString& versao);

// The user's own way back, as the right-click menu and the restore program offer it: the entry
// "Voltar para a versão anterior do sistema (Y)", and the question asked before going back from
// the page of version `anterior.substituida_por` to the kept page, which names both versions and
// says that the data stay. Outside text is made visible. Pure.
QString texto_da_volta(const PaginaAnterior& anterior);
QString pergunta_da_volta(const PaginaAnterior& anterior);

// What going back did.
struct Volta {
    QString deixada;     // the version that was installed
    QString restaurada;  // the version put back
};

// Puts the kept page back in place of the installed one in one atomic step, sets the record's
// "html" to its version, and remembers the version it replaces among versoes_recusadas (the
// update check no longer offers it). A way back cut off, or whose record or list cannot be
// written once the page is in place, is finished by the next start. The
// engine's storage is not touched. Raises std::runtime_error when there is no page to go back to
// or it cannot be put in place (nothing changed then). Any thread.
Volta voltar_para_pagina_anterior();

// The versions whose page did not work here or that the user left, in the order they came.
// Never fails; any thread.
QStringList versoes_recusadas();

}  // namespace torvelina
