#include "bridge/script_ponte.h"

#include "bridge/api.h"

#include <QFile>
#include <stdexcept>

namespace torvelina {

namespace {

// The Qt side of the channel's client (QWebChannel) is Qt's own file, read from Qt's resources and
// placed inside the closure below, so the page never sees it.
QString cliente_qwebchannel() {
    QFile arquivo(":/qtwebchannel/qwebchannel.js");
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            "o cliente do canal da página (qwebchannel.js) não foi encontrado");
    return QString::fromUtf8(arquivo.readAll());
}

constexpr char MODELO[] = R"JS(
(function () {
    "use strict";
    var qt = window.qt;
    var transporte = qt && qt.webChannelTransport;
    if (!transporte) return;

    /*QWEBCHANNEL*/

    var SEGREDO = "/*SEGREDO*/";
    var PEDACO = /*PEDACO*/;
    var pendentes = new Map();
    // Ids start at random, so an answer meant for the document before a reload never settles
    // a call of this one.
    var proximo = crypto.getRandomValues(new Uint32Array(1))[0] * 1024 + 1;
    var pronta = new Promise(function (resolver) {
        new QWebChannel(transporte, function (canal) {
            var api = canal.objects.api;
            api.parte.connect(function (id, texto) {
                var pendente = pendentes.get(id);
                if (pendente) pendente.partes.push(texto);
            });
            api.resposta.connect(function (id, ok, valor) {
                var pendente = pendentes.get(id);
                if (!pendente) return;
                pendentes.delete(id);
                if (!ok) pendente.rejeitar(new Error(String(valor)));
                else if (pendente.partes.length) pendente.resolver(pendente.partes.join(""));
                else pendente.resolver(valor);
            });
            resolver(api);
        });
    });
    // The engine hands each message to qt.webChannelTransport.onmessage, looked up anew every
    // time, so those must stay; they are hidden from enumeration and made unchangeable, so the
    // page can neither see the transport in passing nor take the channel's messages over.
    Object.freeze(transporte);
    Object.defineProperty(qt, "webChannelTransport", { enumerable: false });
    Object.freeze(qt);
    Object.defineProperty(window, "qt", { enumerable: false, writable: false, configurable: false });

    // Calls made before the channel is ready wait for it. A long file content goes ahead of
    // its call in pieces.
    function chamar(operacao, argumentos, carga) {
        return pronta.then(function (api) {
            return new Promise(function (resolver, rejeitar) {
                var id = proximo++;
                pendentes.set(id, { resolver: resolver, rejeitar: rejeitar, partes: [] });
                try {
                    if (typeof carga === "string" && carga.length > PEDACO) {
                        for (var i = 0; i < carga.length; i += PEDACO)
                            api.receber_parte(SEGREDO, id, carga.slice(i, i + PEDACO));
                    } else if (operacao === "salvar_arquivo") {
                        argumentos.push(carga);
                    }
                    api.chamar(SEGREDO, id, operacao, argumentos);
                } catch (e) {
                    pendentes.delete(id);
                    rejeitar(e instanceof Error ? e : new Error(String(e)));
                }
            });
        });
    }

    var torvelina = Object.freeze({
        salvar_arquivo: function (nome, conteudo_base64) {
            return chamar("salvar_arquivo", [nome], conteudo_base64);
        },
        escolher_planilhas: function () { return chamar("escolher_planilhas", []); },
        ler_planilha: function (indice) { return chamar("ler_planilha", [indice]); },
        chamar_atencao: function () { return chamar("chamar_atencao", []); },
        abrir_link: function (url) { return chamar("abrir_link", [url]); },
        versao: function () { return chamar("versao", []); }
    });
    Object.defineProperty(window, "torvelina", { value: torvelina, enumerable: true });
})();
)JS";

}  // namespace

QString script_ponte(const QString& segredo) {
    QString script = QString::fromUtf8(MODELO);
    script.replace("/*SEGREDO*/", segredo);
    script.replace("/*PEDACO*/", QString::number(Api::PEDACO));
    script.replace("/*QWEBCHANNEL*/", cliente_qwebchannel());
    return script;
}

}  // namespace torvelina
