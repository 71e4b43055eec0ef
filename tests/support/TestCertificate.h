// A throw-away certificate for a server on 127.0.0.1 and localhost, made
// with OpenSSL at test time: either signed by a throw-away authority or
// self-signed. Nothing outside the test trusts either; a client trusts it
// only when given CAFile().
#pragma once

#include <string>

#include "support/TestEnv.h"

namespace orvtest {

class TTestCertificate {
 public:
  enum TKind { tkSignedByTestCA, tkSelfSigned };
  explicit TTestCertificate(TKind AKind = tkSignedByTestCA);

  const std::string& CAFile() const { return FCAFile; }      // the trust anchor (PEM)
  const std::string& CertFile() const { return FCertFile; }  // server certificate (PEM)
  const std::string& KeyFile() const { return FKeyFile; }    // server key (PEM)

 private:
  TTempDir FDir;
  std::string FCAFile;
  std::string FCertFile;
  std::string FKeyFile;
};

}  // namespace orvtest
