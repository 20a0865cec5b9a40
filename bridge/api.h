#pragma once

#include <QObject>

#include "app/janela.h"

namespace torvelina {

// The one object whose operations the system page may call.
class Api : public QObject {
    Q_OBJECT
  public:
    explicit Api(Janela janela, QObject* parent = nullptr);

  private:
    Janela janela_;
};

}  // namespace torvelina
