#pragma once

#include <QUrl>

class QWebEngineProfile;

namespace torvelina {

// Whether `url` names this computer or its local network by itself: a literal address in the
// loopback, unspecified, private, shared (carrier-grade NAT), link-local or unique-local ranges,
// IPv4 written inside IPv6 included; `localhost` and the names under it; the local network's own
// names (`.local`, `.lan`, `.internal`, `.intranet`, `.home.arpa`) and names of one label, which
// only a local network resolves. A name is not resolved: a check before the engine connects
// would hold the window on the network and could still be answered otherwise at the connection
// (a name that resolves to a local address is not caught here). Addresses without a host (the
// page's own file, data:, blob:) are not local. Never fails; any thread.
bool endereco_local(const QUrl& url);

// What the request interceptor never sees, switched off for the web engine of this process:
// WebTransport, and WebRTC's own UDP (a STUN or TURN server named by the page, on this computer
// or the local network, would be sent datagrams; WebRTC goes through a proxy or not at all). Has
// effect only before the engine starts in the process (it reads its switches once): call before
// the first profile or page exists. Main thread.
void recusar_udp_no_motor();

// From now on no request of the pages of `perfil`, of any kind (navigations, frames,
// subresources, WebSockets, workers'), to an endereco_local address leaves the engine; the
// rest of the network is as before. GUI thread; lasts as long as `perfil`.
void recusar_rede_local(QWebEngineProfile& perfil);

}  // namespace torvelina
