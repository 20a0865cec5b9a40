// The installer's plain Win32 operations run on Windows itself or under Wine: a self-checking
// program (GoogleTest does not build for mingw here) that prints one line per check and ends with
// status 0 only when every check passed.
//
//   testes_windows.exe PASTA EDITOR OUTRO_EDITOR
//
// PASTA holds instalador_substituto.exe and the executables the driver signed beforehand with
// osslsigncode: assinado.exe (by EDITOR), outro.exe (by OUTRO_EDITOR), sem_assinatura.exe, and
// alterado.exe (assinado.exe with one byte changed after signing).
//
// Measured under Wine 8: it accepts a chain that ends at a root nobody installed (the test
// authority here, even a self-signed certificate) and never checks revocation, so chain trust and
// revocation are verified only on Windows itself; under Wine these cases check the signature, the
// digest, the signer's name and what the code does with each answer about revocation.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/update/windows/marca_imagem.h"
#include "update/erros_windows.h"
#include "update/instalador_linha.h"
#include "update/instalador_windows.h"
#include "update/substituir_windows.h"

namespace {

using torvelina::windows::Confianca;
using torvelina::windows::InstaladorPreso;
using torvelina::windows::utf8;

const wchar_t* const EVENTO_LIBERAR = L"Local\\TorvelinaTesteLiberar";
const wchar_t* const EVENTO_PRONTO = L"Local\\TorvelinaTestePronto";
const wchar_t* const EVENTO_SOLTAR = L"Local\\TorvelinaTesteSoltar";
const std::vector<std::wstring> SWITCHES = {L"/VERYSILENT", L"/SUPPRESSMSGBOXES", L"/NORESTART",
                                            L"/CLOSEAPPLICATIONS"};

int falhas = 0;

// One line per check: the case, and what was seen (a refusal's reason, say) on the same line.
void checar(bool ok, const std::string& caso, std::string detalhe = {}) {
    while (!detalhe.empty() && detalhe.back() == '\n') detalhe.pop_back();
    for (char& c : detalhe)
        if (c == '\n') c = ' ';
    std::printf("%s %s%s%s\n", ok ? "ok     " : "FALHOU ", caso.c_str(),
                detalhe.empty() ? "" : ": ", detalhe.c_str());
    std::fflush(stdout);
    if (!ok) ++falhas;
}

std::wstring este_programa() {
    wchar_t exe[MAX_PATH];
    return std::wstring(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH));
}

// Starts this program again with `args`; the process handle, or null.
HANDLE iniciar_este(const std::vector<std::wstring>& args, DWORD flags) {
    std::wstring linha = torvelina::linha_de_comando(este_programa(), args);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION p{};
    if (!CreateProcessW(este_programa().c_str(), linha.data(), nullptr, nullptr, FALSE, flags,
                        nullptr, nullptr, &inicio, &p))
        return nullptr;
    CloseHandle(p.hThread);
    return p.hProcess;
}

// Runs this program again with `args` and waits for it; its exit status, or the error that kept it
// from starting.
DWORD executar_este(const std::vector<std::wstring>& args) {
    HANDLE p = iniciar_este(args, 0);
    if (!p) return GetLastError();
    DWORD status = STILL_ACTIVE;
    WaitForSingleObject(p, 60000);
    GetExitCodeProcess(p, &status);
    CloseHandle(p);
    return status;
}

void gravar(const std::wstring& caminho, const std::string& conteudo) {
    HANDLE f = CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, conteudo.data(), DWORD(conteudo.size()), &n, nullptr);
    CloseHandle(f);
}

