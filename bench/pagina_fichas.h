#pragma once

#include <QByteArray>
#include <algorithm>

// A page's script that fills the engine's storage, for the benchmarks of the copies: `fichas`
// values of 1 MiB (MIB - 4 of them, at least one), `aleatorio(n)` giving n random bytes,
// `gravar(banco, de, fim)` writing the values from `de` on into IndexedDB, 32 to a transaction,
// then calling `fim`, and the database "clinica" opened as `pedido`, its store "fichas" made at
// the first opening. The page goes on from `pedido.onsuccess`.
inline QByteArray script_das_fichas(int mib) {
    return "const fichas = " + QByteArray::number(std::max(1, mib - 4)) + R"(;
function aleatorio(n) {
  const b = new Uint8Array(n);
  for (let i = 0; i < n; i += 65536) crypto.getRandomValues(b.subarray(i, Math.min(n, i + 65536)));
  return b;
}
function gravar(banco, de, fim) {
  if (de >= fichas) return fim();
  const t = banco.transaction('fichas', 'readwrite');
  for (let i = de; i < Math.min(fichas, de + 32); ++i) t.objectStore('fichas').put(aleatorio(1 << 20), 'ficha' + i);
  t.oncomplete = () => gravar(banco, de + 32, fim);
}
const pedido = indexedDB.open('clinica', 1);
pedido.onupgradeneeded = () => pedido.result.createObjectStore('fichas');
)";
}
