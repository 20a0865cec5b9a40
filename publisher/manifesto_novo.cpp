#include "publisher/manifesto_novo.h"

namespace torvelina {

json manifesto_do_lancamento(const Lancamento& l) {
    json m = json::object();
    m["versao"] = l.versao.toStdString();
    if (!l.novidades.isEmpty()) m["novidades"] = l.novidades.toStdString();
    m["html"] = l.endereco_pagina.toStdString();
    if (!l.assinatura_pagina.isEmpty()) m["assinatura_html"] = l.assinatura_pagina.toStdString();
    if (!l.endereco_instalador.isEmpty()) m["instalador"] = l.endereco_instalador.toStdString();
    return m;
}

QByteArray texto_manifesto(const json& manifesto) {
    return QByteArray::fromStdString(manifesto.dump(2) + "\n");
}

}  // namespace torvelina
