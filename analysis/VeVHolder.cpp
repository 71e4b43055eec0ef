/*
 * Defines the deleter and factory where TVeV's header is visible.
 */
#include "analysis/VeVHolder.h"

#include "analysis/VeV.h"

namespace orv {

void TVeVDelete::operator()(TVeV* AVeV) const { delete AVeV; }

TVeVPtr NewVeV() { return TVeVPtr(new TVeV); }

}  // namespace orv
