#include "bridge/api.h"

namespace torvelina {

Api::Api(Janela janela, QObject* parent) : QObject(parent), janela_(std::move(janela)) {}

}  // namespace torvelina
