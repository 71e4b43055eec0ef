#include "core/SingleList.h"

namespace orv {

void TSingleList::Normalize() {
  // A double sum keeps long lists from losing their small elements.
  double sum = 0;
  for (float v : *this) sum += v;
  if (sum == 0) {
    for (float& v : *this) v = 0;
    return;
  }
  const double factor = FCount / sum;
  for (float& v : *this) v = static_cast<float>(v * factor);
}

}  // namespace orv
