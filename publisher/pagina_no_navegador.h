#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <utility>
#include <vector>

namespace torvelina {

// How long a page has to load before it counts as not loaded.
inline constexpr std::chrono::seconds LIMITE_CARGA_PAGINA{30};

// What the web engine showed of a page.
struct ExamePagina {
    bool carregou = false;           // the load finished, without an error, within its limit
    bool renderizador_caiu = false;  // the page's process ended abnormally
    QStringList erros;               // uncaught script errors in the time watched, with their lines
    bool respondeu = false;          // the page ran a script of ours once that time was over
    bool define_toast = false;       // a global function `toast` exists once that time is over
    QString codificacao;             // the encoding the engine read the page in, once it answered
    bool corpo_vazio = false;        // its body showed no text at all once it answered
    QString erro_toast;              // what calling it as the updater does raised, "" when nothing
    QStringList mensagens;           // what the engine itself logged meanwhile
    QStringList arquivos;            // other files the page asked for, relative to its own folder
    QStringList web;                 // web addresses it asked for (the program lets it reach none)
};

// Web storage to open a page with: each key and its value, in order.
using Armazenamento = std::vector<std::pair<QString, QString>>;

// Opens the page file `arquivo` in the web engine, offscreen, as the program opens its installed
// page: copied into a data folder of its own under the page's name, from its `file:` address,
// with the system page's own page class, the bridge `torvelina` (its dialogs answered as a user
// who cancels), in Portuguese, a version record that says `versao`, and its local storage holding
// `armazenamento` before its first script runs (in memory only, never on the disk). Watches it for
// `observar` once it has loaded, then looks for `toast` and calls it with an update failure's
// notice, as the updater does. A page that has not loaded after `limite` counts as not loaded, one
// that does not answer within seconds as not answering. Needs a QGuiApplication and points the
// program's folders (pastas()) at a temporary folder while it runs, and keeps Qt's log messages to
// itself meanwhile; GUI thread. Raises std::runtime_error when the engine cannot be set up.
ExamePagina examinar_pagina(const QString& arquivo, const QString& versao,
                            std::chrono::milliseconds observar,
                            std::chrono::milliseconds limite = LIMITE_CARGA_PAGINA,
                            const Armazenamento& armazenamento = {});

}  // namespace torvelina
