#include "update/script_falha.h"

#include "core/script_toast.h"
#include "update/assinatura_pagina.h"
#include "update/rede.h"

namespace torvelina {

QString script_falha(const std::string& descricao) {
    return script_toast("Não foi possível atualizar agora: " + descricao);
}

std::string aviso_da_falha(const std::exception& e) {
    using M = CertificadoRecusado::Motivo;
    if (dynamic_cast<const PaginaNaoConfirmada*>(&e))
        return "a nova versão do sistema não pôde ser confirmada como original e não foi "
               "instalada; o sistema continua como estava. Avise o suporte.";
    if (const auto* h = dynamic_cast<const RespostaHttp*>(&e))
        return h->status == 404 || h->status == 410
                   ? "a nova versão ainda não está disponível no servidor. Feche e abra o "
                     "Torvelina daqui a alguns minutos para tentar de novo."
                   : "o servidor de atualizações está com problemas. Feche e abra o Torvelina "
                     "mais tarde para tentar de novo.";
    if (const auto* c = dynamic_cast<const CertificadoRecusado*>(&e))
        return c->motivo == M::Vencido || c->motivo == M::AindaNaoValido
                   ? "a conexão segura com o servidor de atualizações foi recusada. Confira se "
                     "a data e a hora deste computador estão certas e depois feche e abra o "
                     "Torvelina."
                   : "a conexão segura com o servidor de atualizações foi recusada. Se isso se "
                     "repetir, avise o suporte.";
    if (dynamic_cast<const FalhaDeRede*>(&e))
        return "a conexão com o servidor de atualizações falhou. Confira a internet e depois "
               "feche e abra o Torvelina.";
    return e.what();
}

}  // namespace torvelina
