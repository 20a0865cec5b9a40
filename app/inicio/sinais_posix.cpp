/*
 * Carries SIGTERM and SIGINT out of signal context through a socket pair. The handler writes to
 * one end; a notifier on the other wakes the event loop, which closes the program in order.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "app/inicio/sinais.h"
#include "app/janela/dialogos_em_curso.h"

namespace torvelina {

namespace {

// A signal handler may only do async-signal-safe work: it writes one byte, and the event loop,
// woken by the socket, quits.
int par[2] = {-1, -1};

void ao_sinal(int) {
    // The signal may land between a failed call and its caller's reading of errno, which write
    // could overwrite.
    const int erro = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(par[0], &byte, 1);
    errno = erro;
}

}  // namespace

void encerrar_nos_sinais() {
    if (par[0] != -1 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, par) != 0) return;
    // Non-blocking at both ends: a full socket cannot hang the handler, and the draining loop
    // stops once empty.
    for (int fd : par) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* aviso = new QSocketNotifier(par[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(aviso, &QSocketNotifier::activated, aviso, [] {
        char lidos[16];
        while (::read(par[1], lidos, sizeof lidos) > 0) {
        }
        fechar_em_ordem(&QCoreApplication::quit);
    });

    // Handlers go in last, when the pair and its notifier are ready.
    struct sigaction acao {};
    acao.sa_handler = ao_sinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int sinal : {SIGTERM, SIGINT}) ::sigaction(sinal, &acao, nullptr);
}

}  // namespace torvelina
