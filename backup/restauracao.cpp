#include "backup/restauracao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QThread>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "backup/arvore_arquivos.h"
#include "backup/copia_inicio.h"
#include "backup/disco.h"
#include "backup/ligacoes.h"
#include "backup/pergunta_pendente.h"
#include "backup/renomear.h"
#include "backup/somas_copia.h"
#include "core/arquivo_inteiro.h"
#include "core/espaco_livre.h"

namespace torvelina {

namespace {

using json = nlohmann::ordered_json;

// The copy's files while they are copied beside the storage (removed whenever found: never
// whole), and once they are complete (put in place of the storage, by this restore or, when it
// is cut off, by the next start).
QString copiando(const QString& navegador) {
    return navegador + QStringLiteral(".restaurando-parcial");
}
QString completa(const QString& navegador) {
    return navegador + QStringLiteral(".restaurando");
}
// The storage a restore replaced, moved aside on its own disk once it was copied whole onto the
// copies' disk (which a rename cannot reach): goes once a storage is in place, and is put back
// when a way back was cut off.
QString substituido(const QString& navegador) {
    return navegador + QStringLiteral(".substituido");
}

QString arquivo_pedido(const QString& pasta_dados) {
    return QDir(pasta_copias(pasta_dados)).filePath(QStringLiteral("restaurar.json"));
}

QString arquivo_recusa(const QString& pasta_dados) {
    return QDir(pasta_copias(pasta_dados)).filePath(QStringLiteral("recusada.json"));
}

// Writes `registro` plus {"copia": <copy's folder name>} to `caminho`, forced to the disk.
void gravar_nome_copia(const QString& caminho, const Copia& copia, const QString& descricao,
                       json registro = json::object()) {
    registro["copia"] = QFileInfo(copia.pasta).fileName().toStdString();
    const QString pasta = QFileInfo(caminho).absolutePath();
    QDir().mkpath(pasta);
    gravar_arquivo_inteiro(caminho, QByteArray::fromStdString(registro.dump(2)), descricao);
    forcar_ao_disco(caminho);
    forcar_pasta_ao_disco(pasta);
}

// The object in a file written by `gravar_nome_copia`; null when there is none.
json ler_registro(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) return nullptr;
    json registro = json::parse(arquivo.read(1 << 20).toStdString(), nullptr, false);
    return registro.is_object() ? registro : json(nullptr);
}

QString nome_copia(const json& registro) {
    const auto it = registro.is_object() ? registro.find("copia") : registro.end();
    return it != registro.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                   : QString();
}

void remover_pedido(const QString& pasta_dados) {
    QFile::remove(arquivo_pedido(pasta_dados));
    try {
        forcar_pasta_ao_disco(pasta_copias(pasta_dados));
    } catch (const std::exception&) {
        // Should the removal be lost, the next start restores the same copy once more: the
        // storage restored now is then kept as replaced data, nothing lost.
    }
}

// A folder renamed on the same disk and forced to the disk there; null when renamed, else why
// not. A program that has just closed, or an antivirus scanner reading a new file, may still hold
// a file below it for a moment (Windows then refuses the rename): tried again for about 3 seconds.
std::optional<RecusaRenomear> renomear(const QString& de, const QString& para) {
    for (int tentativa = 0;; ++tentativa) {
        const std::optional<RecusaRenomear> recusa = renomear_no_disco(de, para);
        if (!recusa) break;
        if (*recusa == RecusaRenomear::NaoPermitido || tentativa == 30 || !QFileInfo::exists(de))
            return recusa;
        QThread::msleep(100);
    }
    try {
        forcar_pasta_ao_disco(QFileInfo(para).absolutePath());
        if (QFileInfo(de).absolutePath() != QFileInfo(para).absolutePath())
            forcar_pasta_ao_disco(QFileInfo(de).absolutePath());
    } catch (const std::exception&) {
        // Renamed all the same; only a power cut right now could undo it.
    }
    return std::nullopt;
}

// Why the folder `pasta` could not be renamed, in the user's words, with what to do, to follow a
// sentence that tells what could not be done.
std::string por_que(RecusaRenomear recusa, const QString& pasta) {
    switch (recusa) {
        case RecusaRenomear::EmUso:
            return " (algum programa está com eles abertos?)";
        case RecusaRenomear::NaoPermitido:
            return ": o sistema não permite alterar a pasta " +
                   QDir::toNativeSeparators(pasta).toStdString() +
                   " (ela está protegida, ou o seu usuário não tem permissão nela). Peça a quem "
                   "cuida dos computadores da clínica que libere essa pasta para o seu usuário";
        case RecusaRenomear::Outra:
            break;
    }
    return ": o sistema recusou a troca de nome da pasta " +
           QDir::toNativeSeparators(pasta).toStdString();
}

[[noreturn]] void falhar(const Copia& copia, const std::string& motivo) {
    throw std::runtime_error("não foi possível restaurar a cópia de " +
                             data_e_hora(copia.feita).toStdString() + ": " + motivo);
}

// A copy found damaged by its content: marked so, and the restore refused.
[[noreturn]] void danificada(const Copia& copia) {
    try {
        marcar_danificada(copia);
    } catch (const std::exception&) {
        // Refused all the same; the next check finds it again.
    }
    falhar(copia, motivo_da_situacao(SituacaoCopia::Danificada).toStdString());
}

// Whether the files below `pasta` are exactly those `somas` sums.
bool confere(const QString& pasta, const std::map<QString, QByteArray>& somas) {
    try {
        return somar_arvore(pasta) == somas;
    } catch (const std::exception&) {
        return false;
    }
}

// The files of `pasta` (`o_que`: the copy's, or the storage moved aside) could not be put in
// place of the storage (`recusa`, the system's answer) after it was moved aside: nothing is
// removed, and the next start finishes the restore.
[[noreturn]] void inacabada(RecusaRenomear recusa, const QString& pasta, const std::string& o_que) {
    std::string texto =
        "a restauração dos dados não pôde ser terminada: " + o_que + por_que(recusa, pasta) +
        ". Nada foi apagado: a restauração será terminada na próxima vez em que o Torvelina for "
        "aberto.";
    if (recusa != RecusaRenomear::NaoPermitido)
        texto += " Se isso se repetir, reinicie o computador e abra o Torvelina de novo.";
    throw RestauracaoInacabada(texto);
}

// Why copying into `destino` failed with `erro`, `faltavam` bytes still to write: a disk found full
// is told in the user's words with what to do (the system's own words name no remedy, and may be
// English), anything else as raised.
std::string motivo_copia(const std::exception& erro, const QString& destino, qint64 faltavam,
                         const std::string& disco) {
    if (sobraria_espaco(destino, faltavam, 0)) return erro.what();
    return disco +
           " ficou cheio. Libere espaço (apague arquivos que não usa e esvazie a lixeira) e "
           "tente de novo; os dados atuais continuam como estavam";
}

// Replaced-data sets under `copias` that never received the data (`conjunto_sem_dados`): left by a
// restore cut off, they hold only their record and sums, and go.
void apagar_conjuntos_sem_dados(const QString& copias) {
    for (const QFileInfo& info :
         QDir(copias).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (conjunto_sem_dados(info.absoluteFilePath())) apagar_arvore(info.absoluteFilePath());
}

// Finishes a restore cut off once its copy's files were complete beside the storage `navegador`
// (the folder itself, a link's destination): with no storage in place (cut off after it was moved
// aside) they are put there; with the storage still in place they are only a second copy of a
// listed copy, and go. Files still being copied are never whole and always go; so does the storage
// moved aside once it is kept in the copies, when a storage is in place, and a replaced-data set
// under `copias` the storage never reached. Whether a restore was finished; raises
// RestauracaoInacabada when the files cannot be put in place, and removes nothing then.
bool terminar_interrompida(const QString& copias, const QString& navegador) {
    apagar_arvore(copiando(navegador));
    const QString novo = completa(navegador);
    const QString velho = substituido(navegador);
    // The program never makes these as links: one found there leads to someone's own folder, and
    // is removed as a link, never followed nor put in place of the storage.
    for (const QString& nosso : {novo, velho})
        if (e_ligacao(nosso)) apagar_arvore(nosso);
    bool terminada = false;
    if (QFileInfo(novo).isDir()) {
        if (QFileInfo::exists(navegador)) {
            // Cut off before the storage was moved aside: the storage is whole, and this is only
            // a second copy of a listed copy.
            apagar_arvore(novo);
        } else {
            if (const auto recusa = renomear(novo, navegador))
                inacabada(*recusa, novo, "os arquivos da cópia não puderam ser postos no lugar");
            terminada = true;
        }
    }
    if (QFileInfo(velho).isDir()) {
        // Kept whole on the copies' disk before it was moved aside; back in place when the way
        // back was cut off, or the start stops: an engine started with no storage in place would
        // open an empty one, and the next start would remove these data as a second copy.
        if (QFileInfo::exists(navegador))
            apagar_arvore(velho);
        else if (const auto recusa = renomear(velho, navegador))
            inacabada(*recusa, velho, "os dados não puderam ser postos de volta no lugar");
    }
    // Only once the storage is in place: a set the storage never reached is then surely empty.
    if (QFileInfo::exists(navegador)) apagar_conjuntos_sem_dados(copias);
    return terminada;
}

// Copies the storage `navegador` whole into the replaced set `s` (its folder made, with its
// record) on the copies' disk, which a rename cannot reach: into a ".parcial-" folder there (which
// the next start removes should this be cut off), forced to the disk, then renamed into the set.
// Raises std::runtime_error, leaving nothing of the copy behind.
void copiar_para_o_conjunto(const QString& navegador, const Copia& s) {
    const QFileInfo conjunto(s.pasta);
    const QString parcial = conjunto.dir().filePath(PREFIXO_PARCIAL + conjunto.fileName());
    const auto sem_parcial = qScopeGuard([&] { apagar_arvore(parcial); });
    try {
        copiar_arvore(navegador, parcial);
        forcar_arvore_ao_disco(parcial);
    } catch (const std::exception& e) {
        throw std::runtime_error(
            motivo_copia(e, parcial, s.tamanho - tamanho_arvore(parcial),
                         "o disco das cópias (" + conjunto.absolutePath().toStdString() + ")"));
    }
    if (const auto recusa = renomear(parcial, s.navegador()))
        throw std::runtime_error("não foi possível dar o nome final a " +
                                 s.navegador().toStdString() + por_que(*recusa, parcial));
}

// Whether a restore of `copia` asked for once more has already put it in place: the newest entry
// is the data a restore of `copia` replaced, and the storage's files are exactly the copy's (a run
// of the engine since would have changed them). Then a restore cut off after that point, done
// again, would keep the restored files as a second replaced-data set, which pushes real replaced
// data out of the rotation. Reads the whole storage only in that case. Never raises.
bool ja_no_lugar(const QString& copias, const QString& navegador, const Copia& copia) {
    const std::vector<Copia> lista = listar_copias(copias);
    if (lista.empty() || lista[0].tipo != Copia::Tipo::Substituidos ||
        lista[0].restaurada != QFileInfo(copia.pasta).fileName() || !QFileInfo(navegador).isDir())
        return false;
    if (copia.tamanho >= 0 && medir_arvore(navegador).bytes != copia.tamanho) return false;
    try {
        const std::optional<SomasCopia> somas = ler_somas(copia);
        return somar_arvore(navegador) ==
               (somas ? somas->arquivos : somar_arvore(copia.navegador()));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::optional<Copia> restaurar_copia(const QString& pasta_dados, const QString& ligado,
                                     const Copia& copia, const QDateTime& agora,
                                     const QString& versao,
                                     const std::function<void(EtapaRestauracao)>& etapa) {
    const auto passou = [&](EtapaRestauracao e) {
        if (etapa) etapa(e);
    };
    // The storage moved to another disk and linked back stays on the disk the user chose: the
    // copy's files go where the link leads, and the link stays.
    const QString navegador = destino_da_ligacao(ligado);
    const QString copias = pasta_copias(pasta_dados);
    terminar_interrompida(copias, navegador);
    // From here on a restore cut off is done again by the next start.
    pedir_restauracao(pasta_dados, copia);
    const QString parcial = copiando(navegador);
    const QString novo = completa(navegador);
    // The copies on another disk than the storage: the storage cannot be renamed into them, and is
    // copied there instead.
    const bool outro_disco = QStorageInfo(QFileInfo(navegador).absolutePath()).rootPath() !=
                             QStorageInfo(copias).rootPath();
    // What a restore that does not complete undoes: the copy's files, the replaced set while the
    // storage is not in it, the request. Not when the storage could not go back to its place:
    // then nothing is removed, and the next start finishes the restore.
    QString conjunto_vazio;
    auto desfazer = qScopeGuard([&] {
        apagar_arvore(parcial);
        apagar_arvore(novo);
        if (!conjunto_vazio.isEmpty()) apagar_arvore(conjunto_vazio);
        remover_pedido(pasta_dados);
    });

    // Checked now, not when the list was read: a start may have rotated it away since.
    const SituacaoCopia situacao = conferir_copia(copia);
    if (situacao != SituacaoCopia::Boa) falhar(copia, motivo_da_situacao(situacao).toStdString());
    const qint64 tamanho = tamanho_arvore(copia.navegador());
    if (!sobraria_espaco(navegador, tamanho, margem_copia(tamanho)))
        falhar(copia, "não há espaço livre suficiente no disco (são necessários " +
                          std::to_string(megas_necessarios(tamanho, margem_copia(tamanho))) +
                          " MB)");
    if (outro_disco && QFileInfo(navegador).isDir()) {
        const qint64 atuais = tamanho_arvore(navegador);
        if (!sobraria_espaco(copias, atuais, margem_copia(atuais)))
            falhar(copia,
                   "não há espaço livre suficiente no disco das cópias (" + copias.toStdString() +
                       ") para guardar os dados atuais (são necessários " +
                       std::to_string(megas_necessarios(atuais, margem_copia(atuais))) + " MB)");
    }
    // Its record as it is now, as `conferir_copia` read it.
    const Copia registro = ler_copia(copia.pasta).value_or(copia);
    const std::optional<SomasCopia> somas = ler_somas(registro);
    if (!registro.somas.isEmpty() && !somas) danificada(registro);
    try {
        copiar_arvore(copia.navegador(), parcial);
        forcar_arvore_ao_disco(parcial);
    } catch (const std::exception& e) {
        falhar(copia, motivo_copia(e, parcial, tamanho - tamanho_arvore(parcial),
                                   "o disco do computador"));
    }
    // The files put in place are checked, not the copy's: they are what the engine opens.
    if (somas && !confere(parcial, somas->arquivos)) {
        apagar_arvore(parcial);
        if (conferir_conteudo(registro) == SituacaoCopia::Danificada) danificada(registro);
        falhar(copia, "os arquivos da cópia não foram copiados corretamente");
    }
    if (const auto recusa = renomear(parcial, novo))
        falhar(copia, "os arquivos da cópia não puderam ser postos ao lado dos dados atuais" +
                          por_que(*recusa, parcial));
    passou(EtapaRestauracao::CopiaAoLado);

    std::optional<Copia> substituidos;
    QString fora;  // where the storage was moved aside
    if (QFileInfo(navegador).isDir()) {
        Copia s;
        s.pasta = QDir(copias).filePath(nome_livre(copias, agora, Copia::Tipo::Substituidos));
        s.feita = agora;
        s.versao = versao;
        s.tipo = Copia::Tipo::Substituidos;
        const Medida medida = medir_arvore(navegador);
        s.tamanho = medida.bytes;
        s.arquivos = medida.arquivos;
        s.ordem = proxima_ordem(listar_copias(copias));
        s.restaurada = QFileInfo(copia.pasta).fileName();
        // The record first: once the storage is moved in, the set is listed and never
        // removed as unfinished.
        try {
            conjunto_vazio = s.pasta;
            if (!QDir().mkpath(s.pasta))
                falhar(copia, "não foi possível criar " + s.pasta.toStdString());
            so_do_usuario(copias);
            so_do_usuario(s.pasta);
            s.somas = gravar_somas(s.pasta, {somar_arvore(navegador), {}});
            gravar_registro(s);
            forcar_pasta_ao_disco(copias);
            passou(EtapaRestauracao::ConjuntoFeito);
            if (outro_disco) copiar_para_o_conjunto(navegador, s);
        } catch (const std::exception& e) {
            falhar(copia, e.what());
        }
        fora = outro_disco ? substituido(navegador) : s.navegador();
        if (const auto recusa = renomear(navegador, fora))
            falhar(copia, "os dados atuais não puderam ser guardados à parte" +
                              por_que(*recusa, navegador));
        // The set holds the storage now: never removed by the undoing.
        if (!outro_disco) conjunto_vazio.clear();
        substituidos = s;
        passou(EtapaRestauracao::DadosGuardados);
    }
    if (const auto recusa = renomear(novo, navegador)) {
        // The current storage back where it was; the copy's files, then only a second copy of a
        // listed copy, go. Should the storage not go back either, nothing is removed and the next
        // start puts the copy's files in place.
        if (!substituidos || renomear(fora, navegador)) {
            desfazer.dismiss();
            inacabada(*recusa, novo,
                      "os arquivos da cópia não puderam ser postos no lugar dos dados atuais");
        }
        conjunto_vazio = substituidos ? substituidos->pasta : QString();
        falhar(copia, "os arquivos da cópia não puderam ser postos no lugar dos dados atuais" +
                          por_que(*recusa, novo));
    }
    desfazer.dismiss();
    // The damage a question left unanswered was in the data just replaced: forgotten at once,
    // as the restore program's own restore leaves no request that a next start would finish.
    esquecer_pergunta_pendente(pasta_dados);
    passou(EtapaRestauracao::CopiaNoLugar);
    if (substituidos && outro_disco) apagar_arvore(fora);
    remover_pedido(pasta_dados);
    // The replaced data join the rotation: the newest sets are kept, never this one.
    if (substituidos) girar_copias(copias, substituidos->pasta);
    return substituidos;
}

void pedir_restauracao(const QString& pasta_dados, const Copia& copia) {
    gravar_nome_copia(arquivo_pedido(pasta_dados), copia,
                      QStringLiteral("o pedido de restauração"));
}

void lembrar_recusa(const QString& pasta_dados, const Copia& copia, const QStringList& danos) {
    json registro = json::object();
    json lista = json::array();
    for (const QString& d : danos) lista.push_back(d.toStdString());
    registro["danos"] = lista;
    gravar_nome_copia(arquivo_recusa(pasta_dados), copia, QStringLiteral("a resposta recusada"),
                      registro);
}

std::optional<Recusa> recusa_lembrada(const QString& pasta_dados) {
    const json registro = ler_registro(arquivo_recusa(pasta_dados));
    Recusa r;
    r.copia = nome_copia(registro);
    if (r.copia.isEmpty()) return std::nullopt;
    const auto danos = registro.find("danos");
    if (danos != registro.end() && danos->is_array()) {
        r.danos.emplace();
        for (const json& d : *danos)
            if (d.is_string()) r.danos->append(QString::fromStdString(d.get<std::string>()));
    }
    return r;
}

std::optional<Copia> restaurar_pendente(const QString& pasta_dados, const QString& ligado,
                                        const QDateTime& agora, const QString& versao,
                                        const std::function<void(EtapaRestauracao)>& etapa) {
    const QString navegador = destino_da_ligacao(ligado);
    const QString pedido = arquivo_pedido(pasta_dados);
    const QString nome = nome_copia(ler_registro(pedido));
    const bool pedida = QFileInfo::exists(pedido);
    // Only a copy of the list, by its folder's name: the request never names another path.
    std::optional<Copia> copia;
    for (const Copia& c : listar_copias(pasta_copias(pasta_dados)))
        if (!nome.isEmpty() && QFileInfo(c.pasta).fileName() == nome) copia = c;

    // Cut off between its two renames: that was this request's restore, now finished.
    if (terminar_interrompida(pasta_copias(pasta_dados), navegador)) {
        if (etapa) etapa(EtapaRestauracao::CopiaNoLugar);
        esquecer_pergunta_pendente(pasta_dados);
        remover_pedido(pasta_dados);
        return copia;
    }
    if (!pedida) return std::nullopt;
    if (!copia) {
        remover_pedido(pasta_dados);
        throw std::runtime_error("não foi possível restaurar a cópia pedida: " +
                                 motivo_da_situacao(SituacaoCopia::Ausente).toStdString());
    }
    // Cut off after the copy's files took the storage's place, before the request went.
    if (ja_no_lugar(pasta_copias(pasta_dados), navegador, *copia)) {
        if (etapa) etapa(EtapaRestauracao::CopiaNoLugar);
        esquecer_pergunta_pendente(pasta_dados);
        remover_pedido(pasta_dados);
        girar_copias(pasta_copias(pasta_dados), {});
        return copia;
    }
    restaurar_copia(pasta_dados, navegador, *copia, agora, versao, etapa);
    return copia;
}

}  // namespace torvelina