// The file's bytes, or "<ausente>" when it cannot be read.
std::string ler(const std::wstring& caminho) {
    HANDLE f = CreateFileW(caminho.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "<ausente>";
    std::string conteudo(GetFileSize(f, nullptr), '\0');
    DWORD n = 0;
    ReadFile(f, conteudo.data(), DWORD(conteudo.size()), &n, nullptr);
    CloseHandle(f);
    conteudo.resize(n);
    return conteudo;
}

// ---- Starting the installer -------------------------------------------------------------------

// A stand-in's record: its "arg" lines in order, and its other keys.
struct Registro {
    std::vector<std::wstring> args;
    std::map<std::wstring, std::wstring> campos;
    bool existe = false;
};

Registro ler_registro(const std::wstring& pasta) {
    Registro r;
    const std::string bytes = ler(pasta + L"registro.txt");
    if (bytes == "<ausente>") return r;
    r.existe = true;
    const std::wstring texto(reinterpret_cast<const wchar_t*>(bytes.data()),
                             bytes.size() / sizeof(wchar_t));
    std::size_t i = 0;
    while (i < texto.size()) {
        const std::size_t fim = texto.find(L'\n', i);
        const std::wstring linha = texto.substr(i, fim - i);
        i = fim == std::wstring::npos ? texto.size() : fim + 1;
        const std::size_t igual = linha.find(L'=');
        if (igual == std::wstring::npos) continue;
        const std::wstring chave = linha.substr(0, igual), valor = linha.substr(igual + 1);
        if (chave == L"arg")
            r.args.push_back(valor);
        else
            r.campos[chave] = valor;
    }
    return r;
}

Registro esperar_registro(const std::wstring& pasta) {
    for (int i = 0; i < 300; ++i) {
        Registro r = ler_registro(pasta);
        if (r.existe) return r;
        Sleep(100);
    }
    return {};
}

// The starter: run with a console of its own (so that a child that shared it would show), it
// makes an inheritable handle, starts the stand-in detached with the four switches, and writes
// down in PASTA\iniciador.txt whether the stand-in was still running when the start returned. It
// then starts a control copy the ordinary way, console and handles shared, which shows that the
// stand-in's checks can see what they look for.
int iniciador(const std::wstring& pasta, const std::wstring& destacado,
              const std::wstring& controle) {
    std::string relatorio;
    DWORD processos[8];
    relatorio +=
        "console_proprio=" + std::to_string(GetConsoleProcessList(processos, 8) > 0) + "\n";

    SECURITY_ATTRIBUTES herdavel{sizeof(herdavel), nullptr, TRUE};
    const std::wstring marcador = pasta + L"herdado.txt";
    HANDLE h =
        CreateFileW(marcador.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &herdavel, CREATE_ALWAYS, 0, nullptr);
    wchar_t valor[32];
    std::swprintf(valor, 32, L"%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
    SetEnvironmentVariableW(L"TORVELINA_TESTE_HANDLE", valor);
    SetEnvironmentVariableW(L"TORVELINA_TESTE_HERDADO", marcador.c_str());

    try {
        torvelina::windows::iniciar_destacado(InstaladorPreso(destacado), SWITCHES);
        relatorio += "iniciou=1\n";
        const Registro r = esperar_registro(destacado.substr(0, destacado.find_last_of(L'\\') + 1));
        HANDLE p =
            r.existe ? OpenProcess(SYNCHRONIZE, FALSE, std::stoul(r.campos.at(L"pid"))) : nullptr;
        const bool rodando = p && WaitForSingleObject(p, 0) == WAIT_TIMEOUT;
        relatorio += "ainda_rodando=" + std::to_string(rodando) + "\n";
        if (p) CloseHandle(p);
    } catch (const std::exception& e) {
        relatorio += std::string("erro=") + e.what() + "\n";
    }

    std::wstring linha = L"\"" + controle + L"\"";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof(inicio);
    PROCESS_INFORMATION p{};
    if (CreateProcessW(controle.c_str(), linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &inicio, &p)) {
        esperar_registro(controle.substr(0, controle.find_last_of(L'\\') + 1));
        CloseHandle(p.hThread);
        CloseHandle(p.hProcess);
    }
    CloseHandle(h);
    gravar(pasta + L"iniciador.txt", relatorio);
    return 0;
}

void esperar_fim(const Registro& r) {
    if (!r.existe) return;
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, std::stoul(r.campos.at(L"pid")));
    if (p) {
        WaitForSingleObject(p, 30000);
        CloseHandle(p);
    }
}

void testar_inicio(const std::wstring& pasta) {
    HANDLE liberar = CreateEventW(nullptr, TRUE, FALSE, EVENTO_LIBERAR);
    // Where a clinic's temporary folder may well be: spaces and accents in folder and name.
    const std::wstring pasta_destacado = pasta + L"Instalação Técnica (São Paulo)\\";
    const std::wstring destacado = pasta_destacado + L"Torvelina Instalador 1.5.0 ação.exe";
    const std::wstring pasta_controle = pasta + L"controle\\";
    const std::wstring controle = pasta_controle + L"instalador.exe";
    const std::wstring substituto = pasta + L"instalador_substituto.exe";
    CreateDirectoryW(pasta_destacado.c_str(), nullptr);
    CreateDirectoryW(pasta_controle.c_str(), nullptr);
    CopyFileW(substituto.c_str(), destacado.c_str(), FALSE);
    CopyFileW(substituto.c_str(), controle.c_str(), FALSE);

    HANDLE p = iniciar_este({L"--iniciador", pasta, destacado, controle}, CREATE_NEW_CONSOLE);
    if (!p) {
        checar(false, "o iniciador começa", torvelina::windows::descricao_erro(GetLastError()));
        return;
    }
    WaitForSingleObject(p, 120000);
    CloseHandle(p);

    const std::string relatorio = ler(pasta + L"iniciador.txt");
    checar(relatorio.find("console_proprio=1") != std::string::npos,
           "o iniciador tem console próprio (sem ele o teste de console nada mediria)", relatorio);
    checar(relatorio.find("iniciou=1") != std::string::npos,
           "iniciar_destacado inicia o instalador", relatorio);
    checar(relatorio.find("ainda_rodando=1") != std::string::npos,
           "iniciar_destacado volta sem esperar o instalador terminar", relatorio);

    const Registro d = ler_registro(pasta_destacado);
    const std::string linha = d.existe ? utf8(d.campos.at(L"linha")) : "<sem registro>";
    std::vector<std::wstring> esperados = {destacado};
    esperados.insert(esperados.end(), SWITCHES.begin(), SWITCHES.end());
    checar(d.args == esperados,
           "o instalador recebe seu caminho (espaços e acentos) e os quatro switches em ordem",
           "linha " + linha);
    checar(d.existe && d.campos.at(L"console") == L"0", "o instalador não tem console");
    checar(d.existe && d.campos.at(L"herdado") == L"0",
           "o instalador não herda o handle herdável do iniciador");

    const Registro c = ler_registro(pasta_controle);
    checar(c.existe && c.campos.at(L"console") == L"1" && c.campos.at(L"herdado") == L"1",
           "controle: iniciado sem DETACHED_PROCESS e com herança, o substituto vê o console e o "
           "handle");

    SetEvent(liberar);
    esperar_fim(d);
    esperar_fim(c);
    CloseHandle(liberar);
}

// ---- Authenticode -----------------------------------------------------------------------------

// The refusal's description, or "" when the file was accepted.
std::string recusa(const std::wstring& arquivo, const std::wstring& editor,
                   const std::function<Confianca(const InstaladorPreso&, bool)>& consultar =
                       torvelina::windows::consultar_confianca) {
    try {
        torvelina::windows::verificar_assinatura(InstaladorPreso(arquivo), editor, consultar);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

bool contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

void testar_assinatura(const std::wstring& pasta, const std::wstring& editor,
                       const std::wstring& outro) {
    const std::wstring assinado = pasta + L"assinado.exe", de_outro = pasta + L"outro.exe",
                       sem = pasta + L"sem_assinatura.exe", alterado = pasta + L"alterado.exe";

    std::string r = recusa(assinado, editor);
    checar(r.empty(), "assinado pelo editor configurado: aceito", r);
    r = recusa(de_outro, editor);
    checar(contem(r, "\"" + utf8(outro) + "\"") && contem(r, "\"" + utf8(editor) + "\""),
           "assinado por outro editor: recusado, e a razão nomeia os dois", r);
    r = recusa(sem, editor);
    checar(contem(r, "não tem assinatura digital"), "sem assinatura: recusado", r);
    r = recusa(alterado, editor);
    checar(contem(r, "não é válida") && contem(r, "0x80096010"),
           "um byte mudado depois da assinatura: recusado (resumo não confere)", r);

    // Wine never checks revocation, so what Windows would answer with revocation on stands in
    // here; the check without revocation is the real one.
    struct Caso {
        const char* nome;
        long com_revogacao;
        std::wstring arquivo;
        std::string esperado;  // part of the refusal; "" means accepted
    };
    const Caso casos[] = {
        {"revogado (CERT_E_REVOKED): recusado", long(CERT_E_REVOKED), assinado, "foi revogado"},
        {"revogado (CRYPT_E_REVOKED): recusado", long(CRYPT_E_REVOKED), assinado, "foi revogado"},
        {"situação de revogação indisponível: aceito", long(CERT_E_REVOCATION_FAILURE), assinado,
         ""},
        {"servidor de revogação fora do ar: aceito", long(CRYPT_E_REVOCATION_OFFLINE), assinado,
         ""},
        {"revogação indisponível e um byte mudado: recusado", long(CERT_E_REVOCATION_FAILURE),
         alterado, "0x80096010"},
        {"revogação indisponível e outro editor: recusado", long(CERT_E_REVOCATION_FAILURE),
         de_outro, utf8(outro)},
        {"revogação indisponível e sem assinatura: recusado", long(CERT_E_REVOCATION_FAILURE), sem,
         "não tem assinatura digital"},
    };
    for (const Caso& caso : casos) {
        int consultas_sem_revogacao = 0;
        auto consultar = [&](const InstaladorPreso& arquivo, bool revogacao) {
            if (revogacao) return Confianca{caso.com_revogacao, {}};
            ++consultas_sem_revogacao;
            return torvelina::windows::consultar_confianca(arquivo, false);
        };
        r = recusa(caso.arquivo, editor, consultar);
        // A revoked certificate never gets a second, lenient look.
        const bool revogado = caso.esperado == "foi revogado";
        const bool ok = (caso.esperado.empty() ? r.empty() : contem(r, caso.esperado)) &&
                        (!revogado || consultas_sem_revogacao == 0);
        checar(ok, caso.nome, r);
    }
}

// ---- The installer started is the one checked ------------------------------------------------

// The swapper: another process of the same user, which tries to put IMPOSTOR where ALVO is in the
// way MODO says. Ends with 0 when it managed, else with the system's error.
int trocar(const std::wstring& modo, const std::wstring& alvo, const std::wstring& impostor) {
    BOOL ok = FALSE;
    if (modo == L"reescrever") {
        // The impostor's bytes written over the checked file's, in place.
        HANDLE f = CreateFileW(alvo.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return int(GetLastError());
        const std::string bytes = ler(impostor);
        DWORD n = 0;
        ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr) && SetEndOfFile(f);
        const DWORD erro = GetLastError();
        CloseHandle(f);
        SetLastError(erro);
    } else if (modo == L"renomear") {
        ok = MoveFileExW(impostor.c_str(), alvo.c_str(), MOVEFILE_REPLACE_EXISTING);
    } else if (modo == L"apagar") {
        ok = DeleteFileW(alvo.c_str()) && CopyFileW(impostor.c_str(), alvo.c_str(), TRUE);
    } else if (modo == L"pasta") {
        // The folder moved away with the checked file in it, and a new one in its place.
        const std::wstring dir = alvo.substr(0, alvo.find_last_of(L'\\'));
        ok = MoveFileExW(dir.c_str(), (dir + L" (movida)").c_str(), 0) &&
             CreateDirectoryW(dir.c_str(), nullptr) &&
             CopyFileW(impostor.c_str(), alvo.c_str(), TRUE);
    }
    return ok ? 0 : int(GetLastError());
}

std::wstring marca_do_arquivo(const std::wstring& caminho) {
    const std::string bytes = ler(caminho);
    return torvelina::teste::marca_imagem(reinterpret_cast<const unsigned char*>(bytes.data()));
}

void testar_troca(const std::wstring& pasta, const std::wstring& editor) {
    const std::wstring assinado = pasta + L"assinado.exe", sem = pasta + L"sem_assinatura.exe";
    const std::wstring verificado = marca_do_arquivo(assinado);
    checar(verificado != marca_do_arquivo(sem),
           "controle: o substituto assinado e o sem assinatura se distinguem ao rodar",
           utf8(verificado));
    struct Caso {
        const char* nome;
        const wchar_t* modo;
        // Wine lets a folder be moved while a file in it is open, where Windows is expected to
        // refuse it; either way the impostor must not run.
        bool sempre_recusado;
    };
    const Caso casos[] = {
        {"reescrito no lugar", L"reescrever", true},
        {"outro renomeado por cima", L"renomear", true},
        {"apagado e outro posto no lugar", L"apagar", true},
        {"a pasta movida e outra posta no lugar", L"pasta", false},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        const std::wstring dir = pasta + L"troca " + std::to_wstring(++n) + L"\\";
        const std::wstring alvo = dir + L"Torvelina_Instalador_1.5.0.exe";
        const std::wstring impostor = pasta + L"impostor " + std::to_wstring(n) + L".exe";
        CreateDirectoryW(dir.c_str(), nullptr);
        CopyFileW(assinado.c_str(), alvo.c_str(), FALSE);
        CopyFileW(sem.c_str(), impostor.c_str(), FALSE);

        DWORD troca = ERROR_SUCCESS;
        std::string erro;
        try {
            const InstaladorPreso preso(alvo);
            torvelina::windows::verificar_assinatura(preso, editor);
            troca = executar_este({L"--trocar", caso.modo, alvo, impostor});
            torvelina::windows::iniciar_destacado(preso, SWITCHES);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        const std::string nome =
            std::string("instalador ") + caso.nome + " entre a verificação e o início";
        const std::string visto =
            "troca: " +
            (troca == ERROR_SUCCESS ? std::string("feita")
                                    : torvelina::windows::descricao_erro(troca)) +
            "; " + (erro.empty() ? "iniciado" : erro);
        if (caso.sempre_recusado)
            checar(troca != ERROR_SUCCESS && erro.empty() && ler(alvo) == ler(assinado),
                   nome + ": o outro processo não consegue", visto);
        if (erro.empty()) {
            const Registro r = esperar_registro(dir);
            const std::wstring imagem =
                r.campos.count(L"imagem") ? r.campos.at(L"imagem") : L"<nada rodou>";
            checar(imagem == verificado, nome + ": roda o arquivo verificado",
                   visto + "; rodou " + utf8(imagem));
        } else {
            checar(contem(erro, "trocado") && !ler_registro(dir).existe,
                   nome + ": nada roda, e o erro diz por quê", visto);
        }
    }
}

// ---- Replacing a file that another process holds ----------------------------------------------

// The holder: opens ARQUIVO for reading and shares only reading, as scanners do, until told to
// let go.
int segurar(const std::wstring& arquivo) {
    HANDLE h = CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 2;
    HANDLE pronto = OpenEventW(EVENT_MODIFY_STATE, FALSE, EVENTO_PRONTO);
    HANDLE soltar = OpenEventW(SYNCHRONIZE, FALSE, EVENTO_SOLTAR);
    SetEvent(pronto);
    WaitForSingleObject(soltar, 60000);
    CloseHandle(h);
    return 0;
}

DWORD WINAPI soltar_em_breve(void* evento) {
    Sleep(300);
    SetEvent(evento);
    return 0;
}

void testar_substituicao(const std::wstring& pasta) {
    enum class Preso { ninguem, alvo, origem };
    struct Caso {
        const char* nome;
        Preso preso;
        bool solta_logo;
        bool alvo_existe;
    };
    const Caso casos[] = {
        {"ninguém segura e não há alvo: substitui", Preso::ninguem, false, false},
        {"um leitor segura o alvo e solta em 0,3 s: substitui", Preso::alvo, true, true},
        {"um leitor segura o arquivo novo e solta em 0,3 s: substitui", Preso::origem, true, true},
        {"um leitor segura o alvo até o fim: falha nomeando o alvo, nada se perde", Preso::alvo,
         false, true},
    };
    int n = 0;
    for (const Caso& caso : casos) {
        const std::wstring dir = pasta + L"substituição " + std::to_wstring(++n) + L"\\";
        CreateDirectoryW(dir.c_str(), nullptr);
        const std::wstring alvo = dir + L"página.html", origem = dir + L"página.html.novo";
        if (caso.alvo_existe) gravar(alvo, "antiga");
        gravar(origem, "nova");

        HANDLE pronto = CreateEventW(nullptr, FALSE, FALSE, EVENTO_PRONTO);
        HANDLE soltar = CreateEventW(nullptr, TRUE, FALSE, EVENTO_SOLTAR);
        HANDLE segurador = nullptr, soltador = nullptr;
        if (caso.preso != Preso::ninguem) {
            const std::wstring& preso = caso.preso == Preso::alvo ? alvo : origem;
            segurador = iniciar_este({L"--segurar", preso}, 0);
            HANDLE espera[] = {pronto, segurador};
            const bool segurando =
                segurador && WaitForMultipleObjects(2, espera, FALSE, 60000) == WAIT_OBJECT_0;
            // Anything that writes or deletes is refused while the holder is there.
            HANDLE sonda = CreateFileW(preso.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
            const DWORD erro = GetLastError();
            if (sonda != INVALID_HANDLE_VALUE) CloseHandle(sonda);
            checar(segurando && sonda == INVALID_HANDLE_VALUE && erro == ERROR_SHARING_VIOLATION,
                   std::string(caso.nome) + " (o arquivo está mesmo preso)");
            if (caso.solta_logo)
                soltador = CreateThread(nullptr, 0, soltar_em_breve, soltar, 0, nullptr);
        }

        std::string erro;
        try {
            torvelina::windows::substituir_arquivo(origem, alvo);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        if (caso.preso == Preso::ninguem || caso.solta_logo)
            checar(erro.empty() && ler(alvo) == "nova" && ler(origem) == "<ausente>", caso.nome,
                   erro);
        else
            checar(contem(erro, "não foi possível substituir " + utf8(alvo)) &&
                       ler(alvo) == "antiga" && ler(origem) == "nova",
                   caso.nome, erro);

        SetEvent(soltar);
        // The event is closed only once the thread that sets it is done with it.
        if (soltador) {
            WaitForSingleObject(soltador, INFINITE);
            CloseHandle(soltador);
        }
        if (segurador) {
            WaitForSingleObject(segurador, 60000);
            CloseHandle(segurador);
        }
        CloseHandle(pronto);
        CloseHandle(soltar);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    const std::wstring modo = argc > 1 ? argv[1] : L"";
    if (modo == L"--iniciador" && argc == 5) return iniciador(argv[2], argv[3], argv[4]);
    if (modo == L"--segurar" && argc == 3) return segurar(argv[2]);
    if (modo == L"--trocar" && argc == 5) return trocar(argv[2], argv[3], argv[4]);
    if (argc != 4) {
        std::fprintf(stderr, "uso: testes_windows.exe PASTA EDITOR OUTRO_EDITOR\n");
        return 2;
    }
    std::wstring pasta = argv[1];
    if (pasta.back() != L'\\') pasta += L'\\';

    testar_inicio(pasta);
    testar_assinatura(pasta, argv[2], argv[3]);
    testar_troca(pasta, argv[2]);
    testar_substituicao(pasta);

    std::printf("%s: %d falha(s)\n", falhas ? "FALHOU" : "ok", falhas);
    return falhas ? 1 : 0;
}
