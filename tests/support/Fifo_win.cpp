#include "Fifo.h"

TFifo::TFifo(const QString& Path) : Path(Path) {}

bool TFifo::Release() {
    return false;
}
