// Makes and frees the curve-statistics object where its header cannot be
// included: its year length collides with the growth-rate helpers' one.
#pragma once

#include <memory>

namespace orv {

class TVeV;
struct TVeVDelete {
  void operator()(TVeV* AVeV) const;
};
using TVeVPtr = std::unique_ptr<TVeV, TVeVDelete>;
TVeVPtr NewVeV();

}  // namespace orv
