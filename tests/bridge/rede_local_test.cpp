// Which addresses name this computer or its local network by themselves.
#include "bridge/rede_local.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace torvelina {
namespace {

TEST(RedeLocal, EnderecosDesteComputadorEDaRedeLocal) {
    struct Caso {
        const char* url;
        bool local;
    };
    const std::vector<Caso> casos = {
        {"ws://127.0.0.1:8011/", true},
        {"wss://127.255.255.254/", true},
        {"http://0.0.0.0:3000/", true},
        {"ws://[::1]:8011/", true},
        {"ws://[::]/", true},
        {"ws://[::ffff:127.0.0.1]/", true},
        {"ws://[::ffff:192.168.0.10]/", true},
        {"https://10.1.2.3/", true},
        {"https://172.16.0.1/", true},
        {"https://172.31.255.255/", true},
        {"https://192.168.1.1/admin", true},
        {"https://169.254.169.254/latest/meta-data", true},
        {"https://100.64.0.1/", true},
        {"ws://[fe80::1]/", true},
        {"ws://[fd12:3456::1]/", true},
        {"ws://localhost:8011/", true},
        {"ws://LOCALHOST./", true},
        {"ws://servico.localhost/", true},
        {"https://impressora.local/", true},
        {"https://nas.home.arpa/", true},
        {"https://roteador.lan/", true},
        {"https://servidor/", true},
        // The internet stays reachable.
        {"wss://exemplo.com.br/canal", false},
        {"https://8.8.8.8/", false},
        {"https://172.32.0.1/", false},
        {"https://172.15.255.255/", false},
        {"https://100.128.0.1/", false},
        {"https://192.169.0.1/", false},
        {"ws://[2001:db8::1]/", false},
        {"https://localhost.exemplo.com/", false},
        // No host: the page itself, its data and blobs.
        {"file:///home/clinica/VandreliaGestao/app/vandrelia-gestao.html", false},
        {"data:text/plain,oi", false},
        {"blob:file:///1234", false},
    };
    for (const Caso& c : casos) EXPECT_EQ(endereco_local(QUrl(c.url)), c.local) << c.url;
}

}  // namespace
}  // namespace torvelina
