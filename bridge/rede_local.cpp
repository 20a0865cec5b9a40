#include "bridge/rede_local.h"

#include <QHostAddress>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <array>

namespace torvelina {

namespace {

bool endereco_ip_local(QHostAddress ip) {
    // An IPv4 address written as IPv6 (::ffff:127.0.0.1) is that IPv4 address.
    bool ipv4 = false;
    const quint32 v4 = ip.toIPv4Address(&ipv4);
    if (ipv4) ip = QHostAddress(v4);
    static const std::array<QPair<QHostAddress, int>, 13> redes = {
        QHostAddress::parseSubnet("0.0.0.0/8"),
        QHostAddress::parseSubnet("10.0.0.0/8"),
        QHostAddress::parseSubnet("100.64.0.0/10"),
        QHostAddress::parseSubnet("127.0.0.0/8"),
        QHostAddress::parseSubnet("169.254.0.0/16"),
        QHostAddress::parseSubnet("172.16.0.0/12"),
        QHostAddress::parseSubnet("192.168.0.0/16"),
        QHostAddress::parseSubnet("::/96"),
        QHostAddress::parseSubnet("::1/128"),
        QHostAddress::parseSubnet("fc00::/7"),
        QHostAddress::parseSubnet("fe80::/10"),
        QHostAddress::parseSubnet("fec0::/10"),
        QHostAddress::parseSubnet("255.255.255.255/32"),
    };
    for (const auto& rede : redes)
        if (ip.isInSubnet(rede)) return true;
    return false;
}

// The engine asks before each request leaves it, WebSocket handshakes included.
class RecusaRedeLocal : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& pedido) override {
        if (endereco_local(pedido.requestUrl())) pedido.block(true);
    }
};

}  // namespace

bool endereco_local(const QUrl& url) {
    QString nome = url.host(QUrl::FullyDecoded).toLower();
    while (nome.endsWith('.')) nome.chop(1);
    if (nome.isEmpty()) return false;
    QHostAddress ip;
    if (ip.setAddress(nome)) return endereco_ip_local(ip);
    if (!nome.contains('.')) return true;
    for (const char* local :
         {".localhost", ".local", ".lan", ".internal", ".intranet", ".home.arpa"})
        if (nome.endsWith(QLatin1String(local))) return true;
    return false;
}

void recusar_udp_no_motor() {
    const QByteArray sem_udp =
        "--disable-blink-features=WebTransport "
        "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    QByteArray chaves = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (chaves.contains(sem_udp)) return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chaves.isEmpty() ? sem_udp : chaves + ' ' + sem_udp);
}

void recusar_rede_local(QWebEngineProfile& perfil) {
    perfil.setUrlRequestInterceptor(new RecusaRedeLocal(&perfil));
}

}  // namespace torvelina
