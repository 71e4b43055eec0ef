// The one std::string to QString conversion the views share; one definition
// so views compiled together in a batch do not each bring their own.
#pragma once

#include <QString>
#include <string>

namespace orv {

inline QString Q(const std::string& A) { return QString::fromStdString(A); }

}  // namespace orv
