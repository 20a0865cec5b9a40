#include "versions/registro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <stdexcept>

#include "core/arquivo_inteiro.h"
#include "core/identidade.h"
#include "core/pastas.h"
#include "versions/json_externo.h"

namespace torvelina {

namespace {

std::recursive_mutex& trava_registro() {
    static std::recursive_mutex m;
    return m;
}

}  // namespace

std::string texto_info(const json& info, std::string_view quebra) {
    std::string texto = info.dump(2);
    if (quebra == "\n") return texto;
    // Line breaks inside strings are escaped by the writer, so every raw '\n' is a layout one.
    std::string convertido;
    convertido.reserve(texto.size() + texto.size() / 8);
    for (const char c : texto) {
        if (c == '\n')
            convertido += quebra;
        else
            convertido += c;
    }
    return convertido;
}

json ler_info() {
    std::lock_guard trava(trava_registro());
    QFile arquivo(pastas().ARQ_INFO);
    if (!arquivo.open(QIODevice::ReadOnly)) return json::object();
    const QByteArray bytes = arquivo.readAll();
    try {
        // The parser rejects ill-formed UTF-8 inside strings as well as bad JSON, and a damaged
        // record nested too deep reads as no record at all.
        json valor = ler_json_externo(std::string_view(bytes.constData(), bytes.size()));
        if (valor.is_object()) return valor;
    } catch (const std::exception&) {
    }
    return json::object();
}

void gravar_info(const json& info) {
    std::lock_guard trava(trava_registro());
    const QString caminho = pastas().ARQ_INFO;
    if (!QDir().mkpath(QFileInfo(caminho).absolutePath()))
        throw std::runtime_error("não foi possível criar a pasta " +
                                 QFileInfo(caminho).absolutePath().toStdString());
    const std::string texto = texto_info(info);
    gravar_arquivo_inteiro(caminho, QByteArrayView(texto.data(), qsizetype(texto.size())), caminho);
}

void definir_versao_html(const QString& versao) {
    std::lock_guard trava(trava_registro());
    json info = ler_info();
    info["html"] = versao.toStdString();
    gravar_info(info);
}

json versao_html_registrada() {
    const json info = ler_info();
    return info.contains("html") ? info["html"] : json("0");
}

QString versao_efetiva(const QString& programa, const json& html) {
    return numeros_versao(html) > numeros_versao(programa) ? texto_de(html) : programa;
}

QString versao_atual() {
    return versao_efetiva(QString::fromUtf8(VERSAO), versao_html_registrada());
}

}  // namespace torvelina
