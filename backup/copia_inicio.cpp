#include "backup/copia_inicio.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "backup/arvore_arquivos.h"
#include "backup/danos_tabelas.h"
#include "backup/decisoes_copia.h"
#include "backup/disco.h"
#include "backup/ligacoes.h"
#include "backup/retrato_armazenamento.h"
#include "backup/somas_copia.h"
#include "backup/somas_tabelas.h"
#include "core/espaco_livre.h"

namespace torvelina {

namespace {

// What a run cut off (killed, the power cut) left half-made: never listed, removed here.
void remover_parciais(const QString& copias) {
    const QStringList restos = QDir(copias).entryList(
        {QLatin1String(PREFIXO_PARCIAL) + '*'},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& nome : restos) apagar_arvore(QDir(copias).filePath(nome));
}

Copia fazer_copia(const QString& navegador, const QString& copias, const QDateTime& agora,
                  const QString& versao, qint64 ordem, const std::function<void()>& lidos,
                  SomasCopia& somas) {
    if (!QDir().mkpath(copias))
        throw std::runtime_error("não foi possível criar " + copias.toStdString());
    so_do_usuario(copias);
    const QString nome = nome_livre(copias, agora, Copia::Tipo::Copia);
    const QString parcial = QDir(copias).filePath(PREFIXO_PARCIAL + nome);
    Copia c;
    c.pasta = parcial;
    c.feita = agora;
    c.versao = versao;
    c.ordem = ordem;
    try {
        if (!QDir().mkpath(parcial))
            throw std::runtime_error("não foi possível criar " + parcial.toStdString());
        so_do_usuario(parcial);
        // One state of the data, also while the engine writes them.
        somas.tabelas = copiar_retrato(navegador, c.navegador(), lidos);
        // What the copy holds, which the engine may have changed since the storage was measured.
        const Medida copiada = medir_arvore(c.navegador());
        c.tamanho = copiada.bytes;
        c.arquivos = copiada.arquivos;
        // From the copy's files, which the start does not wait for: what the copy holds.
        somas.arquivos = somar_arvore(c.navegador());
        forcar_arvore_ao_disco(c.navegador());
        c.somas = gravar_somas(parcial, somas);
        gravar_registro(c);
        const QString final = QDir(copias).filePath(nome);
        if (!QDir().rename(parcial, final))
            throw std::runtime_error("não foi possível dar o nome final à cópia " +
                                     final.toStdString());
        c.pasta = final;
        forcar_pasta_ao_disco(copias);
    } catch (...) {
        // Whether it failed for lack of room (the system's own words for it may be English, or
        // none): looked at before the partial copy goes and frees its room. Under 1 MiB free,
        // nothing a copy writes fits.
        const bool cheio = disco_cheio(parcial, 1024 * 1024);
        apagar_arvore(parcial);
        if (cheio) throw DiscoCheio("o disco do computador ficou cheio durante a cópia");
        throw;
    }
    return c;
}

CopiaDoInicio copiar_no_inicio_com(const QString& pasta_dados, const QString& navegador,
                                   const QDateTime& agora, const QString& versao,
                                   std::optional<qint64> margem,
                                   const std::function<void()>& lidos) {
    const QString copias = pasta_copias(pasta_dados);
    remover_parciais(copias);
    CopiaDoInicio r;
    const Medida medida = medir_arvore(navegador);
    r.tamanho = medida.bytes;
    const bool ha_dados = QFileInfo(navegador).isDir() && r.tamanho > 0;
    const std::vector<Copia> existentes = listar_copias(copias);
    const std::optional<SomasCopia> referencia =
        ha_dados ? somas_da_copia_mais_nova(existentes) : std::nullopt;
    // The table files against the newest earlier copy's sums and those noted since, from the
    // new copy's sums when one was made; then the tables born since are noted.
    const auto conferir_tabelas = [&](const SomasCopia* agora) {
        if (referencia) r.danos_tabelas = tabelas_alteradas(*referencia, navegador, agora);
        for (const QString& d : tabelas_anotadas_alteradas(pasta_dados, navegador, agora))
            if (!r.danos_tabelas.contains(d)) r.danos_tabelas << d;
        anotar_tabelas(pasta_dados, navegador);
    };
    const auto sem_copia = [&](CopiaDoInicio::Resultado resultado) {
        r.resultado = resultado;
        lidos();
        conferir_tabelas(nullptr);
        return r;
    };
    if (!precisa_copiar(existentes, agora, versao, ha_dados))
        return sem_copia(CopiaDoInicio::Resultado::Dispensada);
    r.margem = margem.value_or(margem_copia(r.tamanho));
    if (!sobraria_espaco(copias, r.tamanho, r.margem))
        return sem_copia(CopiaDoInicio::Resultado::SemEspaco);
    SomasCopia somas;
    r.copia =
        fazer_copia(navegador, copias, agora, versao, proxima_ordem(existentes), lidos, somas);
    r.resultado = CopiaDoInicio::Resultado::Feita;
    // Only now that the new copy is complete.
    girar_copias(copias, r.copia->pasta);
    conferir_tabelas(&somas);
    return r;
}

}  // namespace

void girar_copias(const QString& copias, const QString& nova) {
    const std::vector<Copia> lista = listar_copias(copias);
    const std::vector<bool> manter = copias_a_manter(lista, nova);
    for (size_t i = 0; i < lista.size(); ++i)
        if (!manter[i]) remover_copia(lista[i]);
}

qint64 margem_copia(qint64 tamanho) {
    return std::max(LIVRE_MINIMO_AVISO, tamanho);
}

CopiaDoInicio copiar_no_inicio(const QString& pasta_dados, const QString& navegador,
                               const QDateTime& agora, const QString& versao,
                               std::optional<qint64> margem, const std::function<void()>& ao_ler) {
    bool avisado = false;
    const auto lidos = [&] {
        if (avisado || !ao_ler) return;
        avisado = true;
        ao_ler();
    };
    try {
        CopiaDoInicio r =
            copiar_no_inicio_com(pasta_dados, navegador, agora, versao, margem, lidos);
        lidos();
        return r;
    } catch (...) {
        lidos();
        throw;
    }
}

}  // namespace torvelina
